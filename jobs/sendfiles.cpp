// Sending files named on the command line, with no window: one job on the
// port, each file framed by end-of-job characters as a download's are.
#include "base/ids.h"
#include "base/state.h"
#include "jobframe.h"
#include "jobs/jobs.h"
#include "printer_messages.h"
#include "transmit/transmit.h"

// Room for a note: a file name and a reason.
#define NOTE_SIZE (FILENAME_SIZE + JOBREASON_SIZE + 8)

// TRUE when the file goes as a Type 1 font, decided by its name as the
// window's listing does: a name with the Type 1 extension must be a font
// in the PFB layout (the sender refuses one that is not), any other file
// goes byte for byte.
static BOOL IsFontFile(LPCSTR path) {
  static const char EXTENSION[] = ".pfb";
  int length = lstrlen(path);
  if (length < 4) return FALSE;
  for (int i = 0; i < 4; ++i) {
    char c = path[length - 4 + i];
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (c != EXTENSION[i]) return FALSE;
  }
  return TRUE;
}

static int SendFile(int16_t port, LPCSTR path, BOOL font) {
  if (!font) return SendMacroFile(port, path, 0);
  char preamble[PREAMBLE_SIZE];
  LoadString(AppState.hInstance, IDS_EXITSERVER, preamble, PREAMBLE_SIZE);
  return SendTypeOneFont(port, path, preamble, 0);
}

// Gives note the file's name and the reason, as "NAME: reason", and
// fileDone the file's end.
static void NoteFileReason(JOBNOTEPROC note, JOBFILEPROC fileDone, int index, LPCSTR path,
                           LPCSTR reason) {
  char text[NOTE_SIZE];
  int length = CopyCut(text, path, FILENAME_SIZE);
  wsprintf(text + length, ": %s", reason);
  note(text);
  fileDone(index, IsFontFile(path), reason);
}

// The same with the reason from the string table.
static void NoteFile(JOBNOTEPROC note, JOBFILEPROC fileDone, int index, LPCSTR path, UINT textId) {
  char line[TEXTA_SIZE];
  LoadString(AppState.hInstance, textId, line, TEXTA_SIZE);
  NoteFileReason(note, fileDone, index, path, line);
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
  // A printer lost at the close (a socket printer that never ended the
  // job) took none of the files for certain.
  if (delivered < 0 && job.lost[0] && !job.givenUp) {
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
  BOOL cancelled = AppState.cancelRequested && j < count;
  for (int k = j; k < count; ++k) {
    if (!cancelled && job.lost[0])
      NoteFileReason(note, fileDone, k, paths[k], job.lost);
    else
      NoteFile(note, fileDone, k, paths[k], cancelled ? IDS_CANCELLED : IDS_NOTRECEIVING);
  }
  char text[NOTE_SIZE];
  char format[TEXTA_SIZE];
  LoadString(AppState.hInstance, IDS_SENTCOUNT, format, TEXTA_SIZE);
  wsprintf(text, format, (UINT)sent, (UINT)count);
  note(text);
  return delivered > 0 && sent == count ? 0 : 1;
}
