// A double click in the directory list, or a directory typed in the path
// line: the directory becomes current and both lists show it.
#include "base/boxes.h"
#include "base/ids.h"
#include "base/state.h"
#include "browser/browser.h"
#include "platform/kernel.h"

// Says in a box why the directory that spec names (a prefix ending in
// '/', the pattern after it) cannot be entered.
static void ReportNoDirectory(HWND hwnd, LPCSTR spec, DWORD error) {
  char directory[PATHLINE_SIZE];
  char reason[TEXTA_SIZE * 2];
  char format[TEXTA_SIZE];
  // wsprintf writes at most 1024 bytes: a longer path is cut.
  char text[1024];
  lstrcpy(directory, spec);
  int length = lstrlen(directory) - lstrlen(fileSpec);
  if (length > 1 && directory[length - 1] == '/') length--;
  directory[length > 0 ? length : 0] = '\0';
  FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, NULL, error, 0, reason, sizeof(reason), NULL);
  LoadString(AppState.hInstance, IDS_NODIRECTORY, format, sizeof(format));
  wsprintf(text, format, (LPCSTR)directory, (LPCSTR)reason);
  LoadString(AppState.hInstance, IDS_APPNAME, textB, TEXTB_SIZE);
  ShowMessage(hwnd, text, textB);
}

int EnterDirectory(HWND hwnd, LPSTR spec) {
  if (!DlgDirList(hwnd, spec, IDC_DIRLIST, IDC_PATH, AppState.dirListAttr)) {
    ReportNoDirectory(hwnd, spec, GetLastError());
    return -1;
  }
  if (lstrcmp(fileSpec, "*.PS") != 0) {
    ListTypeOneFonts(hwnd, fileSpec, IDC_FONTLIST);
  } else {
    ListMacroFiles(hwnd, 0);
  }
  return 1;
}

LRESULT ChangeDirectory(HWND hwnd) {
  DlgDirSelect(hwnd, fileName, IDC_DIRLIST);
  lstrcat(fileName, fileSpec);
  EnterDirectory(hwnd, fileName);
  return 0;
}
