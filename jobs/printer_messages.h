// What the printer said during a job, shown when it reported an error.
#pragma once

#include "jobs/jobs.h"
#include "platform/user.h"

// Reads the messages the printer on portName sent during the job that just
// closed the port (its close included) and, when one of them is an "Error:"
// or a "PrinterError:", shows them (the newest dozen) in one box whose
// caption is the checked printer's item text. A job calls this just after
// CloseComm, so that the printer's last answers are in.
void ReportPrinterMessages(HWND hwnd);
// The same for a job without a window on port: when the printer reported
// an error, each of its messages goes to note. 1 when it did, else -1.
int NotePrinterErrors(LPCSTR port, JOBNOTEPROC note);
// Copies the newest message of the printer on portName into buffer, cut to
// size - 1 characters; its length, 0 when the printer said nothing.
int GetLastPrinterMessage(LPSTR buffer, int size);
