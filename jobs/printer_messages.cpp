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

int HoldsPrinterError(LPCSTR messages) {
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

// Reads the messages of port into messages (MESSAGES_SIZE bytes), without
// the line end after the last one; their length.
static int ReadPrinterMessages(LPCSTR port, LPSTR messages) {
  int length = GetCommMessages(port, messages, MESSAGES_SIZE);
  if (length <= 0) return 0;
  if (messages[length - 1] == '\n') messages[--length] = '\0';
  return length;
}

void ReportPrinterMessages(HWND hwnd) {
  HLOCAL block = LocalAlloc(LPTR, MESSAGES_SIZE + PRINTERNAME_SIZE);
  if (!block) return;
  LPSTR messages = (LPSTR)block;
  LPSTR printer = messages + MESSAGES_SIZE;
  int length = ReadPrinterMessages(portName, messages);
  if (length > 0 && HoldsPrinterError(messages) > 0) {
    // The port's name stands in when no printer item is checked.
    if (GetMenuString(GetMenu(hwnd), AppState.printerCmd, printer, PRINTERNAME_SIZE,
                      MF_BYCOMMAND) <= 0) {
      lstrcpy(printer, portName);
    }
    ShowMessage(hwnd, NewestLines(messages, messages + length), printer);
  }
  LocalFree(block);
}

int NotePrinterErrors(LPCSTR port, JOBNOTEPROC note) {
  HLOCAL block = LocalAlloc(LPTR, MESSAGES_SIZE);
  if (!block) return -1;
  LPSTR messages = (LPSTR)block;
  int reported =
      ReadPrinterMessages(port, messages) > 0 && HoldsPrinterError(messages) > 0 ? 1 : -1;
  for (LPSTR line = messages; reported > 0 && *line;) {
    LPSTR end = line;
    while (*end && *end != '\n') ++end;
    BOOL last = *end == '\0';
    *end = '\0';
    note(line);
    line = last ? end : end + 1;
  }
  LocalFree(block);
  return reported;
}

int GetLastPrinterMessage(LPSTR buffer, int size) {
  buffer[0] = '\0';
  HLOCAL block = LocalAlloc(LPTR, MESSAGES_SIZE);
  if (!block) return 0;
  LPSTR messages = (LPSTR)block;
  int length = ReadPrinterMessages(portName, messages);
  LPCSTR newest = messages;
  for (LPCSTR c = messages; c < messages + length; ++c)
    if (*c == '\n') newest = c + 1;
  int copied = 0;
  for (; newest[copied] && copied < size - 1; ++copied) buffer[copied] = newest[copied];
  buffer[copied] = '\0';
  LocalFree(block);
  return copied;
}
