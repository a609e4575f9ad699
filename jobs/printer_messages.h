// What the printer said during a job, shown when it reported an error.
#pragma once

#include "platform/user.h"

// Reads the messages the printer sent on the job's port and, when one of
// them is an "Error:" or a "PrinterError:", shows them (the newest dozen) in
// one box whose caption is the checked printer's item text. The driver drops
// the messages when the port closes, so a job calls this just before
// CloseComm.
void ReportPrinterMessages(HWND hwnd, int16_t port);
