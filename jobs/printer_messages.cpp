// What the printer said during a job, shown when it reported an error.
#include "printer_messages.h"

#include "base/boxes.h"
#include "base/state.h"
#include "platform/comm.h"
#include "platform/kernel.h"

// The driver gives at most 4 KB of messages, one a line; the box shows the
// newest BOX_LINES of them, so that a printer that says a lot cannot make it
// taller than the screen. The caption holds a printer item's text.
#define MESSAGES_SIZE 4097
#define BOX_LINES 12
#define PRINTERNAME_SIZE 64

// 1 when a message of the lines (each "%%[ ... ]%%") begins with "Error:"
// or "PrinterError:".
static int HoldsError(LPCSTR messages) {
  static const char *const ERRORS[] = {"Error:", "PrinterError:"};
  for (LPCSTR line = messages; *line;) {
    LPCSTR text = line;
    if (text[0] == '%' && text[1] == '%' && text[2] == '[') text += 3;
    while (*text == ' ') ++text;
    for (LPCSTR error : ERRORS) {
      int i = 0;
      while (error[i] && text[i] == error[i]) ++i;
      if (!error[i]) return 1;
    }
    while (*line && *line != '\n') ++line;
    if (*line) ++line;
  }
  return -1;
}

// The start of the newest BOX_LINES lines of messages, which end at end.
static LPCSTR NewestLines(LPCSTR messages, LPCSTR end) {
  int lines = 1;
  for (LPCSTR c = end; c > messages; --c) {
    if (c[-1] == '\n' && ++lines > BOX_LINES) return c;
  }
  return messages;
}

void ReportPrinterMessages(HWND hwnd) {
  HLOCAL block = LocalAlloc(LPTR, MESSAGES_SIZE + PRINTERNAME_SIZE);
  if (!block) return;
  LPSTR messages = (LPSTR)block;
  LPSTR printer = messages + MESSAGES_SIZE;
  int length = GetCommMessages(portName, messages, MESSAGES_SIZE);
  // The last message ends its line; the box ends with the message.
  if (length > 0 && messages[length - 1] == '\n') messages[--length] = '\0';
  if (length > 0 && HoldsError(messages) > 0) {
    // The port's name stands in when no printer item is checked.
    if (GetMenuString(GetMenu(hwnd), AppState.printerCmd, printer, PRINTERNAME_SIZE,
                      MF_BYCOMMAND) <= 0) {
      lstrcpy(printer, portName);
    }
    ShowMessage(hwnd, NewestLines(messages, messages + length), printer);
  }
  LocalFree(block);
}
