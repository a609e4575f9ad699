// The Special menu's mode items: Type 1 fonts or macro files.
#include "base/ids.h"
#include "base/state.h"
#include "browser/browser.h"
#include "platform/kernel.h"

// The mode's pattern is the string of the command's number; the directory
// list stays as it is.
LRESULT SwitchFileMode(HWND hwnd, UINT command) {
  HMENU menu = GetMenu(hwnd);
  CheckMenuItem(menu, AppState.fileMode, MF_UNCHECKED);
  AppState.fileMode = command;
  CheckMenuItem(menu, command, MF_CHECKED);
  LoadString(AppState.hInstance, command, fileSpec, FILESPEC_SIZE);
  if (command == IDM_TYPE1) {
    ListTypeOneFonts(hwnd, fileSpec, IDC_FONTLIST);
  } else {
    ListMacroFiles(hwnd, IDC_PATH);
  }
  return 0;
}
