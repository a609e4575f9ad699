// Building the Printers popup from the [devices] section of the profile:
// one item per pair of a device and an LPT or COM port field.
#include <cstring>

#include "base/ids.h"
#include "base/state.h"
#include "platform/kernel.h"
#include "printers/printers.h"

namespace {

// The blocks one build reads the profile into: all key names of the
// section, and one key's value.
const int kKeyListSize = 4096;
const int kValueSize = 1024;

// " on " between the device name and the port field of an item text.
const char kOn[] = " on ";
const int kOnLength = 4;

bool IsPrinterPort(LPCSTR field, int length) {
  if (length < 3) return false;
  char prefix[4] = {field[0], field[1], field[2], '\0'};
  return lstrcmpi(prefix, "LPT") == 0 || lstrcmpi(prefix, "COM") == 0;
}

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

// Inserts an item for every port field of one device's value, the first
// field (the driver) skipped. Commas alone separate fields; runs of commas
// and commas at either end make no empty fields.
void AddDeviceItems(HMENU popup, LPCSTR device, LPCSTR value, UINT *nextId) {
  LPCSTR at = value;
  bool driver = true;
  for (;;) {
    while (*at == ',') at++;
    if (*at == '\0') return;
    LPCSTR field = at;
    while (*at != '\0' && *at != ',') at++;
    int length = (int)(at - field);
    if (driver) {
      driver = false;
      continue;
    }
    if (!IsPrinterPort(field, length)) continue;
    BuildItemText(device, field, length);
    InsertMenu(popup, 0, MF_BYPOSITION | MF_STRING, *nextId, textB);
    if (strncmp(device, "PostScript", 10) == 0) AppState.printerCmd = *nextId;
    (*nextId)++;
  }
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

  LPSTR keyList = (LPSTR)LocalAlloc(LPTR, kKeyListSize);
  LPSTR value = (LPSTR)LocalAlloc(LPTR, kValueSize);
  if (keyList != NULL && value != NULL) {
    GetProfileString(textA, NULL, "", keyList, kKeyListSize);
    UINT nextId = IDM_PRINTER_FIRST;
    for (LPSTR key = keyList; key < keyList + kKeyListSize && *key != '\0';
         key += lstrlen(key) + 1) {
      GetProfileString(textA, key, ",", value, kValueSize);
      AddDeviceItems(popup, key, value, &nextId);
    }
  }
  if (AppState.printerCmd == 0) AppState.printerCmd = IDM_PRINTER_FIRST;
  if (value != NULL) LocalFree(value);
  if (keyList != NULL) LocalFree(keyList);
  return AppState.printerCmd;
}
