// pagelark --send: what a run shows on standard error. On a terminal each
// printer being served has a bar of the bytes of all its files, as wide as
// the terminal, with the file being sent and its per cent; notes print
// above the bars. Otherwise each event is a line "PRINTER<TAB>EVENT<TAB>TEXT"
// whose fields hold no tab.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "base/clean_text.h"
#include "send.h"

namespace {

SENDPRINTER *viewPrinters;
int viewCount;
const SENDFILES *viewFiles;
bool onTerminal;
int barsShown;  // bar lines below the notes, the cursor under the last

// Text from outside as it may reach the terminal: control characters shown
// as '?', the lines of a text joined by ": ".
std::string Clean(const char *text) {
  std::string clean, part;
  for (const char *c = text;; ++c) {
    if (*c && *c != SENDFIELD_LINES && *c != '\n') {
      part += *c;
      continue;
    }
    clean += CleanText(part.c_str());
    part.clear();
    if (!*c) return clean;
    clean += ": ";
  }
}

// Cuts text to width characters (bytes: the texts are single-byte or
// shown as they come), ending with '~' when cut.
std::string Fit(const std::string &text, int width) {
  if (width <= 0) return "";
  if ((int)text.size() <= width) return text + std::string(width - text.size(), ' ');
  return text.substr(0, width - 1) + "~";
}

void TerminalSize(int *cols, int *rows) {
  struct winsize size = {};
  *cols = 80;
  *rows = 24;
  if (ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    *cols = size.ws_col;
    *rows = size.ws_row;
  }
}

// Bytes of the printer's files dealt with, of all of them.
long long BytesDone(const SENDPRINTER &printer) {
  long long done = 0;
  for (int i = 0; i < printer.fileIndex && i < viewFiles->count; ++i) done += viewFiles->sizes[i];
  if (printer.fileIndex >= 0 && printer.fileIndex < viewFiles->count)
    done += std::min(printer.fileDone, viewFiles->sizes[printer.fileIndex]);
  return done;
}

bool HasBar(const SENDPRINTER &printer) {
  return printer.state == SEND_RUNNING || printer.state == SEND_WAITING;
}

// The bar lines of every printer being served or waiting, as many as the
// terminal has rows for.
std::string Bars(int *lines) {
  int cols, rows;
  TerminalSize(&cols, &rows);
  int labelWidth = 0;
  for (int i = 0; i < viewCount; ++i)
    labelWidth = std::max(labelWidth, (int)strlen(viewPrinters[i].label));
  const char kWaiting[] = "waiting";
  int fileWidth = (int)strlen(kWaiting);
  for (int i = 0; i < viewFiles->count; ++i)
    fileWidth = std::max(fileWidth, (int)strlen(viewFiles->names[i]));
  int width = cols - 1;
  labelWidth = std::min(labelWidth, width / 3);
  fileWidth = std::min(fileWidth, width / 4);
  // label, " [", bar, "] ", "100%", " ", file
  int barWidth = std::max(0, width - labelWidth - fileWidth - 9);
  std::string text;
  *lines = 0;
  for (int i = 0; i < viewCount && *lines < rows - 1; ++i) {
    const SENDPRINTER &printer = viewPrinters[i];
    if (!HasBar(printer)) continue;
    long long total = viewFiles->totalBytes;
    long long done = BytesDone(printer);
    int perCent = total > 0 ? (int)(done * 100 / total) : 0;
    int filled = total > 0 ? (int)(done * barWidth / total) : 0;
    std::string file = printer.state == SEND_WAITING ? kWaiting
                       : printer.fileIndex >= 0 && printer.fileIndex < viewFiles->count
                           ? Clean(viewFiles->names[printer.fileIndex])
                           : "";
    char cent[8];
    snprintf(cent, sizeof cent, "%3d%%", perCent);
    text += Fit(Clean(printer.label), labelWidth) + " [" + std::string(filled, '#') +
            std::string(barWidth - filled, '.') + "] " + cent + " " + Fit(file, fileWidth) + "\n";
    ++*lines;
  }
  return text;
}

void Emit(const std::string &text) {
  fflush(stderr);
  for (size_t at = 0; at < text.size();) {
    ssize_t n = write(2, text.data() + at, text.size() - at);
    if (n <= 0) return;
    at += (size_t)n;
  }
}

// On a terminal: the note (if any) where the bars stood, then the bars
// anew below it, in one write.
void Redraw(const std::string &note) {
  std::string text;
  if (barsShown > 0) text += "\x1b[" + std::to_string(barsShown) + "A";
  text += "\r\x1b[J";
  if (!note.empty()) text += note + "\n";
  text += Bars(&barsShown);
  Emit(text);
}

// A line of the printer: above the bars on a terminal, else
// "PRINTER<TAB>EVENT<TAB>TEXT".
void Say(const SENDPRINTER &printer, const char *event, const std::string &text) {
  // "NAME on LPT1: text": a label that ends with its port's colon needs
  // no other.
  std::string label = Clean(printer.label);
  if (onTerminal)
    Redraw(label + (label.back() == ':' ? " " : ": ") + text);
  else
    Emit(label + "\t" + event + "\t" + text + "\n");
}

int FilesNotSent(const SENDPRINTER &printer) {
  return viewFiles->count - printer.filesSent;
}

std::string NotSentText(int count) {
  return std::to_string(count) + (count == 1 ? " file" : " files") + " not sent";
}

// What a printer whose process stopped had sent: "; N of M files sent",
// and the files not sent.
std::string StoppedCount(const SENDPRINTER &printer) {
  if (viewFiles->dryRun) return "";
  std::string text = "; " + std::to_string(printer.filesSent) + " of " +
                     std::to_string(viewFiles->count) + " files sent";
  const char *before = "; not sent: ";
  for (int k = 0; k < viewFiles->count; ++k) {
    if (printer.outcome[k] == SENDFILE_SENT) continue;
    text += before + Clean(viewFiles->names[k]);
    before = ", ";
  }
  return text;
}

}  // namespace

