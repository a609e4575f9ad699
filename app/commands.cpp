// The commands of the main window that send nothing to the printer:
// Cancel (quit when no job runs), the run-mode toggle and About, and the
// closing of the main window.
#include "app/app.h"
#include "base/boxes.h"
#include "base/ids.h"
#include "base/state.h"
#include "jobs/jobs.h"

// Idle: quit. During a job the job decides (a download asks whether to
// cancel, a built-in job holds the quit until its end).
LRESULT CancelOrQuit(HWND hwnd) {
  if (!CancelDuringJob(hwnd)) PostQuitMessage(0);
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
LRESULT CloseMainWindow(HWND hwnd) {
  if (!HoldCloseForJob(hwnd) && AppState.boxDepth == 0) {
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
