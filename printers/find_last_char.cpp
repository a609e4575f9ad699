// Backward search for a character, as the port name is found behind the
// last blank of a printer item's text.
#include "platform/kernel.h"
#include "printers/printers.h"

// Walks back from the terminating NUL; the first character is never
// compared, so a text whose only blank leads it gives NULL.
LPSTR FindLastChar(LPSTR text, char ch) {
  LPSTR at = text + lstrlen(text);
  for (;;) {
    if (*at == ch) return at;
    at = AnsiPrev(text, at);
    if (at == text) return NULL;
  }
}
