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
#define ANSWER_SIZE 32769
#define REASON_SIZE (TEXTA_SIZE + 300)

#define TAG_SIZE 12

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
  char call[TAG_SIZE + 32];
  char end[TAG_SIZE + 32];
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

int AskPrinter(HWND hwnd, LPCSTR port, JOBNOTEPROC note, PRINTERHOLDS *holds) {
  strncpy(holds->port, port, sizeof holds->port - 1);
  holds->port[sizeof holds->port - 1] = '\0';
  holds->answered = FALSE;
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
  char tag[TAG_SIZE];
  MakeTag(tag);
  RunQuery(&frame, tag);
  FinishJob(&frame);
  HLOCAL block = LocalAlloc(LPTR, ANSWER_SIZE);
  if (!block) return -1;
  LPSTR answer = (LPSTR)block;
  GetCommMessages(frame.portName, answer, ANSWER_SIZE);
  int parsed = ParsePrinterAnswer(answer, tag, holds);
  LocalFree(block);
  if (parsed > 0) return 1;
  ReportCannotAsk(hwnd, port, note, IDS_NOANSWER);
  return -1;
}
