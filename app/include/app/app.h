// The application shell: entry, window procedure, commands and dialog
// procedures of the main window.
#pragma once

#include "platform/user.h"

int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR commandLine, int showCommand);
LRESULT WNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ABOUTDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PRINTERFONTSDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PATHDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// When a copy of the program already runs for this user, restores its
// window if minimised, else raises it, and returns TRUE, with the copy's
// process in *processId when that is given.
BOOL ActivateRunningCopy(LPCSTR className, DWORD *processId);

// Commands of the main window that send nothing to the printer.
LRESULT CancelOrQuit(HWND hwnd);   // IDCANCEL
LRESULT ToggleRunMode(HWND hwnd);  // IDM_RUNMODE
LRESULT ShowAboutBox(HWND hwnd);   // IDM_ABOUT
// IDM_PATHLINE: the path line's box; Enter makes the typed directory
// current, or says why it cannot be entered and opens the box again.
LRESULT ShowPathLine(HWND hwnd);
// IDM_PRINTERFONTS: asks the checked printer what it holds and shows the
// answer in the Printer Fonts box (or why it cannot be asked).
LRESULT ShowPrinterFonts(HWND hwnd);
// Puts the queues of the print servers that [Pagelark] PrintServers= names
// at the end of the Printers popup, below a separator, after the profile's
// printers; a server that cannot be asked is told on the status line.
void AddServerQueueItems(HWND hwnd);
struct PRINTERPAIR;
// Finds the queue name names (without regard to case) on the print servers
// of PrintServers=, each server that cannot be asked told on stderr: 1 with
// *pair holding the queue's name as its device, field and port, or -1.
int FindServerQueue(LPCSTR name, PRINTERPAIR *pair);
// Puts "Printer Fonts..." at the end of the Printers popup, after the
// printers, once the popup has been built.
void AddPrinterFontsItem(HWND hwnd);
// Marks the font list's entries whose fonts the checked printer holds, as
// its last answer said, and unmarks the others.
void MarkHeldFonts(HWND hwnd);
// While marks stand: the status line says "on the printer" when the
// font list's caret is on a marked entry, else the run mode.
void ShowCaretHolding(HWND hwnd);
// WM_CLOSE: ends the program now, or once the running job and any open box
// are done.
LRESULT CloseMainWindow(HWND hwnd);
// Destroys the main window when a close was held back and nothing that
// still uses the buffers or the port is running any more.
void FinishHeldClose(HWND hwnd);
