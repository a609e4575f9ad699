// The built-in printer jobs: one PostScript text from the resources, framed
// by end-of-job characters.
#include "base/ids.h"
#include "base/state.h"
#include "job_frame.h"
#include "job_messages.h"
#include "jobs/jobs.h"
#include "transmit/transmit.h"

struct JOBTEXT {
  LPCSTR status;    // the status line while the job runs
  LPCSTR resource;  // the TEXT resource sent
  LPCSTR done;      // the outcome, with the printer's name
  LPCSTR what;      // what was not sent, when it was not
};

// Indexed by command - IDM_PSHEADER.
static const JOBTEXT JOB_TABLE[] = {
    {"Downloading Windows PS Header", "PSHeader", "PS header sent to %s", "PS header"},
    {"Initializing Printer", "Init", "Printer initialized: %s", "Initialization"},
    {"Printing Printer Font List", "FontList", "Font list sent to %s", "Font list"},
};

// Room for the outcome: the printer's name and a reason.
#define OUTCOME_SIZE (256 + JOBREASON_SIZE + 64)

// Tells the job's outcome on the desktop's status line and, when the
// printer did not take the text, in a box with the reason whole.
static void ShowJobOutcome(PRINTJOB *frame, const JOBTEXT &job) {
  char name[256];
  char reason[JOBREASON_SIZE];
  char outcome[OUTCOME_SIZE];
  GetJobPrinterName(frame, name, sizeof name);
  if (!frame->lost[0])
    NextPrinterError(frame->portName, &frame->messagesSeen, reason, sizeof reason);
  else
    CopyCut(reason, frame->lost, sizeof reason);
  if (!reason[0]) {
    wsprintf(outcome, job.done, (LPCSTR)name);
    SetProgressText(frame->hwnd, outcome);
    return;
  }
  wsprintf(outcome, "%s not sent to %s: %s", job.what, (LPCSTR)name, (LPCSTR)reason);
  SetProgressText(frame->hwnd, outcome);
  // A printer's error was shown whole in the box of its messages.
  if (frame->lost[0] && !frame->userGaveUp) ReportToJob(frame, outcome);
}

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
  if (sent == SEND_NOMEMORY) {
    LoadString(AppState.hInstance, IDS_NOMEMORY, frame.lost, sizeof frame.lost);
  }
  ShowJobOutcome(&frame, job);
  return 0;
}
