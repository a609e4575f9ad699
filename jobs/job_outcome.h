// What became of each file of a job: sent, or not with its reason, so that
// the window's box, the status line and --send's summary tell the same.
#pragma once

#include "job_frame.h"

// Results besides the senders' own (SEND_OK and the reasons nothing was
// sent): a file not reached yet, one the printer answered with an error,
// and one the printer did not take because it was lost or given up.
#define FILE_PENDING 0
#define FILE_REFUSED (-20)
#define FILE_LOST (-21)

// The printer's errors kept as the reasons of the files it refused.
#define REFUSALS_KEPT 8

struct JOBFILES {
  DWORD count;
  HLOCAL block;  // the results, one int a file
  int *results;
  DWORD refusals;  // files refused; the texts of the first REFUSALS_KEPT
  DWORD refusedFile[REFUSALS_KEPT];
  char refusal[REFUSALS_KEPT][JOBREASON_SIZE];
};

// Every file pending. 1, or -1 without the memory.
int StartJobFiles(JOBFILES *files, DWORD count);
void EndJobFiles(JOBFILES *files);
void SetFileResult(JOBFILES *files, DWORD file, int result);
// Gives each error the printer of the job answered since the last look to
// the newest file up to last that still counts as sent: a printer answers
// the file it is reading, which is the file being sent or one before it.
void TakePrinterErrors(JOBFILES *files, PRINTJOB *job, DWORD last);
// Ends the job's files once the job is finished, the printer's last errors
// given out first. When the printer did not take the whole job, the files
// still pending and the one it stopped in were not sent; when it was lost
// at the close (it never ended the job), no file was sent.
void SettleJobFiles(JOBFILES *files, PRINTJOB *job);
DWORD CountSentFiles(const JOBFILES *files);
// TRUE when the file was not sent for a reason to tell (a file pending
// after a cancel is not).
BOOL FileNotSent(const JOBFILES *files, DWORD file);
// Copies why the file was not sent into buffer (JOBREASON_SIZE bytes).
void GetFileReason(const JOBFILES *files, const PRINTJOB *job, DWORD file, LPSTR buffer);
