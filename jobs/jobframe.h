// The frame of every job on the printer port, shared by the download and
// the built-in jobs: open, lock, serial set-up, test, the end-of-job
// character after each file or text, the drain and the close, with every
// failure reported and undone.
#pragma once

#include "base/state.h"
#include "jobs/jobs.h"
#include "platform/user.h"

// One job, from StartJob to FinishJob. A job without a window (hwnd 0)
// locks nothing, asks nothing and gives what it reports to its note
// procedure.
struct PRINTJOB {
  HWND hwnd;
  JOBNOTEPROC note;  // a windowless job's reports
  int16_t port;
  BOOL download;                 // a download: downloadBusy, minimising, cancel
  BOOL givenUp;                  // the printer was given up: nothing more is written
  char portName[PORTNAME_SIZE];  // the port as the job opened it
};

// Opens portName and starts the job. A download minimises the window when
// runMinimized is set and sets downloadBusy; caption, when not NULL, becomes
// the window's caption. The window is locked (keepCancel leaves Cancel
// usable), a COM port gets its serial settings and one end-of-job character
// tests the printer. 1 when the job runs; -1 when it could not start: the
// reason has been shown and everything undone.
int StartJob(PRINTJOB *job, HWND hwnd, BOOL download, BOOL keepCancel, LPCSTR caption);
// Starts a job without a window on port; reports go to note. 1 or -1 as
// StartJob.
int StartWindowlessJob(PRINTJOB *job, LPCSTR port, JOBNOTEPROC note);
// Ends a file or text with its end-of-job character, waiting for room when
// the queue is full. SEND_OK, or SEND_STALLED once the printer is given up.
int EndJobPart(PRINTJOB *job);
// Ends a file with what its sender returned: a stalled sender gives the job
// up, any other result is followed by the end-of-job character. SEND_OK
// while the job goes on, SEND_STALLED once it is given up.
int EndSentFile(PRINTJOB *job, int result);
// Marks the job as given up: the close sends nothing more.
void GiveUpJob(PRINTJOB *job);
// Waits until the printer has every byte, closes the port, clears the job
// flags, unlocks the window and shows the idle texts. 1 when every byte
// reached the printer; -1 when not (shown unless the user gave it up).
int FinishJob(PRINTJOB *job);

// Sends the TEXT resource resourceName straight from the loaded resource,
// unlocked while the writer waits. Returns PacedWrite's result, or
// SEND_NOMEMORY when the text cannot be loaded (nothing is sent).
int SendJobText(int16_t port, HWND hwnd, LPCSTR resourceName);

// Before a download of the selected entries (count indices into the font
// list): when the checked printer's last answer told its free memory and
// the selected fonts' files are larger, a box says so and asks whether to
// go on. 1 to go on, -1 not to.
int ConfirmPrinterMemory(HWND hwnd, const int *selected, DWORD count);

// Loads the text id into textA and IDS_APPNAME into textB and shows them in
// a message box with the exclamation icon.
void ReportJobError(HWND hwnd, UINT textId);
// Shows text in a message box, or gives it to a windowless job's note.
void ReportToJob(const PRINTJOB *job, LPCSTR text);
