// pagelark --send: which printers a run serves, each once, and which of
// them share a target and so take turns.
#include <stdio.h>
#include <string.h>

#include "app/app.h"
#include "base/ids.h"
#include "base/state.h"
#include "platform/comm.h"
#include "send.h"

// The names an unknown printer's error lists, at most.
#define NAMES_SHOWN 5

namespace {

struct NAMELIST {
  const char *names[NAMES_SHOWN];
  char kept[NAMES_SHOWN][PRINTERNAME_MAX];
  int count;
  BOOL more;
};

// Keeps the first device names of the profile, each once.
BOOL ListName(LPCSTR device, LPCSTR, int, LPVOID data) {
  NAMELIST *list = (NAMELIST *)data;
  for (int i = 0; i < list->count; ++i) {
    if (lstrcmpi(list->kept[i], device) == 0) return TRUE;
  }
  if (list->count == NAMES_SHOWN) {
    list->more = TRUE;
    return FALSE;
  }
  snprintf(list->kept[list->count], PRINTERNAME_MAX, "%s", device);
  list->count++;
  return TRUE;
}

// "no such printer in the profile: NAME", then the names it has.
void ReportUnknownPrinter(LPCSTR section, const char *name) {
  NAMELIST list = {};
  EnumPrinterPorts(section, ListName, &list);
  fputs("pagelark: no such printer in the profile: ", stderr);
  PrintClean(name);
  if (list.count == 0) {
    fputs(" (it names none)\n", stderr);
    return;
  }
  fputs(" (it has ", stderr);
  for (int i = 0; i < list.count; ++i) {
    if (i > 0) fputs(", ", stderr);
    fputc('"', stderr);
    PrintClean(list.kept[i]);
    fputc('"', stderr);
  }
  fputs(list.more ? " and more)\n" : ")\n", stderr);
}

BOOL SamePair(const PRINTERPAIR &a, const PRINTERPAIR &b) {
  return lstrcmpi(a.device, b.device) == 0 && lstrcmpi(a.field, b.field) == 0;
}

}  // namespace

int PlanSend(const PROGRAMOPTIONS *options, SENDPRINTER *printers, int *count) {
  char section[TEXTA_SIZE];
  LoadString(AppState.hInstance, IDS_DEVICES, section, sizeof section);
  int named = options->printerCount;
  *count = 0;
  for (int i = 0; i < (named > 0 ? named : 1); ++i) {
    const char *name = named > 0 ? options->printers[i] : NULL;
    SENDPRINTER *printer = &printers[*count];
    *printer = SENDPRINTER{};
    // The print servers are asked only for a name the profile lacks.
    BOOL found = FindPrinter(section, name, &printer->pair) > 0;
    BOOL queue = !found && name && FindServerQueue(name, &printer->pair) > 0;
    if (!found && !queue) {
      if (name)
        ReportUnknownPrinter(section, name);
      else
        fputs("pagelark: the profile names no printer\n", stderr);
      return EXIT_USAGE;
    }
    BOOL again = FALSE;
    for (int k = 0; k < *count; ++k) again = again || SamePair(printers[k].pair, printer->pair);
    if (again) continue;
    // A server's queue is named as the server names it.
    if (queue)
      snprintf(printer->label, sizeof printer->label, "%s", printer->pair.device);
    else
      snprintf(printer->label, sizeof printer->label, "%s on %s", printer->pair.device,
               printer->pair.field);
    GetCommTarget(printer->pair.port, printer->target, sizeof printer->target);
    printer->after = -1;
    for (int k = 0; k < *count; ++k) {
      if (printer->target[0] && strcmp(printers[k].target, printer->target) == 0)
        printer->after = k;
    }
    printer->fd = -1;
    printer->fileIndex = -1;
    (*count)++;
  }
  return 0;
}

int StartWindowlessRun(const PROGRAMOPTIONS *options, SENDPRINTER *printers, int *count) {
  *count = 0;
  if (PrepareRun() < 0) return EXIT_STARTFAILED;
  AppState.hInstance = PAGELARK_INSTANCE;
  return PlanSend(options, printers, count);
}
