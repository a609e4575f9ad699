// The Printers menu and the port name of the checked printer.
#pragma once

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
