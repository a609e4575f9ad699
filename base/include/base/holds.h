// What a printer holds: its fonts in memory and on its disk, its name and
// its free memory, as it last answered the query job.
#pragma once

#include "base/state.h"
#include "platform/kernel.h"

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
  BOOL answered;             // a whole answer was read
  char port[PORTNAME_SIZE];  // the port that was asked
  char product[HOLDS_PRODUCTSIZE];
  char version[HOLDS_VERSIONSIZE];
  char revision[HOLDS_VERSIONSIZE];
  BOOL knowsMemory;  // the vm figures were read
  DWORD vmUsed;
  DWORD vmMax;
  int fontCount;  // sorted: memory first, then disk, each by name
  HELDFONT fonts[HOLDS_MAXFONTS];
};

// The index in holds (its fonts sorted) of the font name, in memory or
// else on the disk; -1 when the printer does not hold it.
int FindHeldFont(const PRINTERHOLDS *holds, LPCSTR name);
// The printer's free memory in bytes as last read, or 0 when not known.
DWORD FreePrinterMemory(const PRINTERHOLDS *holds);

// The mark before a font list entry whose font the checked printer holds
// (a bullet in the program's character set, and a blank).
#define HELD_MARK "\x95 "
// The font name of a font list entry: what follows HELD_MARK when the
// entry is marked, else the entry itself.
LPCSTR HeldFontName(LPCSTR entry);
