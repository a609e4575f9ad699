// The built-in printer jobs: one PostScript text from the resources, framed
// by end-of-job characters.
#include "base/busy.h"
#include "base/ids.h"
#include "base/state.h"
#include "jobport.h"
#include "jobs/jobs.h"
#include "printer_messages.h"
#include "transmit/transmit.h"

struct JOBTEXT {
  LPCSTR status;    // the status line while the job runs
  LPCSTR resource;  // the TEXT resource sent
};

// Indexed by command - IDM_PSHEADER.
static const JOBTEXT JOB_TABLE[] = {
    {"Downloading Windows PS Header", "PSHeader"},
    {"Initializing Printer", "Init"},
    {"Printing Printer Font List", "FontList"},
};

// Sends the job's text straight from the loaded resource, unlocked while the
// writer waits. Returns PacedWrite's result, or -1 when the text cannot be
// loaded (SEND_NOTSENT: nothing is sent).
static int SendJobText(int16_t port, HWND hwnd, LPCSTR resourceName) {
  HRSRC found = FindResource(AppState.hInstance, resourceName, "TEXT");
  HGLOBAL loaded = found ? LoadResource(AppState.hInstance, found) : 0;
  if (!loaded) return SEND_NOTSENT;
  LPSTR text = LockResource(loaded);
  PACEDRUN run = {(const BYTE *)text, (DWORD)lstrlen(text), loaded, 0, GlobalLock, GlobalUnlock};
  int result = PacedWrite(port, hwnd, &run, PW_CHECKAFTER);
  GlobalUnlock(loaded);
  FreeResource(loaded);
  return result;
}

LRESULT RunPrinterJob(HWND hwnd, UINT command) {
  const JOBTEXT &job = JOB_TABLE[command - IDM_PSHEADER];
  int16_t port = OpenComm(portName, INQUEUE_SIZE, OUTQUEUE_SIZE);
  if (port < 0) {
    ReportJobError(hwnd, IDS_NOACCESS);
    return 0;
  }
  AppState.jobRunning = 1;
  LoadString(AppState.hInstance, command, textA, TEXTA_SIZE);
  SetWindowText(hwnd, textA);
  SetUiEnabled(hwnd, 0);
  if (IsSerialPort(portName) > 0) ConfigureSerialPort(portName);
  if (WriteEndOfJob(port) == 0) {
    ReportJobError(hwnd, IDS_NOTRECEIVING);
    CloseComm(port);
    ReportPrinterMessages(hwnd);
    AppState.jobRunning = 0;
    SetUiEnabled(hwnd, 1);
    RestoreCaption(hwnd);
    return 0;
  }
  SetDlgItemText(hwnd, IDC_STATUS, job.status);
  int sent = SendJobText(port, hwnd, job.resource);
  if (sent == SEND_OK)
    WriteEndOfJob(port);
  else
    ReportJobError(hwnd, sent == SEND_STALLED ? IDS_NOTRECEIVING : IDS_NOMEMORY);
  CloseComm(port);
  ReportPrinterMessages(hwnd);
  AppState.jobRunning = 0;
  SetUiEnabled(hwnd, 1);
  RestoreIdleTexts(hwnd);
  return 0;
}
