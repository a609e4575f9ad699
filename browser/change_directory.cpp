// A double click in the directory list: the chosen directory or drive
// becomes current and both lists show it.
#include "base/ids.h"
#include "base/state.h"
#include "browser/browser.h"
#include "platform/kernel.h"

LRESULT ChangeDirectory(HWND hwnd) {
  DlgDirSelect(hwnd, fileName, IDC_DIRLIST);
  lstrcat(fileName, fileSpec);
  DlgDirList(hwnd, fileName, IDC_DIRLIST, IDC_PATH, AppState.dirListAttr);
  if (lstrcmp(fileSpec, "*.PS") != 0) {
    ListTypeOneFonts(hwnd, fileSpec, IDC_FONTLIST);
  } else {
    ListMacroFiles(hwnd, 0);
  }
  return 0;
}
