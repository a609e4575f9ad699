// Looking up what a printer holds.
#include "base/holds.h"

#include <string.h>

// The index of name held at where, by a binary search of the sorted fonts;
// -1 when it is not there.
static int FindHeldAt(const PRINTERHOLDS *holds, LPCSTR name, BYTE where) {
  int low = 0, high = holds->fontCount;
  while (low < high) {
    int middle = low + (high - low) / 2;
    const HELDFONT &font = holds->fonts[middle];
    int order = font.where != where ? font.where - where : strcmp(font.name, name);
    if (order == 0) return middle;
    if (order < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return -1;
}

int FindHeldFont(const PRINTERHOLDS *holds, LPCSTR name) {
  int found = FindHeldAt(holds, name, HELD_MEMORY);
  return found >= 0 ? found : FindHeldAt(holds, name, HELD_DISK);
}

DWORD FreePrinterMemory(const PRINTERHOLDS *holds) {
  return holds->knowsMemory ? holds->vmMax - holds->vmUsed : 0;
}

LPCSTR HeldFontName(LPCSTR entry) {
  size_t length = sizeof HELD_MARK - 1;
  return strncmp(entry, HELD_MARK, length) == 0 ? entry + length : entry;
}
