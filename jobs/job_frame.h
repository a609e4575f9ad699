// The frame of every job on the printer port, shared by the download and
// the built-in jobs: open, window disabled, serial set-up, test, the end-of-job
// character after each file or text, the drain and the close, with every
// failure reported and undone.
#pragma once

#include "base/state.h"
#include "jobs/jobs.h"
#include "platform/user.h"

// A reason a job tells: a message line, a port's target and the system's
// or the printer's words.
#define JOBREASON_SIZE 600
// The print server's name of a job, "QUEUE-ID".
#define JOBNAME_SIZE 64

// One job, from StartJob to FinishJob. A job without a window (hwnd 0)
// disables nothing, asks nothing and gives what it reports to its note
// procedure.
struct PRINTJOB {
  HWND hwnd;
  JOBNOTEPROC note;  // a windowless job's reports
  int16_t port;
  BOOL download;                 // a download: downloadBusy, minimising, cancel
  BOOL givenUp;                  // the printer was given up: nothing more is written
  BOOL userGaveUp;               // ... by the user, in the stall box
  int messagesSeen;              // the printer's messages already looked at
  char portName[PORTNAME_SIZE];  // the port as the job opened it
  char lost[JOBREASON_SIZE];     // why the printer did not take the job; "" while it does
  BOOL interrupted;              // Ctrl+C ended the job
  BOOL documents;                // the port makes a job of each file (a print server)
  BOOL leadHeld;                 // an end-of-job character waits for the next file's job
  char lastJob[JOBNAME_SIZE];    // the print server's name of the last file's job
};

// Opens portName and starts the job. A download minimises the window when
// runMinimized is set and sets downloadBusy; caption, when not NULL, becomes
// the window's caption. The window is disabled (keepCancel leaves Cancel
// usable), a COM port gets its serial settings and one end-of-job character
// tests the printer. 1 when the job runs; -1 when it could not start: the
// reason has been shown and everything undone.
int StartJob(PRINTJOB *job, HWND hwnd, BOOL download, BOOL keepCancel, LPCSTR caption);
// Starts a job without a window on port; reports go to note. 1 or -1 as
// StartJob.
int StartWindowlessJob(PRINTJOB *job, LPCSTR port, JOBNOTEPROC note);
// Starts the part of the job that one file or text is: on a port that makes
// a job of each (a print server's queue), a job named name, which begins
// with an end-of-job character as the whole job does.
void StartJobFile(PRINTJOB *job, LPCSTR name);
// Ends a file or text with its end-of-job character, waiting for room when
// the queue is full. SEND_OK, or SEND_STALLED once the printer is given up.
int EndJobPart(PRINTJOB *job);
// Ends a file with what its sender returned: a stalled sender gives the job
// up, any other result is followed by the end-of-job character, except on
// a port that makes a job of each file, where a file of which nothing was
// sent makes no job; such a job is followed until the server ends it.
// SEND_OK while the job goes on, SEND_REFUSED when the server did not
// complete the file's job (the reason has been reported), SEND_STALLED once
// the printer is given up.
int EndSentFile(PRINTJOB *job, int result);
// Marks the job as given up: the close sends nothing more, and the file's
// job on a print server is cancelled.
void GiveUpJob(PRINTJOB *job);

// Waits until the printer has every byte, closes the port, clears the job
// flags, enables the window again and shows the idle texts. 1 when the printer
// took the whole job; -1 when not, with the reason in job->lost (not shown:
// the caller tells it with what became of the job).
int FinishJob(PRINTJOB *job);
// The name the window's printer goes by: the checked printer item's text,
// else the job's port.
void GetJobPrinterName(const PRINTJOB *job, LPSTR buffer, int size);
// Copies text into buffer, cut to size - 1 characters; the length copied.
int CopyCut(LPSTR buffer, LPCSTR text, int size);

// The running job's report of text, and whether it has no window: for
// what its port's open asks of the program.
void ReportToRunningJob(LPCSTR text);
BOOL RunningJobIsWindowless(void);
// The running job's window; 0 when no job runs or it has none.
HWND RunningJobWindow(void);
// Where the ports keep the certificates of ipps servers (credentials.cpp).
void UseKnownServersFile(void);
// The authorities that [Pagelark] TrustedCertificates= adds to the system's
// for ipps servers' certificates (credentials.cpp).
void UseTrustedCertificatesFile(void);
// The password procedure of the job's ports (credentials.cpp).
BOOL ProvideServerPassword(LPCSTR server, LPSTR user, int userSize, LPSTR password,
                           int passwordSize, BOOL refused);

// Sends the TEXT resource straight from where it is loaded, unlocked while
// the writer waits. PacedWrite's result, or SEND_NOMEMORY when the text
// cannot be loaded (nothing is sent).
int SendJobText(int16_t port, HWND hwnd, LPCSTR resourceName);
// After a font has been sent and framed: a job of its own that prints a
// page set in face number face of the font file path, framed by its
// end-of-job character. SEND_OK (also for a file that names no font, for
// which nothing is sent), or SEND_STALLED once the printer is given up.
int SendSamplePage(PRINTJOB *job, LPCSTR path, WORD face);

// The string that says why a sender's result sent nothing.
UINT NotSentReason(int result);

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
