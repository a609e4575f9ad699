// Finding a printer of the [devices] section by what a user types: a
// device name, a Printers menu item's text ("NAME on PORT"), or nothing for
// the printer the menu checks after a build.
#include <strings.h>

#include <cstring>

#include "platform/kernel.h"
#include "printers/printers.h"

namespace {

struct PRINTERSEARCH {
  LPCSTR name;  // NULL: the printer the menu checks
  PRINTERPAIR *pair;
  BOOL found;
};

void KeepPair(PRINTERSEARCH *search, LPCSTR device, LPCSTR field, int length) {
  PRINTERPAIR *pair = search->pair;
  int deviceLength = lstrlen(device);
  if (deviceLength >= (int)sizeof pair->device) deviceLength = (int)sizeof pair->device - 1;
  memcpy(pair->device, device, deviceLength);
  pair->device[deviceLength] = '\0';
  if (length >= PORTNAME_SIZE) length = PORTNAME_SIZE - 1;
  memcpy(pair->field, field, length);
  pair->field[length] = '\0';
  PortNameOfField(pair->field, pair->port);
  search->found = TRUE;
}

// TRUE when text is device, " on ", field, without regard to case.
BOOL IsItemText(LPCSTR text, LPCSTR device, LPCSTR field, int length) {
  int deviceLength = lstrlen(device);
  return strncasecmp(text, device, deviceLength) == 0 &&
         strncmp(text + deviceLength, " on ", 4) == 0 &&
         strncasecmp(text + deviceLength + 4, field, length) == 0 &&
         text[deviceLength + 4 + length] == '\0';
}

// The menu's rule: the last pair of a "PostScript" device, else the first
// pair. A device's name alone takes its last port, as the menu checks the
// last of a "PostScript" device's ports.
BOOL TakePair(LPCSTR device, LPCSTR field, int length, LPVOID data) {
  PRINTERSEARCH *search = (PRINTERSEARCH *)data;
  if (search->name == NULL) {
    if (!search->found || IsPostScriptPrinter(device)) KeepPair(search, device, field, length);
    return TRUE;
  }
  if (IsItemText(search->name, device, field, length)) {
    KeepPair(search, device, field, length);
    return FALSE;
  }
  if (lstrcmpi(search->name, device) == 0) KeepPair(search, device, field, length);
  return TRUE;
}

}  // namespace

int FindPrinter(LPCSTR section, LPCSTR name, PRINTERPAIR *pair) {
  PRINTERSEARCH search = {name, pair, FALSE};
  if (EnumPrinterPorts(section, TakePair, &search) < 0) return -1;
  return search.found ? 1 : -1;
}
