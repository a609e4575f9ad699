// The query job: asks the printer what it holds and reads its answer back
// over the link, as a built-in job of its own.
#include "jobs/printer_query.h"

#include <string.h>
#include <time.h>
#include <unistd.h>

#include "base/boxes.h"
#include "base/ids.h"
#include "base/state.h"
#include "job_frame.h"
#include "platform/comm.h"
#include "transmit/transmit.h"

// The answer may take the printer a while to gather, but never longer than
// the time it may stand still during a job, nor than this.
#define ANSWER_MAXSECONDS 20
#define REASON_SIZE (TEXTA_SIZE + 300)

// A tag for one question: its answer carries it, so that what an earlier
// question left on the line is told apart.
static void MakeTag(char *tag) {
  static DWORD asked;
  DWORD seed = (DWORD)time(NULL) ^ ((DWORD)getpid() << 12) ^ (++asked * 0x9E3779B9u);
  wsprintf(tag, "%08lx", (unsigned long)seed);
}

// Says why the printer cannot be asked, with the port's target, to the
// note or in a box.
static void ReportCannotAsk(HWND hwnd, LPCSTR port, JOBNOTEPROC note, UINT textId) {
  char format[TEXTA_SIZE * 2];
  char target[REASON_SIZE - sizeof format];
  char text[REASON_SIZE];
  LoadString(AppState.hInstance, textId, format, sizeof format);
  GetCommTarget(port, target, sizeof target);
  wsprintf(text, format, (LPCSTR)target);
  if (!hwnd) {
    note(text);
    return;
  }
  LoadString(AppState.hInstance, IDS_APPNAME, textB, TEXTB_SIZE);
  ShowMessage(hwnd, text, textB);
}

static int AnswerTimeoutMs(void) {
  UINT seconds = GetProfileInt("windows", "TransmissionRetryTimeout", 45);
  if (seconds == 0 || seconds > ANSWER_MAXSECONDS) seconds = ANSWER_MAXSECONDS;
  return (int)seconds * 1000;
}

// Sends the query, which defines pl$answer, then the call with the tag,
// and waits for the end of the answer, bounded; a socket's last answers
// may come only with its close, so what came is read after it.
static void RunQuery(PRINTJOB *frame, LPCSTR tag) {
  char call[PRINTERTAG_SIZE + 32];
  char end[PRINTERTAG_SIZE + 32];
  wsprintf(call, "(%s) pl$answer\r\n", tag);
  wsprintf(end, "%%%%[ Pagelark: end %s ", tag);
  int sent = SendJobText(frame->port, frame->hwnd, "Query");
  if (sent == SEND_OK) sent = WriteWhole(frame->port, frame->hwnd, call, lstrlen(call));
  if (sent == SEND_STALLED) {
    GiveUpJob(frame);
    return;
  }
  if (sent == SEND_OK && EndJobPart(frame) == SEND_OK)
    WaitCommMessage(frame->port, end, AnswerTimeoutMs());
}

// Runs the query job on port and copies the printer's messages into
// answer, tag receiving the question's tag. 1, or -1 when no job could run
// (said to the note or in a box).
static int QueryPrinter(HWND hwnd, LPCSTR port, JOBNOTEPROC note, LPSTR tag, LPSTR answer) {
  if (GetCommBackChannel(port) == 0) {
    ReportCannotAsk(hwnd, port, note, IDS_NOWAYBACK);
    return -1;
  }
  PRINTJOB frame;
  int started;
  if (hwnd) {
    char caption[TEXTA_SIZE];
    LoadString(AppState.hInstance, IDM_PRINTERFONTS, caption, TEXTA_SIZE);
    started = StartJob(&frame, hwnd, FALSE, FALSE, caption);
    if (started > 0) SetDlgItemText(hwnd, IDC_STATUS, "Asking the printer what it holds");
  } else {
    started = StartWindowlessJob(&frame, port, note);
  }
  if (started < 0) return -1;
  MakeTag(tag);
  RunQuery(&frame, tag);
  FinishJob(&frame);
  GetCommMessages(frame.portName, answer, PRINTERANSWER_SIZE);
  return 1;
}

int FetchPrinterAnswer(LPCSTR port, JOBNOTEPROC note, LPSTR tag, LPSTR answer) {
  return QueryPrinter(0, port, note, tag, answer);
}

int AskPrinter(HWND hwnd, LPCSTR port, JOBNOTEPROC note, PRINTERHOLDS *holds) {
  strncpy(holds->port, port, sizeof holds->port - 1);
  holds->port[sizeof holds->port - 1] = '\0';
  holds->answered = FALSE;
  HLOCAL block = LocalAlloc(LPTR, PRINTERANSWER_SIZE);
  if (!block) return -1;
  LPSTR answer = (LPSTR)block;
  char tag[PRINTERTAG_SIZE];
  int asked = QueryPrinter(hwnd, port, note, tag, answer);
  int parsed = asked > 0 ? ParsePrinterAnswer(answer, tag, holds) : -1;
  LocalFree(block);
  if (parsed > 0) return 1;
  if (asked > 0) ReportCannotAsk(hwnd, port, note, IDS_NOANSWER);
  return -1;
}
