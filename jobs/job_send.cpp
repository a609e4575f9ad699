// Sending files named on the command line, with no window: one job on the
// port, each file framed by end-of-job characters as a download's are.
#include "base/ids.h"
#include "base/state.h"
#include "browser/browser.h"
#include "job_frame.h"
#include "job_messages.h"
#include "jobs/jobs.h"
#include "transmit/font_files.h"
#include "transmit/transmit.h"

// Room for a note: a file name and a reason.
#define NOTE_SIZE (FILENAME_SIZE + JOBREASON_SIZE + 8)

BOOL IsFontFile(LPCSTR path) {
  return FontKindOfName(path) != 0 || ReadFontKind(path) > 0;
}

// The name of the file's job on a print server: the font's name, else the
// file's name without its directory.
static void NameOfFile(LPCSTR path, BOOL font, LPSTR name) {
  LPCSTR base = path;
  for (LPCSTR c = path; *c; ++c) {
    if (*c == '/') base = c + 1;
  }
  int length = 0;
  for (; base[length] && length < FONTNAME_SIZE - 1; ++length) name[length] = base[length];
  name[length] = '\0';
  if (font) ReadFontName(path, name);
}

static int SendFile(int16_t port, LPCSTR path, BOOL font) {
  if (!font) return SendMacroFile(port, path, 0);
  char preamble[PREAMBLE_SIZE];
  LoadString(AppState.hInstance, IDS_EXITSERVER, preamble, PREAMBLE_SIZE);
  return SendFontFile(port, path, 0, preamble, 0);
}

// Gives note the file's name and the reason, as "NAME: reason", and
// fileDone the file's end.
static void NoteFileReason(JOBNOTEPROC note, JOBFILEPROC fileDone, int index, LPCSTR path,
                           LPCSTR reason) {
  char text[NOTE_SIZE];
  int length = CopyCut(text, path, FILENAME_SIZE);
  wsprintf(text + length, ": %s", reason);
  note(text);
  fileDone(index, IsFontFile(path), reason, NULL);
}

// The same with the reason from the string table.
static void NoteFile(JOBNOTEPROC note, JOBFILEPROC fileDone, int index, LPCSTR path, UINT textId) {
  char line[TEXTA_SIZE];
  LoadString(AppState.hInstance, textId, line, TEXTA_SIZE);
  NoteFileReason(note, fileDone, index, path, line);
}

// "NAME: queued as QUEUE-ID" for a file whose job the server completed.
static void NoteJob(JOBNOTEPROC note, LPCSTR path, LPCSTR jobName) {
  char format[TEXTA_SIZE];
  char text[NOTE_SIZE + JOBNAME_SIZE];
  LoadString(AppState.hInstance, IDS_QUEUEDAS, format, TEXTA_SIZE);
  int length = 0;
  for (; path[length] && length < FILENAME_SIZE; ++length) text[length] = path[length];
  length += wsprintf(text + length, ": ");
  wsprintf(text + length, format, jobName);
  note(text);
}

int SendFiles(LPCSTR port, int count, const LPCSTR *paths, BOOL sample, JOBNOTEPROC note,
              JOBPROGRESSPROC progress, JOBFILEPROC fileDone) {
  PRINTJOB job;
  int sent = 0;
  int j = 0;
  int delivered = -1;
  if (StartWindowlessJob(&job, port, note) < 0) {
    char reason[TEXTA_SIZE];
    LoadString(AppState.hInstance, IDS_NOACCESS, reason, TEXTA_SIZE);
    for (int k = 0; k < count; ++k) fileDone(k, IsFontFile(paths[k]), reason, NULL);
    return SENDFILES_UNREACHED;
  }
  for (; j < count && !AppState.cancelRequested; ++j) {
    progress(j, count, paths[j]);
    BOOL font = IsFontFile(paths[j]);
    char name[FONTNAME_SIZE];
    NameOfFile(paths[j], font, name);
    StartJobFile(&job, name);
    int result = SendFile(job.port, paths[j], font);
    int ended = EndSentFile(&job, result);
    if (ended == SEND_STALLED) break;
    // The sample page, a job of its own on a print server, comes after the
    // file's job, whose name is kept.
    char jobName[JOBNAME_SIZE];
    lstrcpy(jobName, job.lastJob);
    job.lastJob[0] = '\0';
    if (sample && font && result == SEND_OK && ended == SEND_OK &&
        SendSamplePage(&job, paths[j], 0) != SEND_OK)
      break;
    // A job the server did not complete has been reported already.
    if (result != SEND_OK) {
      NoteFile(note, fileDone, j, paths[j], NotSentReason(result));
    } else if (ended == SEND_OK) {
      sent++;
      if (jobName[0]) NoteJob(note, paths[j], jobName);
      fileDone(j, font, NULL, jobName[0] ? jobName : NULL);
    } else {
      char reason[TEXTA_SIZE];
      LoadString(AppState.hInstance, IDS_JOBNOTDONE, reason, TEXTA_SIZE);
      fileDone(j, font, reason, NULL);
    }
  }
  delivered = FinishJob(&job);
  progress(j, count, NULL);
  // A printer lost at the close (a socket printer that never ended the
  // job) took none of the files for certain: each file told sent is told
  // again, with the loss as its reason.
  if (delivered < 0 && job.lost[0] && !job.givenUp) {
    for (int k = 0; k < j; ++k) fileDone(k, IsFontFile(paths[k]), job.lost, NULL);
    note(job.lost);
    sent = 0;
  }
  // A printer that reported an error did not take every file as sent:
  // each error refused one of the files counted sent.
  if (NotePrinterErrors(port, note) > 0) delivered = -1;
  char error[JOBREASON_SIZE];
  while (sent > 0 && NextPrinterError(port, &job.messagesSeen, error, sizeof error) > 0) sent--;
  // The files the printer did not get because it was given up (the reason
  // it was lost, where it was), or the run was cancelled.
  BOOL cancelled = (AppState.cancelRequested || job.interrupted) && j < count;
  UINT unsent = cancelled ? IDS_CANCELLED : job.documents ? IDS_SERVERSTALL : IDS_NOTRECEIVING;
  for (int k = j; k < count; ++k) {
    if (!cancelled && job.lost[0])
      NoteFileReason(note, fileDone, k, paths[k], job.lost);
    else
      NoteFile(note, fileDone, k, paths[k], unsent);
  }
  char text[NOTE_SIZE];
  char format[TEXTA_SIZE];
  LoadString(AppState.hInstance, IDS_SENTCOUNT, format, TEXTA_SIZE);
  wsprintf(text, format, (UINT)sent, (UINT)count);
  note(text);
  return delivered > 0 && sent == count ? 0 : 1;
}
