// What --send says once its printers' processes have ended: the printers
// whose process died, and every printer that did not get every file.
#pragma once

#include "app/program.h"

// Tells on stderr that the process serving printer did not end by itself,
// with the files it may not have sent: those from confirmed on (the files
// it said it had dealt with come first).
void TellStoppedPrinter(const char *printer, int signal, int confirmed,
                        const PROGRAMOPTIONS *options);
// The last line when any printer did not get every file:
// "pagelark: not every file was sent to: P1, P3". served[i] is 0 for such a
// printer.
void TellPrintersNotServed(const char *const *printers, const int *served, int count);
