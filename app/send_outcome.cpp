// What --send says once its printers' processes have ended.
#include "send_outcome.h"

#include <stdio.h>
#include <string.h>

// Each message is built on stderr piece by piece, with printer and file names going through
// PrintClean and the line end written last.
void TellStoppedPrinter(const char *printer, int signal, int confirmed,
                        const PROGRAMOPTIONS *options) {
  fputs("pagelark: ", stderr);
  PrintClean(printer);
  fprintf(stderr, ": stopped unexpectedly (signal %d)", signal);
  if (confirmed < options->fileCount) {
    fputs("; not sent:", stderr);
    // A negative confirmed lists every file; 1 of 3 lists files[1] and files[2].
    for (int j = confirmed < 0 ? 0 : confirmed; j < options->fileCount; ++j) {
      fputs(" ", stderr);
      PrintClean(options->files[j]);
    }
  }
  fputs("\n", stderr);
}

void TellPrintersNotServed(const char *const *printers, const int *served, int count) {
  const char *separator = "pagelark: not every file was sent to: ";
  for (int i = 0; i < count; ++i) {
    if (served[i]) continue;
    fputs(separator, stderr);
    PrintClean(printers[i]);
    separator = ", ";
  }
  // The separator becomes ", " only after a name is printed, so when every served[i] is nonzero
  // nothing is written, not even a line end.
  if (strcmp(separator, ", ") == 0) fputs("\n", stderr);
}
