// Before a download: fonts that clearly will not fit in what the printer
// said it has free are announced, and the user chooses to go on or not.
#include "base/holds.h"
#include "base/ids.h"
#include "base/state.h"
#include "job_frame.h"

#define WARNING_SIZE (2 * TEXTA_SIZE + 64)

// The size in bytes of the file an entry of the font list stands for (its
// 8.3 name is the item data); 0 when it cannot be read.
static DWORD EntryFileSize(HWND hwnd, int index) {
  LPCSTR name = (LPCSTR)SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETITEMDATA, index, 0);
  if (!name) return 0;
  HFILE file = _lopen(name, OF_READ);
  if (file == HFILE_ERROR) return 0;
  LONG size = _llseek(file, 0, 2);
  _lclose(file);
  return size > 0 ? (DWORD)size : 0;
}

// The last answer, when it is the checked printer's and told its memory.
static const PRINTERHOLDS *CheckedPrinterHolds(void) {
  const PRINTERHOLDS *holds = (const PRINTERHOLDS *)AppState.printerHolds;
  if (!holds || !holds->answered || !holds->knowsMemory) return NULL;
  return lstrcmp(holds->port, portName) == 0 ? holds : NULL;
}

int ConfirmPrinterMemory(HWND hwnd, const int *selected, DWORD count) {
  const PRINTERHOLDS *holds = CheckedPrinterHolds();
  if (!holds || AppState.fileMode != IDM_TYPE1) return 1;
  DWORD total = 0;
  for (DWORD i = 0; i < count; ++i) {
    DWORD size = EntryFileSize(hwnd, selected[i]);
    total = size > 0xFFFFFFFFu - total ? 0xFFFFFFFFu : total + size;
  }
  DWORD free = FreePrinterMemory(holds);
  if (total <= free) return 1;
  char format[WARNING_SIZE];
  char text[WARNING_SIZE + 32];
  char caption[TEXTB_SIZE];
  LoadString(AppState.hInstance, IDS_MEMORYWARNING, format, sizeof format);
  wsprintf(text, format, (unsigned long)total, (unsigned long)free);
  LoadString(AppState.hInstance, IDS_APPNAME, caption, TEXTB_SIZE);
  ++AppState.boxDepth;
  int answer = MessageBox(hwnd, text, caption, MB_OKCANCEL | MB_ICONEXCLAMATION);
  --AppState.boxDepth;
  return answer == IDOK ? 1 : -1;
}
