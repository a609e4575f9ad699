// A double click in the directory list: the chosen directory or drive
// becomes current and both lists show it.
#include "base/boxes.h"
#include "base/ids.h"
#include "base/state.h"
#include "browser/browser.h"
#include "platform/kernel.h"

// Says in a box why the directory in fileName (a prefix ending in '/',
// the pattern after it) cannot be entered, and leaves both lists as they
// are.
static void ReportNoDirectory(HWND hwnd, DWORD error) {
  char directory[FILENAME_SIZE];
  char reason[TEXTA_SIZE * 2];
  char format[TEXTA_SIZE];
  char text[FILENAME_SIZE + TEXTA_SIZE * 3];
  lstrcpy(directory, fileName);
  int length = lstrlen(directory) - lstrlen(fileSpec);
  if (length > 1 && directory[length - 1] == '/') length--;
  directory[length > 0 ? length : 0] = '\0';
  FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, NULL, error, 0, reason, sizeof(reason), NULL);
  LoadString(AppState.hInstance, IDS_NODIRECTORY, format, sizeof(format));
  wsprintf(text, format, (LPCSTR)directory, (LPCSTR)reason);
  LoadString(AppState.hInstance, IDS_APPNAME, textB, TEXTB_SIZE);
  ShowMessage(hwnd, text, textB);
}

LRESULT ChangeDirectory(HWND hwnd) {
  DlgDirSelect(hwnd, fileName, IDC_DIRLIST);
  lstrcat(fileName, fileSpec);
  if (!DlgDirList(hwnd, fileName, IDC_DIRLIST, IDC_PATH, AppState.dirListAttr)) {
    ReportNoDirectory(hwnd, GetLastError());
    return 0;
  }
  if (lstrcmp(fileSpec, "*.PS") != 0) {
    ListTypeOneFonts(hwnd, fileSpec, IDC_FONTLIST);
  } else {
    ListMacroFiles(hwnd, 0);
  }
  return 0;
}
