// Ending a job early: the cancel of a download, asked in the cancel box,
// and the close or quit of the program while a job holds the port.
#include "base/boxes.h"
#include "base/busy.h"
#include "base/ids.h"
#include "base/state.h"
#include "jobs/jobs.h"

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

void ConfirmCancel(HWND hwnd) {
  AppState.cancelRequested = 1;
  SetDlgItemText(hwnd, IDC_STATUS, "Download Canceled");
  SetUiEnabled(hwnd, 0);
}

BOOL CancelDuringJob(HWND hwnd) {
  if (AppState.downloadBusy) {
    if (RunBox(hwnd, "CancelBox", CANCELDLGPROC) == 1) ConfirmCancel(hwnd);
    return TRUE;
  }
  if (!AppState.jobRunning) return FALSE;
  AppState.closeRequested = 1;
  return TRUE;
}

BOOL HoldCloseForJob(HWND hwnd) {
  if (AppState.downloadBusy && !AppState.cancelRequested &&
      IsWindowEnabled(GetDlgItem(hwnd, IDCANCEL)))
    ConfirmCancel(hwnd);
  return AppState.jobRunning;
}
