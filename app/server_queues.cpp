// The print servers that [Pagelark] PrintServers= names, and their queues:
// items of the Printers menu after the profile's printers, and printers
// that --send --printer reaches.
#include <stdio.h>
#include <string.h>

#include "app/app.h"
#include "app/program.h"
#include "base/ids.h"
#include "base/state.h"
#include "platform/comm.h"
#include "printers/printers.h"

namespace {

// How long the servers together may take to list their queues: the window
// takes no input meanwhile.
const int kListingMs = 3000;
const int kServerListSize = 1024;
const int kServersMax = 16;

struct SERVERLIST {
  char text[kServerListSize];
  LPCSTR servers[kServersMax];
  int count;
};

// Splits the setting in place: commas and blanks separate servers; runs of
// them and either end make no empty fields.
void ReadPrintServers(SERVERLIST *list) {
  GetProfileString("Pagelark", "PrintServers", "", list->text, sizeof list->text);
  list->count = 0;
  char *at = list->text;
  while (*at != '\0' && list->count < kServersMax) {
    at += strspn(at, ", \t");
    if (*at == '\0') break;
    list->servers[list->count++] = at;
    at += strcspn(at, ", \t");
    if (*at != '\0') *at++ = '\0';
  }
}

// Asks every server of the setting; the earlier listing's ports are given
// up even when the setting names none.
int ListServerQueues(COMMQUEUEPROC proc, LPVOID data) {
  SERVERLIST list;
  ReadPrintServers(&list);
  return EnumCommQueues(list.servers, list.count, kListingMs, proc, data);
}

struct QUEUEMENU {
  HMENU popup;
  UINT nextId;
  int shown;
  char failure[256];  // the first server that could not be asked
};

BOOL AddQueueItem(LPCSTR server, LPCSTR queue, LPCSTR failure, LPVOID data) {
  QUEUEMENU *menu = (QUEUEMENU *)data;
  if (queue == NULL) {
    if (menu->failure[0] == '\0')
      snprintf(menu->failure, sizeof menu->failure, "The print server %s %s", server, failure);
    return TRUE;
  }
  if (menu->shown == 0 && GetMenuItemCount(menu->popup) > 0)
    AppendMenu(menu->popup, MF_SEPARATOR, 0, NULL);
  AppendMenu(menu->popup, MF_STRING, menu->nextId++, queue);
  menu->shown++;
  return TRUE;
}

struct QUEUESEARCH {
  LPCSTR name;
  PRINTERPAIR *pair;
  BOOL found;
};

// Tells each server that could not be asked on stderr, and keeps the queue
// of the name.
BOOL TakeQueue(LPCSTR server, LPCSTR queue, LPCSTR failure, LPVOID data) {
  QUEUESEARCH *search = (QUEUESEARCH *)data;
  if (queue == NULL) {
    fputs("pagelark: the print server ", stderr);
    PrintClean(server);
    fputc(' ', stderr);
    PrintClean(failure);
    fputc('\n', stderr);
  } else if (!search->found && lstrcmpi(queue, search->name) == 0) {
    snprintf(search->pair->device, sizeof search->pair->device, "%s", queue);
    snprintf(search->pair->field, sizeof search->pair->field, "%s", queue);
    snprintf(search->pair->port, sizeof search->pair->port, "%s", queue);
    search->found = TRUE;
  }
  return TRUE;
}

}  // namespace

void AddServerQueueItems(HWND hwnd) {
  QUEUEMENU menu = {};
  menu.popup = GetSubMenu(GetMenu(hwnd), MENUPOS_PRINTERS);
  menu.nextId = IDM_PRINTER_FIRST + GetMenuItemCount(menu.popup);
  int failed = ListServerQueues(AddQueueItem, &menu);
  if (failed == 0) return;
  char line[sizeof menu.failure + 32];
  if (failed > 1)
    snprintf(line, sizeof line, "%s (and %d more)", menu.failure, failed - 1);
  else
    snprintf(line, sizeof line, "%s", menu.failure);
  // The server's own words may hold anything.
  for (char *at = line; *at != '\0'; at++) {
    if ((unsigned char)*at < 0x20 || *at == 0x7F) *at = '?';
  }
  SetDlgItemText(hwnd, IDC_STATUS, line);
}

int FindServerQueue(LPCSTR name, PRINTERPAIR *pair) {
  QUEUESEARCH search = {name, pair, FALSE};
  ListServerQueues(TakeQueue, &search);
  return search.found ? 1 : -1;
}
