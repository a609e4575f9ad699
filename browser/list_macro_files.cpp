// The macro listing: the files matching the macro pattern, by file name.
#include "base/ids.h"
#include "base/state.h"
#include "browser/browser.h"

void ListMacroFiles(HWND hwnd, int pathTextId) {
  DlgDirList(hwnd, fileSpec, IDC_FONTLIST, pathTextId, AppState.fileListAttr);
  SetDlgItemText(hwnd, IDC_COUNT, "0");
}
