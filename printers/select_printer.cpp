// Choosing a printer item: the check mark, the printer line and portName.
#include "base/ids.h"
#include "base/state.h"
#include "platform/kernel.h"
#include "printers/printers.h"

// The port name comes from the port field after the item text's last
// blank (PortNameOfField); an item without a blank is a print server's
// queue, whose name is its port. A command for no item while a printer item
// is checked (one posted from outside) changes nothing. Without any item
// portName stays empty, so no port is ever named from a missing text.
LRESULT SelectPrinter(HWND hwnd, UINT id) {
  HMENU menu = GetMenu(hwnd);
  if (GetMenuString(menu, id, textA, TEXTA_SIZE, MF_BYCOMMAND) <= 0 &&
      GetMenuString(menu, AppState.printerCmd, textA, TEXTA_SIZE, MF_BYCOMMAND) > 0) {
    return 0;
  }
  CheckMenuItem(menu, AppState.printerCmd, MF_UNCHECKED);
  AppState.printerCmd = id;
  CheckMenuItem(menu, id, MF_CHECKED);

  for (int i = 0; i < PORTNAME_SIZE; i++) portName[i] = '\0';
  textA[0] = '\0';
  if (GetMenuString(menu, id, textA, TEXTA_SIZE, MF_BYCOMMAND) <= 0) {
    LoadString(AppState.hInstance, IDS_NOPRINTER, textA, TEXTA_SIZE);
    SetDlgItemText(hwnd, IDC_PRINTER, textA);
    return 0;
  }
  SetDlgItemText(hwnd, IDC_PRINTER, textA);

  // The driver maps a queue's name to the queue.
  LPSTR blank = FindLastChar(textA, ' ');
  if (blank == NULL) {
    for (int i = 0; i < PORTNAME_SIZE - 1 && textA[i] != '\0'; i++) portName[i] = textA[i];
    return 0;
  }
  PortNameOfField(blank + 1, portName);
  return 0;
}
