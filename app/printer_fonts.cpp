// pagelark --printer-fonts: each printer is asked what fonts it holds, one
// after the other, and its fonts are printed on standard output.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "app/program.h"
#include "base/clean_text.h"
#include "base/state.h"
#include "jobs/printer_query.h"
#include "send.h"

static const char *askingPrinter = "";

// The printer's reasons, one "pagelark: PRINTER: text" line each.
static void NoteAsking(LPCSTR text) {
  fputs("pagelark: ", stderr);
  PrintClean(askingPrinter);
  fputs(": ", stderr);
  // The lines of a reason stand apart by blanks in one line.
  std::string reason = text;
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  fputs(CleanText(reason.c_str()).c_str(), stderr);
  fputc('\n', stderr);
}

// A profile's printer name on standard output, never a control character.
static void PrintPlain(const char *text) {
  fputs(CleanText(text).c_str(), stdout);
}

// One line a font: the name (after the printer's and a tab when prefix is
// set), or a JSON object.
static void PrintFonts(const char *printer, const PRINTERHOLDS *holds, BOOL prefix, BOOL json) {
  for (int i = 0; i < holds->fontCount; ++i) {
    const HELDFONT &font = holds->fonts[i];
    if (json) {
      std::string line = "{";
      AppendMember(&line, "printer", printer);
      AppendMember(&line, "font", font.name);
      AppendMember(&line, "where", font.where == HELD_DISK ? "disk" : "memory");
      line.append("}\n");
      fwrite(line.data(), 1, line.size(), stdout);
      continue;
    }
    if (prefix) {
      PrintPlain(printer);
      putchar('\t');
    }
    puts(font.name);
  }
  fflush(stdout);
}

// The question's tag on a line, then the printer's messages as they came,
// for a reader that parses them itself (the window's own question).
static int PrintAnswer(LPCSTR port) {
  static char answer[PRINTERANSWER_SIZE];
  char tag[PRINTERTAG_SIZE];
  if (FetchPrinterAnswer(port, NoteAsking, tag, answer) < 0) return -1;
  printf("%s\n%s", tag, answer);
  fflush(stdout);
  return 1;
}

int RunPrinterFonts(const PROGRAMOPTIONS *options) {
  static SENDPRINTER printers[SEND_MAXPRINTERS];
  int count = 0;
  int started = StartWindowlessRun(options, printers, &count);
  if (started != 0) return started;
  if (AllocWorkBuffers() < 0) {
    fputs("pagelark: Not enough memory\n", stderr);
    return 1;
  }
  static PRINTERHOLDS holds;
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    askingPrinter = printers[i].pair.device;
    if (options->reportAnswer) {
      if (PrintAnswer(printers[i].pair.port) < 0) failed = 1;
      continue;
    }
    if (AskPrinter(0, printers[i].pair.port, NoteAsking, &holds) < 0) {
      failed = 1;
      continue;
    }
    PrintFonts(printers[i].pair.device, &holds, count > 1, options->reportJson);
  }
  FreeWorkBuffers();
  return failed;
}
