// Notifications of the font list: the selected count and the double click.
#include "base/ids.h"
#include "base/state.h"
#include "browser/browser.h"
#include "platform/kernel.h"

LRESULT ShowSelectedCount(HWND hwnd) {
  LRESULT count = SendMessage(GetDlgItem(hwnd, IDC_FONTLIST), LB_GETSELCOUNT, 0, 0);
  wsprintf(textA, "%lu", (DWORD)count);
  SetDlgItemText(hwnd, IDC_COUNT, textA);
  return 0;
}

// The download runs when the posted OK arrives, over every selected entry.
LRESULT PostDownloadCommand(HWND hwnd) {
  PostMessage(hwnd, WM_COMMAND, IDOK, 0);
  return 0;
}
