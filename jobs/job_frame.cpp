// The one frame of a job on the printer port.
#include "job_frame.h"

#include "base/boxes.h"
#include "base/busy.h"
#include "base/ids.h"
#include "job_messages.h"
#include "transmit/font_files.h"
#include "transmit/transmit.h"

// A message line and the port's target or the reason of a failure.
#define JOBTEXT_SIZE (TEXTA_SIZE + 600)

static const BYTE END_OF_JOB = EOJ_CHAR;

UINT NotSentReason(int result) {
  switch (result) {
    case SEND_NOTFONT:
      return IDS_NOTAFONT;
    case SEND_NOMEMORY:
      return IDS_NOMEMORY;
    case SEND_STALLED:
      return IDS_NOTRECEIVING;
    case SEND_NOTCLAIMED:
      return IDS_NOTCLAIMED;
    case SEND_UNREADABLE:
      return IDS_UNREADABLE;
    case SEND_CIDKEYED:
      return IDS_CIDKEYED;
    case SEND_TOOBIG:
      return IDS_TOOBIG;
  }
  return IDS_NOTOPENED;
}

void ReportJobError(HWND hwnd, UINT textId) {
  LoadString(AppState.hInstance, textId, textA, TEXTA_SIZE);
  LoadString(AppState.hInstance, IDS_APPNAME, textB, TEXTB_SIZE);
  ShowMessage(hwnd, textA, textB);
}

void ReportToJob(const PRINTJOB *job, LPCSTR text) {
  if (!job->hwnd) {
    job->note(text);
    return;
  }
  char caption[TEXTB_SIZE];
  LoadString(AppState.hInstance, IDS_APPNAME, caption, TEXTB_SIZE);
  ShowMessage(job->hwnd, text, caption);
}

// Shows "Pagelark" as the window's caption again.
static void RestoreCaption(HWND hwnd) {
  char caption[TEXTB_SIZE];
  LoadString(AppState.hInstance, IDS_APPNAME, caption, TEXTB_SIZE);
  SetWindowText(hwnd, caption);
}

void GetJobPrinterName(const PRINTJOB *job, LPSTR buffer, int size) {
  if (!job->hwnd || GetDlgItemText(job->hwnd, IDC_PRINTER, buffer, size) <= 0)
    CopyCut(buffer, job->portName, size);
}

int CopyCut(LPSTR buffer, LPCSTR text, int size) {
  int length = 0;
  for (; text[length] && length < size - 1; ++length) buffer[length] = text[length];
  buffer[length] = '\0';
  return length;
}

// Reports why the job could not start, kept as the reason of its files.
static void ReportStartFailure(PRINTJOB *job, LPCSTR text) {
  CopyCut(job->lost, text, sizeof job->lost);
  ReportToJob(job, text);
}

// "Can't access printer" and, on a second line, the target and the
// system's reason.
static void ReportNoAccess(PRINTJOB *job) {
  char text[JOBTEXT_SIZE];
  LoadString(AppState.hInstance, IDS_NOACCESS, text, TEXTA_SIZE);
  int length = lstrlen(text);
  char reason[JOBTEXT_SIZE - TEXTA_SIZE - 1];
  if (GetCommOpenError(reason, sizeof reason) > 0) {
    text[length++] = '\n';
    lstrcpy(text + length, reason);
  }
  ReportStartFailure(job, text);
}

// The port the running job uses, for the stall box; one job runs at a time.
static PRINTJOB *runningJob;

void ReportToRunningJob(LPCSTR text) {
  if (runningJob) ReportToJob(runningJob, text);
}

BOOL RunningJobIsWindowless(void) {
  return runningJob && !runningJob->hwnd;
}

HWND RunningJobWindow(void) {
  return runningJob ? runningJob->hwnd : 0;
}

// What the status line says while the printer takes nothing.
static const char STALLED_TEXT[] = "The printer is not taking data";
// The stall box while it is open, so that the printer taking bytes again
// can close it.
static BOOL stallBoxOpen;

