// The path line: a box in which the user types the directory to enter
// (Ctrl+L or "/" in the main window), starting from the current one, with
// Tab completing the name at the line's end.
#include <string.h>

#include "app/app.h"
#include "base/boxes.h"
#include "base/ids.h"
#include "base/state.h"
#include "browser/browser.h"

// The most the user types: the line, a '/' and the file pattern fit in a
// spec of PATHLINE_SIZE.
#define PATHLINE_MAX (PATHLINE_SIZE - FILESPEC_SIZE - 1)

// The line while the box is open: it opens again with what was typed when
// the directory could not be entered.
static LPSTR pathLine;
// The edit's own procedure, under the one that takes Tab.
static WINDOWPROC editProc;

// A subdirectory that completion offers: a hidden one only when the typed
// part starts with '.', and none whose name holds a control character,
// which the user could not have typed.
static BOOL IsOffered(const WIN32_FIND_DATA *found, LPCSTR typed) {
  if (!(found->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return FALSE;
  if (found->cFileName[0] == '.' && typed[0] != '.') return FALSE;
  for (const char *c = found->cFileName; *c; ++c)
    if ((unsigned char)*c < 0x20 || *c == 0x7F) return FALSE;
  return TRUE;
}

// Tab: the name after the line's last '/' becomes the longest beginning
// that the subdirectories starting with it share, and the only one gets
// its '/' too. A line that cannot grow beeps.
static void CompletePathLine(HWND edit) {
  char line[PATHLINE_SIZE];
  char pattern[PATHLINE_SIZE + 1];
  char name[MAX_PATH];
  int length = GetWindowText(edit, line, PATHLINE_MAX + 1);
  char *slash = strrchr(line, '/');
  LPCSTR typed = slash ? slash + 1 : line;
  int start = (int)(typed - line);
  lstrcpy(pattern, line);
  lstrcat(pattern, "*");
  WIN32_FIND_DATA found;
  HANDLE search = FindFirstFile(pattern, &found);
  int matches = 0, common = 0;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!IsOffered(&found, typed)) continue;
      if (matches++ == 0) {
        lstrcpy(name, found.cFileName);
        common = lstrlen(name);
      }
      int shared = 0;
      while (shared < common && name[shared] == found.cFileName[shared]) ++shared;
      common = shared;
    } while (FindNextFile(search, &found));
    FindClose(search);
  }
  if (matches == 0 || (matches > 1 && common <= length - start) ||
      start + common + 1 > PATHLINE_MAX) {
    MessageBeep(0);
    return;
  }
  name[common] = '\0';
  lstrcpy(line + start, name);
  if (matches == 1) lstrcat(line, "/");
  SetWindowText(edit, line);
}

// The edit of the path line, which keeps Tab from the dialog manager.
static LRESULT PATHLINEPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE)
    return CallWindowProc(editProc, hwnd, message, wParam, lParam) | DLGC_WANTTAB;
  if (message == WM_KEYDOWN && wParam == VK_TAB) {
    if (!(lParam & (MK_SHIFT | MK_CONTROL))) CompletePathLine(hwnd);
    return 0;
  }
  return CallWindowProc(editProc, hwnd, message, wParam, lParam);
}

BOOL PATHDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG: {
      AppState.hBox = hDlg;
      HWND edit = GetDlgItem(hDlg, IDC_PATHEDIT);
      editProc = (WINDOWPROC)SetWindowLongPtr(edit, GWLP_WNDPROC, (LONG_PTR)PATHLINEPROC);
      SendMessage(edit, EM_LIMITTEXT, PATHLINE_MAX, 0);
      SetWindowText(edit, pathLine);
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == IDOK) {
        GetDlgItemText(hDlg, IDC_PATHEDIT, pathLine, PATHLINE_MAX + 1);
        EndDialog(hDlg, 1);
        return TRUE;
      }
      return EndBoxOnOkOrCancel(hDlg, wParam);
  }
  return FALSE;
}

LRESULT ShowPathLine(HWND hwnd) {
  char line[PATHLINE_SIZE];
  char spec[PATHLINE_SIZE];
  // The current directory with its '/', so that Tab lists it at once.
  DWORD length = GetCurrentDirectory(PATHLINE_MAX, line);
  if (length == 0 || length >= PATHLINE_MAX)
    line[0] = '\0';
  else if (length > 1)
    lstrcat(line, "/");
  pathLine = line;
  while (!AppState.closeRequested && RunBox(hwnd, "PathBox", PATHDLGPROC) == 1) {
    lstrcpy(spec, line[0] ? line : ".");
    if (spec[lstrlen(spec) - 1] != '/') lstrcat(spec, "/");
    lstrcat(spec, fileSpec);
    if (EnterDirectory(hwnd, spec) > 0) break;
  }
  pathLine = NULL;
  return 0;
}
