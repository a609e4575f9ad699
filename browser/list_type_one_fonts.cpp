// The Type 1 listing: every matching file of the current directory, shown
// by its font name, with its 8.3 name kept in fontNameTable.
#include "base/ids.h"
#include "base/state.h"
#include "browser/browser.h"
#include "platform/kernel.h"

namespace {

// The largest block a local allocation can ask for: its size is 16-bit.
const DWORD kLargestLocalBlock = 0xFFFF;

void ShowCursor(LPCSTR which) {
  SetCursor(LoadCursor(0, which));
}

// The table for count names, or NULL when it cannot be had. A directory of
// more files than one block holds (5041) asks for a size the allocation
// cannot carry; that request fails instead of being cut to 16 bits.
HLOCAL AllocateNameTable(DWORD count) {
  DWORD bytes = count * FONTNAME_ENTRY;
  if (count == 0 || bytes > kLargestLocalBlock) return NULL;
  return LocalAlloc(LPTR, (UINT)bytes);
}

DWORD CountMatches(LPSTR spec) {
  find_t found;
  if (_dos_findfirst(spec, _A_NORMAL, &found) != 0) return 0;
  DWORD count = 1;
  while (_dos_findnext(&found) == 0) count++;
  return count;
}

// Adds one entry per file for at most count files of a second search; a
// directory that shrank since the count ends the listing early.
void AddEntries(HWND hwnd, LPSTR spec, int listId, LPSTR table, DWORD count) {
  char name[FONTNAME_SIZE];
  find_t found;
  unsigned more = _dos_findfirst(spec, _A_NORMAL, &found);
  for (DWORD j = 0; j < count && more == 0; j++) {
    LPSTR entry = table + j * FONTNAME_ENTRY;
    lstrcpy(entry, found.name);
    // A file that cannot be read keeps its file name as its text.
    lstrcpy(name, entry);
    ReadFontName(entry, name);
    LRESULT index = SendDlgItemMessage(hwnd, listId, LB_ADDSTRING, 0, (LPARAM)name);
    if (index >= 0) SendDlgItemMessage(hwnd, listId, LB_SETITEMDATA, (WPARAM)index, (LPARAM)entry);
    more = _dos_findnext(&found);
  }
}

}  // namespace

// A table that cannot be had, too large for one block or refused by the
// heap, leaves the list empty.
void ListTypeOneFonts(HWND hwnd, LPSTR spec, int listId) {
  SendDlgItemMessage(hwnd, listId, LB_RESETCONTENT, 0, 0);
  SetDlgItemText(hwnd, IDC_COUNT, "0");
  if (AppState.fontNameTable != NULL) {
    LocalFree(AppState.fontNameTable);
    AppState.fontNameTable = NULL;
  }
  ShowCursor(IDC_WAIT);

  DWORD count = CountMatches(spec);
  AppState.fontNameTable = AllocateNameTable(count);
  if (AppState.fontNameTable != NULL) {
    SendDlgItemMessage(hwnd, listId, WM_SETREDRAW, FALSE, 0);
    AddEntries(hwnd, spec, listId, (LPSTR)AppState.fontNameTable, count);
    SendDlgItemMessage(hwnd, listId, WM_SETREDRAW, TRUE, 0);
    HWND list = GetDlgItem(hwnd, listId);
    InvalidateRect(list, NULL, TRUE);
    UpdateWindow(list);
  }
  ShowCursor(IDC_ARROW);
}
