// pagelark --printer-fonts: each printer is asked what fonts it holds, one
// after the other, and its fonts are printed on standard output.
#include <stdio.h>
#include <string.h>

#include "app/program.h"
#include "base/state.h"
#include "jobs/holds.h"
#include "profile_printers.h"

static const char *askingPrinter = "";

// The printer's reasons, one "pagelark: PRINTER: text" line each.
static void NoteAsking(LPCSTR text) {
  fputs("pagelark: ", stderr);
  PrintClean(askingPrinter);
  fputs(": ", stderr);
  for (LPCSTR c = text; *c; ++c) {
    unsigned char ch = (unsigned char)*c;
    fputc(ch == '\n' ? ' ' : ch < 0x20 || ch == 0x7F ? '?' : ch, stderr);
  }
  fputc('\n', stderr);
}

// text as a JSON string; the names are PostScript names, the printer's
// name comes from the profile and may hold anything.
static void PrintJsonString(const char *text) {
  putchar('"');
  for (const char *c = text; *c; ++c) {
    unsigned char ch = (unsigned char)*c;
    if (ch == '"' || ch == '\\')
      printf("\\%c", ch);
    else if (ch < 0x20 || ch == 0x7F)
      printf("\\u%04x", ch);
    else
      putchar(ch);
  }
  putchar('"');
}

// A profile's printer name on standard output, never a control character.
static void PrintPlain(const char *text) {
  for (const char *c = text; *c; ++c) {
    unsigned char ch = (unsigned char)*c;
    putchar(ch < 0x20 || ch == 0x7F ? '?' : ch);
  }
}

static void PrintFonts(const char *printer, const PRINTERHOLDS *holds, BOOL prefix, BOOL json,
                       BOOL *firstObject) {
  for (int i = 0; i < holds->fontCount; ++i) {
    const HELDFONT &font = holds->fonts[i];
    if (json) {
      fputs(*firstObject ? "\n  {\"printer\": " : ",\n  {\"printer\": ", stdout);
      *firstObject = FALSE;
      PrintJsonString(printer);
      fputs(", \"font\": ", stdout);
      PrintJsonString(font.name);
      printf(", \"where\": \"%s\"}", font.where == HELD_DISK ? "disk" : "memory");
      continue;
    }
    if (prefix) {
      PrintPlain(printer);
      putchar('\t');
    }
    puts(font.name);
  }
}

int RunPrinterFonts(const PROGRAMOPTIONS *options) {
  if (PrepareRun() < 0) return EXIT_STARTFAILED;
  AppState.hInstance = PAGELARK_INSTANCE;
  static char keys[4096];
  const char *printers[SEND_MAXPRINTERS];
  int count = options->printerCount;
  for (int i = 0; i < count; ++i) printers[i] = options->printers[i];
  if (count == 0) {
    printers[0] = CheckedPrinter(keys, sizeof keys);
    if (!printers[0]) {
      fputs("pagelark: the profile names no printer\n", stderr);
      return EXIT_USAGE;
    }
    count = 1;
  }
  char ports[SEND_MAXPRINTERS][PORTNAME_SIZE];
  for (int i = 0; i < count; ++i) {
    if (PortOfPrinter(printers[i], ports[i]) < 0) {
      fputs("pagelark: no such printer in the profile: ", stderr);
      PrintClean(printers[i]);
      fputs("\n", stderr);
      return EXIT_USAGE;
    }
  }
  if (AllocWorkBuffers() < 0) {
    fputs("pagelark: Not enough memory\n", stderr);
    return 1;
  }
  static PRINTERHOLDS holds;
  int failed = 0;
  BOOL firstObject = TRUE;
  if (options->reportJson) putchar('[');
  for (int i = 0; i < count; ++i) {
    askingPrinter = printers[i];
    if (AskPrinter(0, ports[i], NoteAsking, &holds) < 0) {
      failed = 1;
      continue;
    }
    PrintFonts(printers[i], &holds, count > 1, options->reportJson, &firstObject);
    fflush(stdout);
  }
  if (options->reportJson) fputs(firstObject ? "]\n" : "\n]\n", stdout);
  FreeWorkBuffers();
  return failed;
}
