// Sending files named on the command line, with no window: one job on the
// port, each file framed by end-of-job characters as a download's are.
#include "base/ids.h"
#include "base/state.h"
#include "jobframe.h"
#include "jobs/jobs.h"
#include "outcome.h"
#include "printer_messages.h"
#include "transmit/transmit.h"

// Room for a note: a file name and a reason.
#define NOTE_SIZE (FILENAME_SIZE + JOBREASON_SIZE + 8)

// How a file goes, decided by its name as the window's listing does: a
// name with the Type 1 extension must be a font in the PFB layout (the
// sender refuses one that is not), any other file goes byte for byte.
#define FILEKIND_DATA 0
#define FILEKIND_TYPE1 1

static int FileKindOf(LPCSTR path) {
  static const char EXTENSION[] = ".pfb";
  int length = lstrlen(path);
  if (length < 4) return FILEKIND_DATA;
  for (int i = 0; i < 4; ++i) {
    char c = path[length - 4 + i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != EXTENSION[i]) return FILEKIND_DATA;
  }
  return FILEKIND_TYPE1;
}

static int SendFile(int16_t port, LPCSTR path) {
  if (FileKindOf(path) != FILEKIND_TYPE1) return SendMacroFile(port, path, 0);
  char preamble[PREAMBLE_SIZE];
  LoadString(AppState.hInstance, IDS_EXITSERVER, preamble, PREAMBLE_SIZE);
  return SendTypeOneFont(port, path, preamble, 0);
}

// Gives note each file not sent, "NAME: reason", in the order of the files.
static void NoteFilesNotSent(const JOBFILES *files, const PRINTJOB *job, const LPCSTR *paths,
                             JOBNOTEPROC note) {
  char text[NOTE_SIZE];
  char reason[JOBREASON_SIZE];
  for (DWORD j = 0; j < files->count; ++j) {
    if (!FileNotSent(files, j)) continue;
    GetFileReason(files, job, j, reason);
    int length = CopyCut(text, paths[j], FILENAME_SIZE);
    wsprintf(text + length, ": %s", (LPCSTR)reason);
    note(text);
  }
}

// The files of a job that could not start: every one with the reason the
// start gave, on one line.
static void NoteNoneSent(const PRINTJOB *job, int count, const LPCSTR *paths, JOBNOTEPROC note) {
  char text[NOTE_SIZE];
  for (int j = 0; j < count; ++j) {
    int length = CopyCut(text, paths[j], FILENAME_SIZE);
    text[length++] = ':';
    text[length++] = ' ';
    for (LPCSTR c = job->lost; *c && length < NOTE_SIZE - 1; ++c)
      text[length++] = *c == '\n' ? ' ' : *c;
    text[length] = '\0';
    note(text);
  }
}

// The summary line, "N of M files sent", which agrees with the exit status.
static void NoteSentCount(DWORD sent, int count, JOBNOTEPROC note) {
  char text[NOTE_SIZE];
  char format[TEXTA_SIZE];
  LoadString(AppState.hInstance, IDS_SENTCOUNT, format, TEXTA_SIZE);
  wsprintf(text, format, (UINT)sent, (UINT)count);
  note(text);
}

int SendFiles(LPCSTR port, int count, const LPCSTR *paths, JOBNOTEPROC note,
              JOBPROGRESSPROC progress) {
  JOBFILES files;
  if (StartJobFiles(&files, (DWORD)count) < 0) {
    char text[TEXTA_SIZE];
    LoadString(AppState.hInstance, IDS_NOMEMORY, text, TEXTA_SIZE);
    note(text);
    NoteSentCount(0, count, note);
    return 1;
  }
  PRINTJOB job;
  DWORD sent = 0;
  if (StartWindowlessJob(&job, port, note) > 0) {
    int j = 0;
    for (; j < count; ++j) {
      progress(j, count, paths[j], FileKindOf(paths[j]) == FILEKIND_TYPE1);
      int result = SendFile(job.port, paths[j]);
      SetFileResult(&files, (DWORD)j, result);
      if (EndSentFile(&job, result) != SEND_OK) {
        SetFileResult(&files, (DWORD)j, SEND_STALLED);
        break;
      }
      TakePrinterErrors(&files, &job, (DWORD)j);
    }
    progress(j, count, NULL, FALSE);
    FinishJob(&job);
    SettleJobFiles(&files, &job);
    // What the printer said around its errors, for the reader.
    NotePrinterErrors(port, note);
    NoteFilesNotSent(&files, &job, paths, note);
    sent = CountSentFiles(&files);
  } else {
    NoteNoneSent(&job, count, paths, note);
  }
  EndJobFiles(&files);
  NoteSentCount(sent, count, note);
  return sent == (DWORD)count ? 0 : 1;
}
