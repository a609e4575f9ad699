// The Printers menu, the port name of the checked printer, and the one
// reader of the [devices] section that the menu and --send share.
#pragma once

#include "base/state.h"
#include "platform/user.h"

// Rebuilds the Printers popup from the [devices] section. Returns 0 when it
// refuses the named section, else the command of the printer to select.
UINT BuildPrinterMenu(HWND hwnd, LPCSTR sectionName);
// Checks the item id, shows it in IDC_PRINTER and derives portName from it.
// Without such an item portName is empty, so a job cannot open a port and
// says so, and the printer line shows IDS_NOPRINTER.
LRESULT SelectPrinter(HWND hwnd, UINT id);
// The last ch in text after its first character, or NULL.
LPSTR FindLastChar(LPSTR text, char ch);

// Told one pair of a device and a port field (length characters, not
// ended by a NUL); FALSE ends the reading.
typedef BOOL (*PRINTERPORTPROC)(LPCSTR device, LPCSTR field, int length, LPVOID data);
// Reads the section (the [devices] section, by whatever name the caller
// has for it) and calls proc for every pair, in the order of the profile:
// each port field of a device's value after the driver's name. 1, or -1
// when its blocks cannot be had (proc is never called then).
int EnumPrinterPorts(LPCSTR section, PRINTERPORTPROC proc, LPVOID data);
// A port field is a printer's port when its first three characters are LPT
// or COM, without regard to case, or when the [targets] section maps it
// (a name without blanks that fits PORTNAME_SIZE).
BOOL IsPrinterPort(LPCSTR field, int length);
// The rule for the printer checked after a build: a device whose name
// begins with "PostScript", upper and lower case as written.
BOOL IsPostScriptPrinter(LPCSTR device);
// The port name a job opens for a port field, PORTNAME_SIZE bytes, NUL
// filled: LPT or COM with the digits that follow and a colon ("LPT23:" of
// "LPT23:" or "LPT23.DOS"); four characters and a colon when no digit
// follows; any other port as the field writes it.
void PortNameOfField(LPCSTR field, LPSTR port);

#define PRINTERNAME_MAX 256

// One printer as --send finds it.
struct PRINTERPAIR {
  char device[PRINTERNAME_MAX];  // the [devices] key
  char field[PORTNAME_SIZE];     // the port field as the profile writes it
  char port[PORTNAME_SIZE];      // the port name a job opens
};
// Finds the pair name names: "DEVICE on FIELD" as a Printers menu item reads
// (whole, without regard to case), or a device name, which takes the
// device's last port; a NULL name finds the pair the menu checks after its
// first build (the last "PostScript" pair, else the first pair). 1, or -1
// when there is none.
int FindPrinter(LPCSTR section, LPCSTR name, PRINTERPAIR *pair);
