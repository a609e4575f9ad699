// The Printers menu and the port name of the checked printer.
#pragma once

#include "platform/user.h"

// Rebuilds the Printers popup from the [devices] section. Returns 0 when it
// refuses the named section, else the command of the printer to select.
UINT BuildPrinterMenu(HWND hwnd, LPCSTR sectionName);
LRESULT SelectPrinter(HWND hwnd, UINT id);
LPSTR FindLastChar(LPSTR text, char ch);
