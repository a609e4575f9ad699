// Printers > Printer Fonts...: asks the checked printer what it holds and
// shows it in a box: its name and version, its free memory, and its fonts,
// those in memory apart from those on its disk.
#include "app/app.h"
#include "base/boxes.h"
#include "base/ids.h"
#include "base/state.h"
#include "jobs/printer_query.h"

#define LINE_SIZE (HOLDS_PRODUCTSIZE + 2 * HOLDS_VERSIONSIZE + TEXTA_SIZE)

// "PRODUCT, version V[, revision R]"; what the printer did not say is left
// out.
static void ShowProduct(HWND hDlg, const PRINTERHOLDS *holds) {
  char format[TEXTA_SIZE];
  char line[LINE_SIZE];
  LPCSTR product = holds->product[0] ? holds->product : "?";
  LPCSTR version = holds->version[0] ? holds->version : "?";
  UINT id = holds->revision[0] ? IDS_HELDREVISION : IDS_HELDPRODUCT;
  LoadString(AppState.hInstance, id, format, sizeof format);
  wsprintf(line, format, product, version, (LPCSTR)holds->revision);
  SetDlgItemText(hDlg, IDC_HOLDSPRODUCT, line);
}

// The fonts held at where under their heading, each name indented.
static void ListFontsAt(HWND hDlg, const PRINTERHOLDS *holds, BYTE where, UINT headingId) {
  int count = 0;
  for (int i = 0; i < holds->fontCount; ++i) count += holds->fonts[i].where == where;
  char format[TEXTA_SIZE];
  char line[HOLDS_NAMESIZE + 2];
  LoadString(AppState.hInstance, headingId, format, sizeof format);
  wsprintf(line, format, count);
  SendDlgItemMessage(hDlg, IDC_HOLDSFONTS, LB_ADDSTRING, 0, (LPARAM)line);
  for (int i = 0; i < holds->fontCount; ++i) {
    if (holds->fonts[i].where != where) continue;
    wsprintf(line, "  %s", (LPCSTR)holds->fonts[i].name);
    SendDlgItemMessage(hDlg, IDC_HOLDSFONTS, LB_ADDSTRING, 0, (LPARAM)line);
  }
}

static void FillPrinterFontsBox(HWND hDlg, const PRINTERHOLDS *holds) {
  char line[LINE_SIZE];
  LoadString(AppState.hInstance, IDS_PRINTERFONTSTITLE, line, sizeof line);
  SetWindowText(hDlg, line);
  ShowProduct(hDlg, holds);
  char format[TEXTA_SIZE];
  LoadString(AppState.hInstance, IDS_FREEMEMORY, format, sizeof format);
  wsprintf(line, format, (unsigned long)FreePrinterMemory(holds));
  SetDlgItemText(hDlg, IDC_HOLDSMEMORY, holds->knowsMemory ? line : "");
  ListFontsAt(hDlg, holds, HELD_MEMORY, IDS_INMEMORY);
  ListFontsAt(hDlg, holds, HELD_DISK, IDS_ONDISK);
}

BOOL PRINTERFONTSDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG:
      AppState.hBox = hDlg;
      FillPrinterFontsBox(hDlg, (const PRINTERHOLDS *)AppState.printerHolds);
      return TRUE;
    case WM_COMMAND:
      return EndBoxOnOkOrCancel(hDlg, wParam);
  }
  return FALSE;
}

LRESULT ShowPrinterFonts(HWND hwnd) {
  PRINTERHOLDS *holds = KeptHolds();
  if (!holds) {
    LoadString(AppState.hInstance, IDS_NOMEMORY, textA, TEXTA_SIZE);
    LoadString(AppState.hInstance, IDS_APPNAME, textB, TEXTB_SIZE);
    ShowMessage(hwnd, textA, textB);
    return 0;
  }
  if (AskPrinter(hwnd, portName, NULL, holds) < 0) return 0;
  MarkHeldFonts(hwnd);
  RunBox(hwnd, "PrinterFontsBox", PRINTERFONTSDLGPROC);
  return 0;
}

void AddPrinterFontsItem(HWND hwnd) {
  HMENU popup = GetSubMenu(GetMenu(hwnd), MENUPOS_PRINTERS);
  LoadString(AppState.hInstance, IDS_PRINTERFONTSITEM, textA, TEXTA_SIZE);
  if (GetMenuItemCount(popup) > 0) AppendMenu(popup, MF_SEPARATOR, 0, NULL);
  AppendMenu(popup, MF_STRING, IDM_PRINTERFONTS, textA);
}
