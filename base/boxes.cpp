// The program's modal boxes and the status line's idle text.
#include "base/boxes.h"

#include "base/state.h"

LPCSTR RunModeStatusText(void) {
  return AppState.runMinimized ? "Run Minimized" : "Run Windowed";
}

int RunBox(HWND hwnd, LPCSTR templateName, DIALOGPROC proc) {
  DIALOGPROC instance = MakeProcInstance(proc, AppState.hInstance);
  ++AppState.boxDepth;
  int result = DialogBox(AppState.hInstance, templateName, hwnd, instance);
  --AppState.boxDepth;
  AppState.hBox = 0;
  FreeProcInstance(instance);
  return result;
}

int ShowMessage(HWND hwnd, LPCSTR text, LPCSTR caption) {
  ++AppState.boxDepth;
  int result = MessageBox(hwnd, text, caption, MB_OK | MB_ICONEXCLAMATION);
  --AppState.boxDepth;
  return result;
}
