// What became of each file of a job.
#include "job_outcome.h"

#include "base/ids.h"
#include "base/state.h"
#include "job_messages.h"
#include "transmit/transmit.h"

// The reason of a file the printer refused beyond the ones kept.
static const char REFUSED_TEXT[] = "refused by the printer";

int StartJobFiles(JOBFILES *files, DWORD count) {
  files->count = count;
  files->refusals = 0;
  files->block = LocalAlloc(LPTR, (count > 0 ? count : 1) * (DWORD)sizeof(int));
  files->results = (int *)files->block;
  return files->block ? 1 : -1;
}

void EndJobFiles(JOBFILES *files) {
  LocalFree(files->block);
  files->block = 0;
  files->results = 0;
}

void SetFileResult(JOBFILES *files, DWORD file, int result) {
  files->results[file] = result;
}

// Marks the newest file up to last that counts as sent as refused for the
// printer's error line; an error with no such file is one of a file that
// failed already.
static void RefuseFile(JOBFILES *files, DWORD last, LPCSTR line) {
  for (DWORD j = last + 1; j-- > 0;) {
    if (files->results[j] != SEND_OK) continue;
    files->results[j] = FILE_REFUSED;
    if (files->refusals < REFUSALS_KEPT) {
      files->refusedFile[files->refusals] = j;
      CopyCut(files->refusal[files->refusals], line, JOBREASON_SIZE);
    }
    files->refusals++;
    return;
  }
}

void TakePrinterErrors(JOBFILES *files, PRINTJOB *job, DWORD last) {
  char line[JOBREASON_SIZE];
  // Only the messages that came by now: a printer that keeps sending errors
  // must not hold the job here.
  int until = GetCommMessageCount(job->portName);
  while (job->messagesSeen < until &&
         NextPrinterError(job->portName, &job->messagesSeen, line, sizeof line) > 0)
    RefuseFile(files, last, line);
}

void SettleJobFiles(JOBFILES *files, PRINTJOB *job) {
  if (files->count > 0) TakePrinterErrors(files, job, files->count - 1);
  if (!job->lost[0]) return;
  // A printer given up during the job had taken the files before the one
  // it stopped in; one lost at the close (it never ended the job) took none
  // for certain.
  BOOL atClose = !job->givenUp;
  for (DWORD j = 0; j < files->count; ++j) {
    int result = files->results[j];
    if ((result == SEND_OK && atClose) || result == FILE_PENDING || result == SEND_STALLED)
      files->results[j] = FILE_LOST;
  }
}

DWORD CountSentFiles(const JOBFILES *files) {
  DWORD sent = 0;
  for (DWORD j = 0; j < files->count; ++j) sent += files->results[j] == SEND_OK;
  return sent;
}

BOOL FileNotSent(const JOBFILES *files, DWORD file) {
  int result = files->results[file];
  return result != SEND_OK && result != FILE_PENDING;
}

void GetFileReason(const JOBFILES *files, const PRINTJOB *job, DWORD file, LPSTR buffer) {
  int result = files->results[file];
  if (result == FILE_LOST) {
    CopyCut(buffer, job->lost, JOBREASON_SIZE);
  } else if (result == FILE_REFUSED) {
    CopyCut(buffer, REFUSED_TEXT, JOBREASON_SIZE);
    for (DWORD i = 0; i < files->refusals && i < REFUSALS_KEPT; ++i)
      if (files->refusedFile[i] == file) CopyCut(buffer, files->refusal[i], JOBREASON_SIZE);
  } else {
    LoadString(AppState.hInstance, NotSentReason(result), buffer, JOBREASON_SIZE);
  }
}
