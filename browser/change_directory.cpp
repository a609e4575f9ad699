// A double click in the directory list: the chosen directory or drive
// becomes current and both lists show it.
#include "app/ids.h"
#include "app/state.h"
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
