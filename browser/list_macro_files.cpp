// The macro listing: the files matching the macro pattern, by file name.
#include "app/ids.h"
#include "app/state.h"
#include "browser/browser.h"

void ListMacroFiles(HWND hwnd, int pathTextId) {
  DlgDirList(hwnd, fileSpec, IDC_FONTLIST, pathTextId, AppState.fileListAttr);
  SetDlgItemText(hwnd, IDC_COUNT, "0");
}
