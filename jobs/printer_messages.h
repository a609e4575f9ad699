// What the printer said during a job, shown when it reported an error.
#pragma once

#include "platform/user.h"

// Reads the messages the printer on portName sent during the job that just
// closed the port (its close included) and, when one of them is an "Error:"
// or a "PrinterError:", shows them (the newest dozen) in one box whose
// caption is the checked printer's item text. A job calls this just after
// CloseComm, so that the printer's last answers are in.
void ReportPrinterMessages(HWND hwnd);
