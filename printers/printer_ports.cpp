// The one reader of the [devices] section: every pair of a printer and one
// of its ports, in the order of the profile, for the Printers menu and for
// the printers named on the command line.
#include <cstring>

#include "base/state.h"
#include "platform/kernel.h"
#include "printers/printers.h"

namespace {

// The blocks one reading takes the profile into: all key names of the
// section, and one key's value.
const int kKeyListSize = 4096;
const int kValueSize = 1024;

BOOL HasPrefix(LPCSTR field, int length, LPCSTR prefix) {
  if (length < 3) return FALSE;
  char start[4] = {field[0], field[1], field[2], '\0'};
  return lstrcmpi(start, prefix) == 0;
}

BOOL IsParallelOrSerial(LPCSTR field, int length) {
  return HasPrefix(field, length, "LPT") || HasPrefix(field, length, "COM");
}

// A port of another name is one the [targets] section maps; its name is
// the whole field, so it holds no blank (the port name is found behind the
// item text's last blank) and fits the port name.
BOOL IsMappedPort(LPCSTR field, int length) {
  if (length <= 0 || length >= PORTNAME_SIZE) return FALSE;
  char name[PORTNAME_SIZE];
  memcpy(name, field, length);
  name[length] = '\0';
  if (strchr(name, ' ') != NULL) return FALSE;
  char target[2];
  return GetProfileString("targets", name, "", target, sizeof target) > 0;
}

// Calls proc for every port field of one device's value, the first field
// (the driver) skipped. Commas alone separate fields; runs of commas and
// commas at either end make no empty fields. FALSE once proc stopped.
BOOL EnumDevicePorts(LPCSTR device, LPCSTR value, PRINTERPORTPROC proc, LPVOID data) {
  LPCSTR at = value;
  BOOL driver = TRUE;
  for (;;) {
    while (*at == ',') at++;
    if (*at == '\0') return TRUE;
    LPCSTR field = at;
    while (*at != '\0' && *at != ',') at++;
    int length = (int)(at - field);
    if (driver) {
      driver = FALSE;
      continue;
    }
    if (!IsPrinterPort(field, length)) continue;
    if (!proc(device, field, length, data)) return FALSE;
  }
}

}  // namespace

BOOL IsPrinterPort(LPCSTR field, int length) {
  return IsParallelOrSerial(field, length) || IsMappedPort(field, length);
}

BOOL IsPostScriptPrinter(LPCSTR device) {
  return strncmp(device, "PostScript", 10) == 0;
}

void PortNameOfField(LPCSTR field, LPSTR port) {
  for (int i = 0; i < PORTNAME_SIZE; i++) port[i] = '\0';
  int length = lstrlen(field);
  if (!IsParallelOrSerial(field, length)) {
    for (int i = 0; i < length && i < PORTNAME_SIZE - 1; i++) port[i] = field[i];
    return;
  }
  // LPT or COM and the number that follows; without a digit, four
  // characters, as a field such as "LPTX:" or "COM" gives them.
  int at = 3;
  while (at < PORTNAME_SIZE - 2 && field[at] >= '0' && field[at] <= '9') at++;
  if (at == 3) at = 4;
  for (int i = 0; i < at && field[i] != '\0'; i++) port[i] = field[i];
  port[at] = ':';
}

int EnumPrinterPorts(LPCSTR section, PRINTERPORTPROC proc, LPVOID data) {
  LPSTR keyList = (LPSTR)LocalAlloc(LPTR, kKeyListSize);
  LPSTR value = (LPSTR)LocalAlloc(LPTR, kValueSize);
  int result = keyList != NULL && value != NULL ? 1 : -1;
  if (result > 0) {
    GetProfileString(section, NULL, "", keyList, kKeyListSize);
    for (LPSTR key = keyList; key < keyList + kKeyListSize && *key != '\0';
         key += lstrlen(key) + 1) {
      GetProfileString(section, key, ",", value, kValueSize);
      if (!EnumDevicePorts(key, value, proc, data)) break;
    }
  }
  if (value != NULL) LocalFree(value);
  if (keyList != NULL) LocalFree(keyList);
  return result;
}
