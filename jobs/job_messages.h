// What the printer said during a job: shown when it reported an error, and
// its errors picked out as the reasons of the files it refused.
#pragma once

#include "jobs/jobs.h"
#include "platform/user.h"

// Reads the messages the printer on port sent during the job that just
// closed the port (its close included) and, when one of them is an "Error:"
// or a "PrinterError:", shows them (the newest dozen) in one box whose
// caption is the checked printer's item text. A job calls this just after
// CloseComm, so that the printer's last answers are in.
void ReportPrinterMessages(HWND hwnd, LPCSTR port);
// The same for a job without a window on port: when the printer reported
// an error, each of its messages goes to note. 1 when it did, else -1.
int NotePrinterErrors(LPCSTR port, JOBNOTEPROC note);
// Copies the newest message of the printer on port into buffer, cut to
// size - 1 characters; its length, 0 when the printer said nothing.
int GetLastPrinterMessage(LPCSTR port, LPSTR buffer, int size);
// The first "Error:" or "PrinterError:" message of the printer on port
// after the first *seen messages of the port's opening: copied into buffer
// (cut to size - 1 characters), *seen moved past it, and its length
// returned. 0 once there is none, with *seen moved past every message.
int NextPrinterError(LPCSTR port, int *seen, LPSTR buffer, int size);
