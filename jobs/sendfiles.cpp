// Sending files named on the command line, with no window: one job on the
// port, each file framed by end-of-job characters as a download's are.
#include "base/ids.h"
#include "base/state.h"
#include "jobframe.h"
#include "jobs/jobs.h"
#include "printer_messages.h"
#include "transmit/fontsegments.h"
#include "transmit/transmit.h"

// Room for a note: a message line and a file name.
#define NOTE_SIZE (2 * TEXTA_SIZE + FILENAME_SIZE + 8)

// TRUE when the file begins as a font in the PFB layout does.
static BOOL IsFontFile(LPCSTR path) {
  OFSTRUCT info;
  HFILE file = OpenFile(path, &info, OF_READ);
  if (file == HFILE_ERROR) return FALSE;
  BYTE marker = 0;
  UINT got = _lread(file, &marker, 1);
  _lclose(file);
  return got == 1 && marker == PFB_MARKER;
}

static int SendFile(int16_t port, LPCSTR path, BOOL font) {
  if (!font) return SendMacroFile(port, path, 0);
  char preamble[PREAMBLE_SIZE];
  LoadString(AppState.hInstance, IDS_EXITSERVER, preamble, PREAMBLE_SIZE);
  return SendTypeOneFont(port, path, preamble, 0);
}

// Gives note the file's name and the text id, as "NAME: text", and
// fileDone the file's end.
static void NoteFile(JOBNOTEPROC note, JOBFILEPROC fileDone, int index, LPCSTR path, UINT textId) {
  char text[NOTE_SIZE];
  char line[TEXTA_SIZE];
  LoadString(AppState.hInstance, textId, line, TEXTA_SIZE);
  int length = 0;
  for (; path[length] && length < FILENAME_SIZE; ++length) text[length] = path[length];
  wsprintf(text + length, ": %s", (LPCSTR)line);
  note(text);
  fileDone(index, IsFontFile(path), line);
}

static UINT ReasonOf(int result) {
  return result == SEND_NOTFONT    ? IDS_NOTAFONT
         : result == SEND_NOMEMORY ? IDS_NOMEMORY
         : result == SEND_STALLED  ? IDS_NOTRECEIVING
                                   : IDS_NOTOPENED;
}

int SendFiles(LPCSTR port, int count, const LPCSTR *paths, JOBNOTEPROC note,
              JOBPROGRESSPROC progress, JOBFILEPROC fileDone) {
  PRINTJOB job;
  int sent = 0;
  int j = 0;
  int delivered = -1;
  if (StartWindowlessJob(&job, port, note) < 0) {
    char reason[TEXTA_SIZE];
    LoadString(AppState.hInstance, IDS_NOACCESS, reason, TEXTA_SIZE);
    for (int k = 0; k < count; ++k) fileDone(k, IsFontFile(paths[k]), reason);
    return SENDFILES_UNREACHED;
  }
  for (; j < count && !AppState.cancelRequested; ++j) {
    progress(j, count, paths[j]);
    BOOL font = IsFontFile(paths[j]);
    int result = SendFile(job.port, paths[j], font);
    if (EndSentFile(&job, result) != SEND_OK) break;
    if (result == SEND_OK) {
      sent++;
      fileDone(j, font, NULL);
    } else {
      NoteFile(note, fileDone, j, paths[j], ReasonOf(result));
    }
  }
  progress(j, count, NULL);
  delivered = FinishJob(&job);
  // A printer that reported an error did not take every file as sent.
  if (NotePrinterErrors(port, note) > 0) delivered = -1;
  // The files the printer did not get because it was given up, or the run
  // was cancelled.
  UINT unsent = AppState.cancelRequested && j < count ? IDS_CANCELLED : IDS_NOTRECEIVING;
  for (int k = j; k < count; ++k) NoteFile(note, fileDone, k, paths[k], unsent);
  char text[NOTE_SIZE];
  char format[TEXTA_SIZE];
  LoadString(AppState.hInstance, IDS_SENTCOUNT, format, TEXTA_SIZE);
  wsprintf(text, format, (UINT)sent, (UINT)count);
  note(text);
  return delivered > 0 && sent == count ? 0 : 1;
}