void StartSendView(SENDPRINTER *printers, int count, const SENDFILES *files) {
  viewPrinters = printers;
  viewCount = count;
  viewFiles = files;
  onTerminal = isatty(2);
  barsShown = 0;
  if (onTerminal) Redraw("");
}

void ShowSendEvent(int index, char **fields, int fieldCount) {
  SENDPRINTER &printer = viewPrinters[index];
  const char *text = fieldCount > 1 ? fields[1] : "";
  int file = atoi(text);
  switch (fields[0][0]) {
    case 'F':
      printer.fileIndex = file;
      printer.fileDone = 0;
      if (onTerminal)
        Redraw("");
      else if (file >= 0 && file < viewFiles->count)
        Say(printer, "file",
            std::to_string(file + 1) + " of " + std::to_string(viewFiles->count) + ": " +
                Clean(viewFiles->names[file]));
      return;
    case 'P':
      printer.fileDone = atoll(text);
      if (onTerminal) Redraw("");
      return;
    case 'N':
      Say(printer, "note", Clean(text));
      return;
    case 'R':
      printer.filesEnded++;
      if (file >= 0 && file < viewFiles->count) printer.outcome[file] = SENDFILE_FAILED;
      if (fieldCount > 4 && fields[4][0] == '\0') {
        printer.filesSent++;
        if (file >= 0 && file < viewFiles->count) printer.outcome[file] = SENDFILE_SENT;
        if (!onTerminal && file >= 0 && file < viewFiles->count)
          Say(printer, "sent", Clean(viewFiles->names[file]));
      }
      if (onTerminal) Redraw("");
      return;
    case 'U':
      printer.unreached = TRUE;
      Say(printer, "unreachable",
          Clean(text) + (viewFiles->dryRun ? "" : "; " + NotSentText(FilesNotSent(printer))));
      return;
    case 'T':
      Say(printer, "retry",
          Clean(fieldCount > 2 ? fields[2] : "") + "; trying again in " +
              std::to_string(file / 1000) + " s");
      return;
    case 'W':
      Say(printer, "waiting", "waits for " + Clean(text) + ", which uses the same target");
      return;
    case 'I':
      Say(printer, "interrupted", NotSentText(FilesNotSent(printer)));
      return;
    case 'S':
      Say(printer, "stopped", "stopped unexpectedly: " + Clean(text) + StoppedCount(printer));
      return;
    case 'E':
      if (viewFiles->dryRun && printer.exitCode == 0 && !printer.unreached) {
        char target[SENDTARGET_SIZE];
        CopyTargetWithoutPassword(printer.target, target, sizeof target);
        Say(printer, "reached", Clean(target));
      } else if (onTerminal) {
        Redraw("");
      }
      return;
  }
}

void EndSendView(void) {
  if (onTerminal && barsShown > 0) {
    // The bars of printers that have all ended are gone already; whatever
    // stands is cleared.
    Redraw("");
  }
}
