// Building the Printers popup from the [devices] section of the profile:
// one item per pair of a device and one of its ports.
#include <cstring>

#include "base/ids.h"
#include "base/state.h"
#include "platform/kernel.h"
#include "printers/printers.h"

namespace {

// " on " between the device name and the port field of an item text.
const char kOn[] = " on ";
const int kOnLength = 4;

// The item text in textB: device, " on ", port field. A text that would
// not fit loses the end of the device name, so the whole port field (and
// with it the port name) stays; only a port field that alone overflows is
// cut at its end.
void BuildItemText(LPCSTR device, LPCSTR field, int fieldLength) {
  const int room = TEXTB_SIZE - 1 - kOnLength;
  int deviceLength = lstrlen(device);
  if (fieldLength > room) fieldLength = room;
  if (deviceLength > room - fieldLength) deviceLength = room - fieldLength;
  int at = 0;
  memcpy(textB + at, device, deviceLength);
  at += deviceLength;
  memcpy(textB + at, kOn, kOnLength);
  at += kOnLength;
  memcpy(textB + at, field, fieldLength);
  at += fieldLength;
  textB[at] = '\0';
}

struct MENUBUILD {
  HMENU popup;
  UINT nextId;
};

// Inserts the item of one pair at the top of the popup.
BOOL AddPrinterItem(LPCSTR device, LPCSTR field, int length, LPVOID data) {
  MENUBUILD *build = (MENUBUILD *)data;
  BuildItemText(device, field, length);
  InsertMenu(build->popup, 0, MF_BYPOSITION | MF_STRING, build->nextId, textB);
  if (IsPostScriptPrinter(device)) AppState.printerCmd = build->nextId;
  build->nextId++;
  return TRUE;
}

}  // namespace

// The printer to check afterwards is the last "PostScript" pair found, else
// the one checked before, else the first pair. A failed allocation leaves
// the popup empty; the selection then finds no printer.
UINT BuildPrinterMenu(HWND hwnd, LPCSTR sectionName) {
  LoadString(AppState.hInstance, IDS_DEVICES, textA, TEXTA_SIZE);
  if (sectionName != NULL && lstrcmp(sectionName, textA) != 0) return 0;

  HMENU popup = GetSubMenu(GetMenu(hwnd), MENUPOS_PRINTERS);
  while (GetMenuItemCount(popup) > 0) DeleteMenu(popup, 0, MF_BYPOSITION);

  MENUBUILD build = {popup, IDM_PRINTER_FIRST};
  EnumPrinterPorts(textA, AddPrinterItem, &build);
  if (AppState.printerCmd == 0) AppState.printerCmd = IDM_PRINTER_FIRST;
  return AppState.printerCmd;
}
