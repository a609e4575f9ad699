// What a printer holds: its fonts in memory and on its disk, its name and
// its free memory, as it last answered the query job.
#pragma once

#include "jobs/jobs.h"
#include "platform/user.h"

#define HOLDS_NAMESIZE 128  // a PostScript name of up to 127 characters
#define HOLDS_MAXFONTS 2048
#define HOLDS_PRODUCTSIZE 64
#define HOLDS_VERSIONSIZE 32

#define HELD_MEMORY 0
#define HELD_DISK 1

struct HELDFONT {
  char name[HOLDS_NAMESIZE];
  BYTE where;  // HELD_MEMORY or HELD_DISK
};

struct PRINTERHOLDS {
  BOOL answered;  // a whole answer was read
  char port[8];   // the port that answered
  char product[HOLDS_PRODUCTSIZE];
  char version[HOLDS_VERSIONSIZE];
  char revision[HOLDS_VERSIONSIZE];
  BOOL knowsMemory;  // the vm figures were read
  DWORD vmUsed;
  DWORD vmMax;
  int fontCount;  // sorted: memory first, then disk, each by name
  HELDFONT fonts[HOLDS_MAXFONTS];
};

// Reads the printer's messages, one a line as GetCommMessages gives them,
// into holds: the last answer whose begin and end carry tag (the question's
// own). What is not a
// well-formed answer line is dropped: a font must be a PostScript name, the
// product and version printable text, the memory two decimal figures. 1
// when the answer was whole (its "end" came and counted every font line),
// -1 when there was none or it was cut; holds keeps what was read.
int ParsePrinterAnswer(LPCSTR messages, LPCSTR tag, PRINTERHOLDS *holds);
// The index in holds of the font name, where it is held, or -1.
int FindHeldFont(const PRINTERHOLDS *holds, LPCSTR name);
// The printer's free memory in bytes as last read, or 0 when not known.
DWORD FreePrinterMemory(const PRINTERHOLDS *holds);

// Asks the printer on port what it holds, as a job of its own: the query
// text, then its answer read back over the link, bounded in time. With a
// window (hwnd), the window is locked for the job and a failure is shown in
// a box; without one (hwnd 0) it goes to note. A port whose target sends
// nothing back (a file, a print server's queue) is not opened. 1 with
// holds filled when the printer answered, else -1.
int AskPrinter(HWND hwnd, LPCSTR port, JOBNOTEPROC note, PRINTERHOLDS *holds);
