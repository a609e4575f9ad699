// The Type 1 listing: every matching file of the current directory, shown
// by its font name, with its 8.3 name kept in fontNameTable.
#include "base/ids.h"
#include "base/state.h"
#include "browser/browser.h"
#include "platform/kernel.h"

namespace {

// Entries the table starts with; it doubles whenever it is full.
const DWORD kFirstEntries = 64;

void ShowCursor(LPCSTR which) {
  SetCursor(LoadCursor(0, which));
}

// Searches the directory once, copying each match's 8.3 name into a table
// that grows as the names come and is then cut to its exact size. Returns
// the number of names, or 0 with *table NULL when nothing matches or the
// memory cannot be had.
DWORD CollectNames(LPSTR spec, HLOCAL *table) {
  *table = NULL;
  find_t found;
  if (_dos_findfirst(spec, _A_NORMAL, &found) != 0) return 0;
  DWORD capacity = kFirstEntries;
  HLOCAL block = LocalAlloc(LPTR, capacity * FONTNAME_ENTRY);
  if (block == NULL) return 0;
  DWORD count = 0;
  do {
    if (count == capacity) {
      HLOCAL grown = LocalReAlloc(block, 2 * capacity * FONTNAME_ENTRY, LMEM_ZEROINIT);
      if (grown == NULL) {
        LocalFree(block);
        return 0;
      }
      block = grown;
      capacity *= 2;
    }
    lstrcpy((LPSTR)block + count * FONTNAME_ENTRY, found.name);
    count++;
  } while (_dos_findnext(&found) == 0);
  HLOCAL exact = LocalReAlloc(block, count * FONTNAME_ENTRY, LMEM_ZEROINIT);
  *table = exact != NULL ? exact : block;
  return count;
}

// Adds one entry per name of the table: the font name read from the file,
// then after a tab the file's name on disk, which the status line shows
// beside it (two files of one font are told apart by it).
void AddEntries(HWND hwnd, int listId, LPSTR table, DWORD count) {
  char name[FONTNAME_SIZE];
  char onDisk[DISKNAME_SIZE];
  char text[ENTRYTEXT_SIZE];
  for (DWORD j = 0; j < count; j++) {
    LPSTR entry = table + j * FONTNAME_ENTRY;
    if (GetLongPathName(entry, onDisk, sizeof(onDisk)) == 0) lstrcpy(onDisk, entry);
    // A file that cannot be read, or that names no font, is shown by its
    // file name.
    int n = 0;
    for (; onDisk[n] && n < FONTNAME_SIZE - 1; ++n) name[n] = onDisk[n];
    name[n] = '\0';
    ReadFontName(entry, name);
    wsprintf(text, "%s\t%s", (LPCSTR)name, (LPCSTR)onDisk);
    LRESULT index = SendDlgItemMessage(hwnd, listId, LB_ADDSTRING, 0, (LPARAM)text);
    if (index >= 0) SendDlgItemMessage(hwnd, listId, LB_SETITEMDATA, (WPARAM)index, (LPARAM)entry);
  }
}

}  // namespace

// A table that cannot be had leaves the list empty.
void ListTypeOneFonts(HWND hwnd, LPSTR spec, int listId) {
  SendDlgItemMessage(hwnd, listId, LB_RESETCONTENT, 0, 0);
  SetDlgItemText(hwnd, IDC_COUNT, "0");
  if (AppState.fontNameTable != NULL) {
    LocalFree(AppState.fontNameTable);
    AppState.fontNameTable = NULL;
  }
  ShowCursor(IDC_WAIT);

  DWORD count = CollectNames(spec, &AppState.fontNameTable);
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
