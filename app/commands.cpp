// The commands of the main window that send nothing to the printer:
// Cancel, the run-mode toggle and About, with the boxes they open, and the
// closing of the main window.
#include "app/app.h"
#include "base/boxes.h"
#include "base/busy.h"
#include "base/ids.h"
#include "base/state.h"

void ConfirmCancel(HWND hwnd) {
  AppState.cancelRequested = 1;
  SetDlgItemText(hwnd, IDC_STATUS, "Download Canceled");
  SetUiEnabled(hwnd, 0);
}

// Idle: quit. During a download: ask, and on OK stop after the file being
// sent. A quit asked for while a built-in job runs is held until its end.
LRESULT CancelOrQuit(HWND hwnd) {
  if (!AppState.downloadBusy) {
    if (AppState.jobRunning)
      AppState.closeRequested = 1;
    else
      PostQuitMessage(0);
    return 0;
  }
  if (RunBox(hwnd, "CancelBox", CANCELDLGPROC) == 1) ConfirmCancel(hwnd);
  return 0;
}

LRESULT ToggleRunMode(HWND hwnd) {
  AppState.runMinimized = AppState.runMinimized ? 0 : 1;
  ModifyMenu(GetMenu(hwnd), IDM_RUNMODE, MF_BYCOMMAND | MF_STRING, IDM_RUNMODE,
             AppState.runMinimized ? "Run Windowed" : "Run Minimized");
  SetDlgItemText(hwnd, IDC_STATUS, RunModeStatusText());
  return 0;
}

LRESULT ShowAboutBox(HWND hwnd) {
  RunBox(hwnd, "AboutBox", ABOUTDLGPROC);
  return 0;
}

// Destroying the window frees WorkBuffers, so it waits for a running job
// (which still uses them and holds the port) and for the program's boxes.
// A close while a download can still be cancelled is a confirmed cancel.
LRESULT CloseMainWindow(HWND hwnd) {
  if (AppState.downloadBusy && !AppState.cancelRequested &&
      IsWindowEnabled(GetDlgItem(hwnd, IDCANCEL)))
    ConfirmCancel(hwnd);
  if (!AppState.jobRunning && AppState.boxDepth == 0) {
    DestroyWindow(hwnd);
    return 0;
  }
  AppState.closeRequested = 1;
  if (AppState.hBox) EndDialog(AppState.hBox, 0);
  return 0;
}

void FinishHeldClose(HWND hwnd) {
  if (AppState.closeRequested && !AppState.jobRunning && AppState.boxDepth == 0 && IsWindow(hwnd))
    DestroyWindow(hwnd);
}
