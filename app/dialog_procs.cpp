// The dialog procedure of the About box.
#include "app/app.h"
#include "base/boxes.h"
#include "base/ids.h"
#include "base/state.h"

BOOL ABOUTDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG:
      // CloseMainWindow ends the open box through this handle when the main window is asked to
      // close.
      AppState.hBox = hDlg;
      SetBoxTexts(hDlg, IDS_ABOUTTITLE, IDC_ABOUTTEXT, IDS_ABOUTTEXT);
      return TRUE;
    case WM_COMMAND:
      return EndBoxOnOkOrCancel(hDlg, wParam);
  }
  // FALSE leaves the message to the dialog manager's default handling.
  return FALSE;
}
