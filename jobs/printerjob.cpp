// The built-in printer jobs: one PostScript text from the resources, framed
// by end-of-job characters.
#include "base/ids.h"
#include "base/state.h"
#include "jobframe.h"
#include "jobs/jobs.h"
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

int SendJobText(int16_t port, HWND hwnd, LPCSTR resourceName) {
  HRSRC found = FindResource(AppState.hInstance, resourceName, "TEXT");
  HGLOBAL loaded = found ? LoadResource(AppState.hInstance, found) : 0;
  if (!loaded) return SEND_NOMEMORY;
  LPSTR text = LockResource(loaded);
  PACEDRUN run = {(const BYTE *)text, (DWORD)lstrlen(text), loaded, 0, GlobalLock, GlobalUnlock};
  int result = PacedWrite(port, hwnd, &run, PW_CHECKAFTER);
  GlobalUnlock(loaded);
  FreeResource(loaded);
  return result;
}

LRESULT RunPrinterJob(HWND hwnd, UINT command) {
  const JOBTEXT &job = JOB_TABLE[command - IDM_PSHEADER];
  PRINTJOB frame;
  char caption[TEXTA_SIZE];
  LoadString(AppState.hInstance, command, caption, TEXTA_SIZE);
  if (StartJob(&frame, hwnd, FALSE, FALSE, caption) < 0) return 0;
  SetDlgItemText(hwnd, IDC_STATUS, job.status);
  StartJobFile(&frame, job.status);
  int sent = SendJobText(frame.port, hwnd, job.resource);
  // A text that could not be loaded ends with nothing more sent, except on
  // a print server's queue, where it makes no job.
  if (sent != SEND_NOMEMORY || frame.documents) EndSentFile(&frame, sent);
  FinishJob(&frame);
  if (sent == SEND_NOMEMORY) ReportJobError(hwnd, IDS_NOMEMORY);
  return 0;
}
