// Asking a printer what it holds, and reading its answer.
#pragma once

#include "base/holds.h"
#include "jobs/jobs.h"
#include "platform/user.h"

// Reads the printer's messages, one a line as GetCommMessages gives them,
// into holds: the last answer whose begin and end carry tag (the question's
// own). What is not a
// well-formed answer line is dropped: a font must be a PostScript name, the
// product and version printable text, the memory two decimal figures. 1
// when the answer was whole (its "end" came and counted every font line),
// -1 when there was none or it was cut; holds keeps what was read.
int ParsePrinterAnswer(LPCSTR messages, LPCSTR tag, PRINTERHOLDS *holds);
// Asks the printer on port what it holds, as a job of its own: the query
// text, then its answer read back over the link, bounded in time. With a
// window (hwnd), the window is disabled for the job and a failure is shown in
// a box; without one (hwnd 0) it goes to note. A port whose target sends
// nothing back (a file, a print server's queue) is not opened. 1 with
// holds filled when the printer answered, else -1.
int AskPrinter(HWND hwnd, LPCSTR port, JOBNOTEPROC note, PRINTERHOLDS *holds);