// The printer took nothing for its retry time. A printer that is gone (it
// closed or reset the connection) is given up with that reason. Otherwise
// "Printer is not receiving characters" (or, for a print server's queue,
// that the server is not answering), the port and its target, Retry
// (the default) or Cancel: the transfer holds while the box is open; Retry
// waits again with every byte still queued. A job without a window gives
// the printer up.
static BOOL AskToWaitForPrinter(int16_t port, HWND hwnd, LPVOID data) {
  PRINTJOB *job = (PRINTJOB *)data;
  if (GetCommFailure(job->portName, job->lost, sizeof job->lost) > 0) return FALSE;
  char text[JOBTEXT_SIZE];
  char format[TEXTA_SIZE];
  char target[JOBTEXT_SIZE - 2 * TEXTA_SIZE];
  LoadString(AppState.hInstance, job->documents ? IDS_SERVERSTALL : IDS_NOTRECEIVING, text,
             TEXTA_SIZE);
  LoadString(AppState.hInstance, IDS_PORTTARGET, format, TEXTA_SIZE);
  GetCommTarget(job->portName, target, sizeof target);
  int length = lstrlen(text);
  wsprintf(job->lost, "%s: %s", (LPCSTR)target, (LPCSTR)text);
  text[length++] = '\n';
  wsprintf(text + length, format, (LPCSTR)job->portName, (LPCSTR)target);
  if (!hwnd) {
    job->note(text);
    return FALSE;
  }
  char caption[TEXTB_SIZE];
  LoadString(AppState.hInstance, IDS_APPNAME, caption, TEXTB_SIZE);
  SetProgressText(hwnd, STALLED_TEXT);
  // The driver goes on offering the queued bytes while the box is open;
  // once the printer takes some, the box closes as a Retry would.
  COMSTAT status;
  GetCommError(port, &status);
  EnableCommNotification(port, hwnd, -1, (int)status.cbOutQue);
  stallBoxOpen = TRUE;
  ++AppState.boxDepth;
  int answer = MessageBox(hwnd, text, caption, MB_RETRYCANCEL | MB_ICONEXCLAMATION);
  --AppState.boxDepth;
  stallBoxOpen = FALSE;
  EnableCommNotification(port, 0, -1, -1);
  SetProgressText(hwnd, NULL);
  if (answer != IDRETRY) {
    job->userGaveUp = TRUE;
    return FALSE;
  }
  job->lost[0] = '\0';
  return TRUE;
}

// 1 when the port name begins with "COM", without regard to case.
static int IsSerialPort(LPCSTR port) {
  static const char SERIAL[] = "COM";
  for (int i = 0; i < 3; ++i) {
    char c = port[i];
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    if (c != SERIAL[i]) return -1;
  }
  return 1;
}

// Clears the job's flags and gives the window back.
static void EndJobState(PRINTJOB *job) {
  runningJob = 0;
  SetStallProc(job->port, NULL, NULL);
  AppState.jobRunning = 0;
  if (job->download) {
    AppState.downloadBusy = 0;
    AppState.cancelRequested = 0;
  }
  if (job->hwnd) SetUiEnabled(job->hwnd, 1);
}

// A print server's queue that takes no jobs now: "Can't access printer"
// with the administrator's reason, Retry (the default) or Cancel. TRUE to
// look again.
static BOOL AskToRetryQueue(const PRINTJOB *job) {
  char text[JOBTEXT_SIZE];
  LoadString(AppState.hInstance, IDS_NOACCESS, text, TEXTA_SIZE);
  int length = lstrlen(text);
  text[length++] = '\n';
  GetCommOpenError(text + length, JOBTEXT_SIZE - length);
  char caption[TEXTB_SIZE];
  LoadString(AppState.hInstance, IDS_APPNAME, caption, TEXTB_SIZE);
  ++AppState.boxDepth;
  int answer = MessageBox(job->hwnd, text, caption, MB_RETRYCANCEL | MB_ICONEXCLAMATION);
  --AppState.boxDepth;
  return answer == IDRETRY;
}

// Opens the job's port, sets it up and writes the test character, with the
// window disabled around it when the job has one. 1, or -1 once the failure
// has been reported and undone.
static int OpenJob(PRINTJOB *job, BOOL keepCancel, LPCSTR caption) {
  job->givenUp = FALSE;
  job->userGaveUp = FALSE;
  job->messagesSeen = 0;
  job->lost[0] = '\0';
  job->interrupted = FALSE;
  job->documents = FALSE;
  job->lastJob[0] = '\0';
  // The open may ask for a print server's password, which the job reports.
  runningJob = job;
  SetCommPasswordProc(ProvideServerPassword);
  UseKnownServersFile();
  UseTrustedCertificatesFile();
  for (;;) {
    job->port = OpenComm(job->portName, INQUEUE_SIZE, OUTQUEUE_SIZE);
    if (job->port >= 0) break;
    runningJob = 0;
    // The window asks whether to look again; the box has said why.
    if (job->port == IE_REFUSED && job->hwnd) {
      if (AskToRetryQueue(job)) {
        runningJob = job;
        continue;
      }
      return -1;
    }
    ReportNoAccess(job);
    return -1;
  }
  AppState.jobRunning = 1;
  SetStallProc(job->port, AskToWaitForPrinter, job);
  HWND hwnd = job->hwnd;
  if (hwnd) {
    if (caption) SetWindowText(hwnd, caption);
    if (job->download) {
      if (AppState.runMinimized) CloseWindow(hwnd);
      AppState.downloadBusy = 1;
    }
    if (keepCancel)
      SetUiEnabledKeepCancel(hwnd, 0);
    else
      SetUiEnabled(hwnd, 0);
  }
  if (IsSerialPort(job->portName) > 0) ConfigureSerialPort(job->portName);
  // On a print server's queue the test character is held for the first
  // file's job.
  job->leadHeld = TRUE;
  if (WriteComm(job->port, &END_OF_JOB, 1) != 0) return 1;
  // The printer took nothing: the job ends before it began, and the
  // caption says so before the box does.
  if (hwnd) RestoreCaption(hwnd);
  LoadString(AppState.hInstance, IDS_NOTRECEIVING, textA, TEXTA_SIZE);
  ReportStartFailure(job, textA);
  CloseComm(job->port);
  if (hwnd) ReportPrinterMessages(hwnd, job->portName);
  EndJobState(job);
  if (hwnd) RestoreCaption(hwnd);
  return -1;
}

