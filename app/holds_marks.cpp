// The marks in the font list: an entry whose font the checked printer
// holds, as its last answer said, begins with HELD_MARK, and the status
// line says "on the printer" while the caret stands on it.
#include "app/app.h"
#include "base/boxes.h"
#include "base/holds.h"
#include "base/ids.h"
#include "base/state.h"

#define ENTRY_SIZE FILENAME_SIZE

static const int MARK_LENGTH = sizeof HELD_MARK - 1;

// The last answer when it is the checked printer's, else NULL.
static const PRINTERHOLDS *CheckedHolds(void) {
  const PRINTERHOLDS *holds = (const PRINTERHOLDS *)AppState.printerHolds;
  if (!holds || !holds->answered || lstrcmp(holds->port, portName) != 0) return NULL;
  return holds;
}

// Gives entry index the text, keeping its item data and selection; the
// entry keeps its place (LB_INSERTSTRING does not sort).
static void ReplaceEntry(HWND list, int index, LPCSTR text) {
  LRESULT data = SendMessage(list, LB_GETITEMDATA, index, 0);
  LRESULT selected = SendMessage(list, LB_GETSEL, index, 0);
  SendMessage(list, LB_DELETESTRING, index, 0);
  SendMessage(list, LB_INSERTSTRING, index, (LPARAM)text);
  SendMessage(list, LB_SETITEMDATA, index, data);
  if (selected > 0) SendMessage(list, LB_SETSEL, TRUE, index);
}

// Whether entry index, of the given text, should carry the mark and does
// not, or carries it and should not.
static BOOL MarkChanges(const PRINTERHOLDS *holds, LPCSTR entry) {
  LPCSTR name = HeldFontName(entry);
  BOOL held = holds && FindHeldFont(holds, name) >= 0;
  return held != (name != entry);
}

void MarkHeldFonts(HWND hwnd) {
  if (AppState.fileMode != IDM_TYPE1) return;
  const PRINTERHOLDS *holds = CheckedHolds();
  HWND list = GetDlgItem(hwnd, IDC_FONTLIST);
  int count = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
  int caret = (int)SendMessage(list, LB_GETCARETINDEX, 0, 0);
  int top = (int)SendMessage(list, LB_GETTOPINDEX, 0, 0);
  BOOL changed = FALSE;
  char entry[ENTRY_SIZE];
  char marked[ENTRY_SIZE + MARK_LENGTH];
  for (int i = 0; i < count; ++i) {
    // A marked entry must still fit where the download reads entries.
    if (SendMessage(list, LB_GETTEXTLEN, i, 0) + MARK_LENGTH >= FILENAME_SIZE) continue;
    SendMessage(list, LB_GETTEXT, i, (LPARAM)entry);
    if (!MarkChanges(holds, entry)) continue;
    if (!changed) SendMessage(list, WM_SETREDRAW, FALSE, 0);
    changed = TRUE;
    LPCSTR name = HeldFontName(entry);
    wsprintf(marked, "%s%s", name == entry ? (LPCSTR)HELD_MARK : "", name);
    ReplaceEntry(list, i, marked);
  }
  if (!changed) return;
  if (caret >= 0) SendMessage(list, LB_SETCARETINDEX, caret, 0);
  SendMessage(list, LB_SETTOPINDEX, top, 0);
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, NULL, TRUE);
}

void ShowCaretHolding(HWND hwnd) {
  if (AppState.jobRunning || !CheckedHolds()) return;
  HWND list = GetDlgItem(hwnd, IDC_FONTLIST);
  int caret = (int)SendMessage(list, LB_GETCARETINDEX, 0, 0);
  char entry[ENTRY_SIZE];
  BOOL held = caret >= 0 && SendMessage(list, LB_GETTEXTLEN, caret, 0) < ENTRY_SIZE &&
              SendMessage(list, LB_GETTEXT, caret, (LPARAM)entry) > 0 &&
              HeldFontName(entry) != entry;
  SetDlgItemText(hwnd, IDC_STATUS, held ? "on the printer" : RunModeStatusText());
}
