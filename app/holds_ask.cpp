// The question the window asks the checked printer on its own (after a job,
// when a printer is checked): a copy of the program runs it as
// "--printer-fonts --report answer" in a child task, so that neither the
// window nor a download waits on the printer; its answer, once the task
// has ended, replaces the kept one and the marks follow it. A job that
// needs the port ends the question first; one that cannot be asked or does
// not answer just leaves the marks as they were.
#include <limits.h>
#include <string.h>

#include <string>

#include "app/app.h"
#include "base/boxes.h"
#include "base/ids.h"
#include "base/state.h"
#include "jobs/printer_query.h"
#include "platform/comm.h"
#include "platform/platform.h"

// Above the question's own bounds (the connect, the answer's 20 seconds,
// the close), so that only a copy stuck past them is killed.
#define QUESTION_MAXMS 90000
#define ITEM_SIZE 128

static HTASK asking;
static char askedPort[PORTNAME_SIZE];

PRINTERHOLDS *KeptHolds(void) {
  if (!AppState.printerHolds) AppState.printerHolds = LocalAlloc(LPTR, sizeof(PRINTERHOLDS));
  return (PRINTERHOLDS *)AppState.printerHolds;
}

void EndHoldsQuestion(void) {
  if (asking) EndChildTask(asking);
  asking = 0;
}

void AskHoldsInBackground(HWND hwnd) {
  EndHoldsQuestion();
  if (AppState.jobRunning || AppState.closeRequested || GetCommBackChannel(portName) != 1) return;
  // The copy is told the checked item ("NAME on PORT:"), which names the
  // device and its port as the menu has them.
  char item[ITEM_SIZE];
  HMENU printers = GetSubMenu(GetMenu(hwnd), MENUPOS_PRINTERS);
  if (!AppState.printerCmd ||
      GetMenuString(printers, AppState.printerCmd, item, sizeof item, MF_BYCOMMAND) <= 0)
    return;
  char program[PATH_MAX];
  if (GetModuleFileName(AppState.hInstance, program, sizeof program) <= 0) return;
  std::string profile = platform::ProfilePath();
  LPCSTR args[10];
  int count = 0;
  args[count++] = program;
  if (!profile.empty()) {
    args[count++] = "--profile";
    args[count++] = profile.c_str();
  }
  for (LPCSTR arg : {"--printer-fonts", "--printer", (LPCSTR)item, "--report", "answer"})
    args[count++] = arg;
  args[count] = NULL;
  asking = ExecChildTask(hwnd, WM_HOLDSANSWER, program, args, QUESTION_MAXMS);
  lstrcpy(askedPort, portName);
}

// The output is the question's tag on a line and the printer's messages.
static int ParseTaskAnswer(LPSTR output, PRINTERHOLDS *holds) {
  LPSTR messages = strchr(output, '\n');
  if (!messages || messages - output >= PRINTERTAG_SIZE) return -1;
  *messages++ = '\0';
  lstrcpy(holds->port, askedPort);
  return ParsePrinterAnswer(messages, output, holds);
}

LRESULT TakeHoldsAnswer(HWND hwnd, WPARAM task, LPARAM exitCode) {
  if (!asking || (HTASK)task != asking) return 0;
  asking = 0;
  HLOCAL output = LocalAlloc(LPTR, PRINTERTAG_SIZE + PRINTERANSWER_SIZE);
  HLOCAL answer = LocalAlloc(LPTR, sizeof(PRINTERHOLDS));
  PRINTERHOLDS *kept = KeptHolds();
  BOOL read =
      output && answer && kept && exitCode == 0 &&
      GetChildTaskOutput((HTASK)task, (LPSTR)output, PRINTERTAG_SIZE + PRINTERANSWER_SIZE) > 0;
  EndChildTask((HTASK)task);
  if (read && ParseTaskAnswer((LPSTR)output, (PRINTERHOLDS *)answer) > 0) {
    memcpy(kept, answer, sizeof(PRINTERHOLDS));
    MarkHeldFonts(hwnd);
    // The status line is left alone while it tells how the last job went.
    char status[TEXTA_SIZE];
    GetDlgItemText(hwnd, IDC_STATUS, status, sizeof status);
    if (lstrcmp(status, RunModeStatusText()) == 0 || lstrcmp(status, "on the printer") == 0)
      ShowCaretHolding(hwnd);
  }
  if (output) LocalFree(output);
  if (answer) LocalFree(answer);
  return 0;
}
