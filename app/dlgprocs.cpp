// The dialog procedures of the About box and the cancel box.
#include "app/app.h"
#include "base/ids.h"
#include "base/state.h"

// Both boxes load their texts into a buffer of their own: the About text
// and the cancel note are longer than textA holds.
#define BOX_TEXT_SIZE 255

// Sets the box's caption and its one text control from the string table.
static void SetBoxTexts(HWND hDlg, UINT titleId, int textControl, UINT textId) {
  char text[BOX_TEXT_SIZE];
  LoadString(AppState.hInstance, titleId, text, BOX_TEXT_SIZE);
  SetWindowText(hDlg, text);
  LoadString(AppState.hInstance, textId, text, BOX_TEXT_SIZE);
  SetDlgItemText(hDlg, textControl, text);
}

BOOL ABOUTDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG:
      AppState.hBox = hDlg;
      SetBoxTexts(hDlg, IDS_ABOUTTITLE, IDC_ABOUTTEXT, IDS_ABOUTTEXT);
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) {
        EndDialog(hDlg, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

BOOL CANCELDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG:
      AppState.hBox = hDlg;
      SetBoxTexts(hDlg, IDS_CANCELTITLE, IDC_CANCELTEXT, IDS_CANCELNOTE);
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDOK) {
        EndDialog(hDlg, 1);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(hDlg, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}
