// Steps that the download and the built-in jobs share.
#include "jobport.h"

#include "base/boxes.h"
#include "base/ids.h"
#include "base/state.h"
#include "transmit/transmit.h"

void ReportJobError(HWND hwnd, UINT textId) {
  LoadString(AppState.hInstance, textId, textA, TEXTA_SIZE);
  LoadString(AppState.hInstance, IDS_APPNAME, textB, TEXTB_SIZE);
  ShowMessage(hwnd, textA, textB);
}

int IsSerialPort(LPCSTR port) {
  static const char SERIAL[] = "COM";
  for (int i = 0; i < 3; ++i) {
    char c = port[i];
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    if (c != SERIAL[i]) return -1;
  }
  return 1;
}

int WriteEndOfJob(int16_t port) {
  static const BYTE END_OF_JOB = EOJ_CHAR;
  return WriteComm(port, &END_OF_JOB, 1);
}

// Handlers that ran while a message box was open may have used textB, so
// the name is loaded again.
void RestoreCaption(HWND hwnd) {
  LoadString(AppState.hInstance, IDS_APPNAME, textB, TEXTB_SIZE);
  SetWindowText(hwnd, textB);
}

void RestoreIdleTexts(HWND hwnd) {
  LoadString(AppState.hInstance, IDS_APPNAME, textA, TEXTA_SIZE);
  SetWindowText(hwnd, textA);
  SetDlgItemText(hwnd, IDC_STATUS, RunModeStatusText());
}
