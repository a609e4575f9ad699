// The reader of the printer's answer to the query job over any messages:
// what it keeps is ended within its fields, printable, the fonts sorted
// PostScript names each held once, the memory in use no more than there
// is, the port asked left as it was, and an answer whole only when it
// says so.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "jobs/printer_query.h"

namespace {

const char kTag[] = "5eed0042";
const char kPort[] = "LPT1:";

BOOL IsPrintable(const char *text, size_t size, BOOL name) {
  size_t length = strnlen(text, size);
  if (length == size) return FALSE;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = (unsigned char)text[i];
    if (c < 0x20 || c >= 0x7F) return FALSE;
    if (name && (c == ' ' || strchr("()<>[]{}/%", c))) return FALSE;
  }
  return TRUE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string messages(reinterpret_cast<const char *>(data), size);
  static const auto holds = std::make_unique<PRINTERHOLDS>();
  memset(holds.get(), 0x5A, sizeof *holds);
  strcpy(holds->port, kPort);
  int result = ParsePrinterAnswer(messages.c_str(), kTag, holds.get());
  if ((result == 1) != (holds->answered != FALSE) || (result != 1 && result != -1)) abort();
  if (strcmp(holds->port, kPort) != 0) abort();
  if (!IsPrintable(holds->product, sizeof holds->product, FALSE) ||
      !IsPrintable(holds->version, sizeof holds->version, FALSE) ||
      !IsPrintable(holds->revision, sizeof holds->revision, FALSE))
    abort();
  if (holds->knowsMemory ? holds->vmUsed > holds->vmMax : holds->vmUsed || holds->vmMax) abort();
  if (holds->fontCount < 0 || holds->fontCount > HOLDS_MAXFONTS) abort();
  for (int i = 0; i < holds->fontCount; ++i) {
    const HELDFONT &font = holds->fonts[i];
    if (!IsPrintable(font.name, sizeof font.name, TRUE) || font.name[0] == '\0') abort();
    if (font.where != HELD_MEMORY && font.where != HELD_DISK) abort();
    if (i > 0) {
      const HELDFONT &before = holds->fonts[i - 1];
      if (before.where > font.where ||
          (before.where == font.where && strcmp(before.name, font.name) >= 0))
        abort();
    }
  }
  return 0;
}
