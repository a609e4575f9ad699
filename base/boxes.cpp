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

// The box texts are loaded into a buffer of their own: the About text and
// the cancel note are longer than textA holds.
#define BOX_TEXT_SIZE 255

void SetBoxTexts(HWND hDlg, UINT titleId, int textControl, UINT textId) {
  char text[BOX_TEXT_SIZE];
  LoadString(AppState.hInstance, titleId, text, BOX_TEXT_SIZE);
  SetWindowText(hDlg, text);
  LoadString(AppState.hInstance, textId, text, BOX_TEXT_SIZE);
  SetDlgItemText(hDlg, textControl, text);
}

BOOL EndBoxOnOkOrCancel(HWND hDlg, WPARAM command) {
  if (command != IDOK && command != IDCANCEL) return FALSE;
  EndDialog(hDlg, 0);
  return TRUE;
}
