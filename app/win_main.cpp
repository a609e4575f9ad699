// The entry of the program: one copy only, the main window's class, the
// main dialog and the message loop.
#include "app/app.h"
#include "app/app_resources.h"
#include "base/state.h"

// The class of the main window; its dialog template names it, so the
// dialog manager gives the window WNDPROC as its window procedure.
static int RegisterMainClass(HINSTANCE hInstance, LPCSTR className) {
  WNDCLASS *wc = (WNDCLASS *)LocalAlloc(LPTR, sizeof(WNDCLASS));
  if (!wc) return -1;
  wc->style = CS_HREDRAW | CS_VREDRAW;
  wc->lpfnWndProc = WNDPROC;
  wc->cbClsExtra = 0;
  wc->cbWndExtra = DLGWINDOWEXTRA;
  wc->hInstance = hInstance;
  wc->hIcon = LoadIcon(hInstance, className);
  wc->hCursor = LoadCursor(0, IDC_ARROW);
  wc->hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wc->lpszMenuName = NULL;
  wc->lpszClassName = className;
  BOOL registered = RegisterClass(wc);
  LocalFree(wc);
  return registered ? 1 : -1;
}

BOOL ActivateRunningCopy(LPCSTR className, DWORD *processId) {
  HWND running = FindWindow(className, NULL);
  if (!running) return FALSE;
  if (processId) GetWindowThreadProcessId(running, processId);
  if (IsIconic(running))
    OpenIcon(running);
  else
    BringWindowToTop(running);
  return TRUE;
}

int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR commandLine, int showCommand) {
  (void)hPrevInstance;
  (void)commandLine;
  (void)showCommand;
  static char className[10];
  lstrcpy(className, "Pagelark");

  if (ActivateRunningCopy(className, NULL)) return 0;
  if (RegisterMainClass(hInstance, className) < 0) return 0;
  AppState.hInstance = hInstance;

  HWND hwndMain = CreateDialog(hInstance, className, 0, NULL);
  HACCEL hAccel = CreateAcceleratorTable(MAIN_ACCELERATORS, MAIN_ACCELERATOR_COUNT);
  MSG msg = {};
  while (GetMessage(&msg, 0, 0, 0)) {
    if (TranslateAccelerator(hwndMain, hAccel, &msg)) continue;
    if (!IsDialogMessage(hwndMain, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  DestroyAcceleratorTable(hAccel);
  return msg.wParam;
}
