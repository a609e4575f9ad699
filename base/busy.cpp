// The window disabled while a printer job runs, wholly or all but Cancel,
// and the focus rule.
#include "base/busy.h"

#include "base/ids.h"
#include "base/state.h"

// The Printers and Special popups, by their positions in the menu bar.
static void SetPopupsState(HWND hwnd, UINT flags) {
  HMENU menu = GetMenu(hwnd);
  EnableMenuItem(menu, MENUPOS_PRINTERS, flags);
  EnableMenuItem(menu, MENUPOS_SPECIAL, flags);
}

void SetUiEnabled(HWND hwnd, BOOL enable) {
  UINT flags = MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED);
  SetPopupsState(hwnd, flags);
  EnableMenuItem(GetSystemMenu(hwnd, FALSE), SYSMENUPOS_CLOSE, flags);
  DrawMenuBar(hwnd);
  EnableWindow(GetDlgItem(hwnd, IDOK), enable);
  EnableWindow(GetDlgItem(hwnd, IDCANCEL), enable);
  EnableWindow(GetDlgItem(hwnd, IDC_FONTLIST), enable);
  EnableWindow(GetDlgItem(hwnd, IDC_DIRLIST), enable);
  SetFocus(hwnd);
}

// The popups cannot be opened but keep their look, and the menu bar is not
// redrawn; Cancel and the system menu's Close stay usable.
void SetUiEnabledKeepCancel(HWND hwnd, BOOL enable) {
  UINT flags = MF_BYPOSITION | (enable ? MF_ENABLED : MF_DISABLED);
  SetPopupsState(hwnd, flags);
  EnableWindow(GetDlgItem(hwnd, IDOK), enable);
  EnableWindow(GetDlgItem(hwnd, IDC_FONTLIST), enable);
  EnableWindow(GetDlgItem(hwnd, IDC_DIRLIST), enable);
  SetFocus(hwnd);
}
