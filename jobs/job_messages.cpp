// What the printer said during a job: shown when it reported an error, and
// its errors picked out as the reasons of the files it refused.
#include "job_messages.h"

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

// TRUE when the message that begins at line ("%%[ ... ]%%") begins with
// "Error:" or "PrinterError:".
static BOOL IsErrorMessage(LPCSTR line) {
  static const char *const ERRORS[] = {"Error:", "PrinterError:"};
  LPCSTR text = line;
  if (text[0] == '%' && text[1] == '%' && text[2] == '[') text += 3;
  while (*text == ' ') ++text;
  for (LPCSTR error : ERRORS) {
    int i = 0;
    while (error[i] && text[i] == error[i]) ++i;
    if (!error[i]) return TRUE;
  }
  return FALSE;
}

// The start of the line after the one that begins at line.
static LPCSTR NextLine(LPCSTR line) {
  while (*line && *line != '\n') ++line;
  return *line ? line + 1 : line;
}

int HoldsPrinterError(LPCSTR messages) {
  for (LPCSTR line = messages; *line; line = NextLine(line))
    if (IsErrorMessage(line)) return 1;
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

void ReportPrinterMessages(HWND hwnd, LPCSTR port) {
  HLOCAL block = LocalAlloc(LPTR, MESSAGES_SIZE + PRINTERNAME_SIZE);
  if (!block) return;
  LPSTR messages = (LPSTR)block;
  LPSTR printer = messages + MESSAGES_SIZE;
  int length = ReadPrinterMessages(port, messages);
  if (length > 0 && HoldsPrinterError(messages) > 0) {
    // The port's name stands in when no printer item is checked.
    if (GetMenuString(GetMenu(hwnd), AppState.printerCmd, printer, PRINTERNAME_SIZE,
                      MF_BYCOMMAND) <= 0) {
      lstrcpy(printer, port);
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

int GetLastPrinterMessage(LPCSTR port, LPSTR buffer, int size) {
  buffer[0] = '\0';
  HLOCAL block = LocalAlloc(LPTR, MESSAGES_SIZE);
  if (!block) return 0;
  LPSTR messages = (LPSTR)block;
  int length = ReadPrinterMessages(port, messages);
  LPCSTR newest = messages;
  for (LPCSTR c = messages; c < messages + length; ++c)
    if (*c == '\n') newest = c + 1;
  int copied = 0;
  for (; newest[copied] && copied < size - 1; ++copied) buffer[copied] = newest[copied];
  buffer[copied] = '\0';
  LocalFree(block);
  return copied;
}

int NextPrinterError(LPCSTR port, int *seen, LPSTR buffer, int size) {
  buffer[0] = '\0';
  int count = GetCommMessageCount(port);
  if (count <= *seen) return 0;
  HLOCAL block = LocalAlloc(LPTR, MESSAGES_SIZE);
  if (!block) return 0;
  LPSTR messages = (LPSTR)block;
  ReadPrinterMessages(port, messages);
  // The text keeps the newest messages: the ones not yet looked at are its
  // last count - *seen lines, or all of it when fewer are kept.
  int kept = 0;
  for (LPCSTR line = messages; *line; line = NextLine(line)) ++kept;
  int number = count - kept;  // the message that the text begins with
  int copied = 0;
  for (LPCSTR line = messages; *line; line = NextLine(line), ++number) {
    if (number < *seen || !IsErrorMessage(line)) continue;
    for (; line[copied] && line[copied] != '\n' && copied < size - 1; ++copied)
      buffer[copied] = line[copied];
    buffer[copied] = '\0';
    *seen = number + 1;
    break;
  }
  if (copied == 0) *seen = count;
  LocalFree(block);
  return copied;
}