LRESULT TakeCommNotify(HWND hwnd, LPARAM events) {
  if (!stallBoxOpen || !(LOWORD(events) & CN_TRANSMIT)) return 0;
  HWND box = GetLastActivePopup(hwnd);
  if (box != hwnd) EndDialog(box, IDRETRY);
  return 0;
}

int StartJob(PRINTJOB *job, HWND hwnd, BOOL download, BOOL keepCancel, LPCSTR caption) {
  job->hwnd = hwnd;
  job->note = NULL;
  job->download = download;
  lstrcpy(job->portName, portName);
  return OpenJob(job, keepCancel, caption);
}

int StartWindowlessJob(PRINTJOB *job, LPCSTR port, JOBNOTEPROC note) {
  job->hwnd = 0;
  job->note = note;
  job->download = FALSE;
  CopyCut(job->portName, port, PORTNAME_SIZE);
  return OpenJob(job, FALSE, NULL);
}

void StartJobFile(PRINTJOB *job, LPCSTR name) {
  if (job->documents && !job->leadHeld && !job->givenUp) {
    job->leadHeld = WriteWhole(job->port, job->hwnd, &END_OF_JOB, 1) == SEND_OK;
  }
  job->documents = StartCommDoc(job->port, name) > 0;
}

int EndJobPart(PRINTJOB *job) {
  int result = WriteWhole(job->port, job->hwnd, &END_OF_JOB, 1);
  if (result != SEND_OK) GiveUpJob(job);
  return result;
}

// Waits for the server to end the file's job, asking the stall procedure
// whenever neither the job nor the printer changes for the retry time.
static int FollowFileJob(PRINTJOB *job) {
  char text[JOBTEXT_SIZE];
  for (;;) {
    int ended = EndCommDoc(job->port, text, sizeof text);
    // Ctrl+C gave the job up meanwhile.
    if (job->givenUp) return SEND_STALLED;
    if (ended == IE_STALLED) {
      if (AskToWaitForPrinter(job->port, job->hwnd, job)) continue;
      GiveUpJob(job);
      return SEND_STALLED;
    }
    if (ended >= 0) {
      if (ended > 0) lstrcpy(job->lastJob, text);
      return SEND_OK;
    }
    ReportToJob(job, text);
    return SEND_REFUSED;
  }
}

int EndSentFile(PRINTJOB *job, int result) {
  if (job->givenUp || result == SEND_STALLED) {
    GiveUpJob(job);
    return SEND_STALLED;
  }
  if (!job->documents) return EndJobPart(job);
  // Nothing of the file was sent: no job is made, and the held end-of-job
  // character waits for the next file's.
  if (result != SEND_OK) {
    EndCommDoc(job->port, NULL, 0);
    return SEND_OK;
  }
  if (EndJobPart(job) != SEND_OK) return SEND_STALLED;
  job->leadHeld = FALSE;
  return FollowFileJob(job);
}

void GiveUpJob(PRINTJOB *job) {
  job->givenUp = TRUE;
  if (job->documents) AbortCommDoc(job->port);
}

BOOL InterruptJob(void) {
  if (!runningJob || !runningJob->documents) return FALSE;
  PRINTJOB *job = runningJob;
  job->interrupted = TRUE;
  GiveUpJob(job);
  return TRUE;
}

int FinishJob(PRINTJOB *job) {
  // The close of a port with bytes still queued may drop them: the job ends
  // once the printer has every byte, or once the user has given it up.
  if (!job->givenUp && DrainPort(job->port, job->hwnd) != SEND_OK) job->givenUp = TRUE;
  if (job->givenUp) FlushComm(job->port, 0);
  BOOL dropped = CloseComm(job->port) < 0;
  // Why the printer did not take the whole job: the stall, the printer lost
  // (closed, reset, never read), or bytes the close had to drop.
  if (job->givenUp && !job->lost[0])
    LoadString(AppState.hInstance, IDS_NOTRECEIVING, job->lost, sizeof job->lost);
  if (dropped && !job->lost[0] && GetCommFailure(job->portName, job->lost, sizeof job->lost) <= 0)
    LoadString(AppState.hInstance, IDS_BYTESLOST, job->lost, sizeof job->lost);
  // The window (or its icon) shows no finished job's progress or caption
  // behind the boxes that tell how the job went.
  if (job->hwnd) {
    SetProgress(job->hwnd, 0, 0);
    RestoreCaption(job->hwnd);
    ReportPrinterMessages(job->hwnd, job->portName);
  }
  EndJobState(job);
  if (job->hwnd) {
    RestoreCaption(job->hwnd);
    SetDlgItemText(job->hwnd, IDC_STATUS, RunModeStatusText());
  }
  return job->lost[0] ? -1 : 1;
}
