// The Type 1 listing: every matching file of the current directory, shown
// by its font name, with its 8.3 name kept in fontNameTable. The Type 1
// pattern takes the other font files too, a collection once per face.
#include "base/ids.h"
#include "base/state.h"
#include "browser/browser.h"
#include "platform/kernel.h"
#include "transmit/font_files.h"

namespace {

// Entries the table starts with; it doubles whenever it is full.
const DWORD kFirstEntries = 64;

// The patterns listed beside "*.PFB".
LPCSTR const kOtherFontPatterns[] = {"*.PFA", "*.T1", "*.TTF", "*.OTF", "*.TTC", "*.OTC"};

void ShowCursor(LPCSTR which) {
  SetCursor(LoadCursor(0, which));
}

// A table of entries that grows as they come.
struct NAMETABLE {
  HLOCAL block;
  DWORD count;
  DWORD capacity;
};

LPSTR EntryAt(const NAMETABLE *table, DWORD j) {
  return (LPSTR)table->block + j * FONTNAME_ENTRY;
}

// Adds an entry for the name and face; FALSE when the memory cannot be had
// (the table is then freed).
BOOL AddName(NAMETABLE *table, LPCSTR name, WORD face) {
  if (table->count == table->capacity) {
    DWORD capacity = table->capacity ? 2 * table->capacity : kFirstEntries;
    HLOCAL grown = table->block == NULL
                       ? LocalAlloc(LPTR, capacity * FONTNAME_ENTRY)
                       : LocalReAlloc(table->block, capacity * FONTNAME_ENTRY, LMEM_ZEROINIT);
    if (grown == NULL) {
      if (table->block) LocalFree(table->block);
      *table = NAMETABLE{NULL, 0, 0};
      return FALSE;
    }
    table->block = grown;
    table->capacity = capacity;
  }
  LPSTR entry = EntryAt(table, table->count++);
  lstrcpy(entry, name);
  *(WORD *)(entry + FONTNAME_FACE) = face;
  return TRUE;
}

// Adds every file of the directory search for pattern; FALSE when the
// memory gave out.
BOOL CollectNames(LPCSTR pattern, NAMETABLE *table) {
  find_t found;
  if (_dos_findfirst(pattern, _A_NORMAL, &found) != 0) return TRUE;
  do {
    if (!AddName(table, found.name, 0)) return FALSE;
  } while (_dos_findnext(&found) == 0);
  return TRUE;
}

// Adds the entries for the faces after the first of every collection.
BOOL AddCollectionFaces(NAMETABLE *table) {
  DWORD files = table->count;
  for (DWORD j = 0; j < files; j++) {
    char name[FONTNAME_ENTRY];
    lstrcpy(name, EntryAt(table, j));
    if (FontKindOfName(name) != FONT_COLLECTION) continue;
    FONTFACE info;
    if (ReadFontFace(name, 0, &info) != SEND_OK) continue;
    for (LONG face = 1; face < info.faces && face <= 0xFFFF; face++) {
      if (!AddName(table, name, (WORD)face)) return FALSE;
    }
  }
  return TRUE;
}

// Searches the directory for each pattern and cuts the table to its size.
// Returns the number of entries, or 0 with *table NULL when nothing matches
// or the memory cannot be had.
DWORD CollectEntries(LPSTR spec, HLOCAL *block) {
  NAMETABLE table = {NULL, 0, 0};
  BOOL whole = CollectNames(spec, &table);
  if (whole && lstrcmp(spec, "*.PFB") == 0) {
    for (LPCSTR pattern : kOtherFontPatterns) {
      whole = CollectNames(pattern, &table);
      if (!whole) break;
    }
    if (whole) whole = AddCollectionFaces(&table);
  }
  *block = NULL;
  if (!whole || table.count == 0) {
    if (table.block) LocalFree(table.block);
    return 0;
  }
  HLOCAL exact = LocalReAlloc(table.block, table.count * FONTNAME_ENTRY, LMEM_ZEROINIT);
  *block = exact != NULL ? exact : table.block;
  return table.count;
}

// Adds one entry per name of the table, by the font name read from it.
// Its note names the file as it is on disk, and the kind of font in it:
// the status line shows it beside the name, a list wide enough in a column
// of its own (two files of one font are told apart by it).
void AddEntries(HWND hwnd, int listId, LPSTR table, DWORD count) {
  char name[FONTNAME_SIZE];
  char onDisk[DISKNAME_SIZE];
  char note[DISKNAME_SIZE + 32];
  for (DWORD j = 0; j < count; j++) {
    LPSTR entry = table + j * FONTNAME_ENTRY;
    if (GetLongPathName(entry, onDisk, sizeof(onDisk)) == 0) lstrcpy(onDisk, entry);
    // A file that cannot be read, or that names no font, is shown by its
    // file name.
    int n = 0;
    for (; onDisk[n] && n < FONTNAME_SIZE - 1; ++n) name[n] = onDisk[n];
    name[n] = '\0';
    LONG faces;
    int kind = ReadFontEntry(entry, FontEntryFace(entry), name, &faces);
    LRESULT index = SendDlgItemMessage(hwnd, listId, LB_ADDSTRING, 0, (LPARAM)name);
    if (index < 0) continue;
    SendDlgItemMessage(hwnd, listId, LB_SETITEMDATA, (WPARAM)index, (LPARAM)entry);
    wsprintf(note, "%s %s", (LPCSTR)onDisk, kind ? FontKindName(kind) : "(unreadable)");
    SendDlgItemMessage(hwnd, listId, LB_SETITEMNOTE, (WPARAM)index, (LPARAM)note);
  }
}

}  // namespace

WORD FontEntryFace(LPCSTR entry) {
  return *(const WORD *)(entry + FONTNAME_FACE);
}

// A table that cannot be had leaves the list empty.
void ListTypeOneFonts(HWND hwnd, LPSTR spec, int listId) {
  SendDlgItemMessage(hwnd, listId, LB_RESETCONTENT, 0, 0);
  SetDlgItemText(hwnd, IDC_COUNT, "0");
  if (AppState.fontNameTable != NULL) {
    LocalFree(AppState.fontNameTable);
    AppState.fontNameTable = NULL;
  }
  ShowCursor(IDC_WAIT);

  DWORD count = CollectEntries(spec, &AppState.fontNameTable);
  if (AppState.fontNameTable != NULL) {
    SendDlgItemMessage(hwnd, listId, WM_SETREDRAW, FALSE, 0);
    AddEntries(hwnd, listId, (LPSTR)AppState.fontNameTable, count);
    SendDlgItemMessage(hwnd, listId, WM_SETREDRAW, TRUE, 0);
    HWND list = GetDlgItem(hwnd, listId);
    InvalidateRect(list, NULL, TRUE);
    UpdateWindow(list);
  }
  ShowCursor(IDC_ARROW);
}
