// Text from outside as it may go to a terminal.
#include "base/clean_text.h"

// The length of the UTF-8 character at text (1 for a byte that begins
// none), and whether it is printable: no control character, no byte that
// is not UTF-8.
static int CharLength(const unsigned char *text, bool *printable) {
  unsigned char lead = text[0];
  *printable = lead >= 0x20 && lead != 0x7F;
  if (lead < 0x80) return 1;
  *printable = false;
  int length = lead >= 0xC2 && lead <= 0xDF   ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 1;
  unsigned int code = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 1;
    code = (code << 6) | (text[i] & 0x3F);
  }
  // No overlong form, no surrogate, nothing past U+10FFFF: else each byte
  // stands alone. A C1 control is one character, not printable.
  static const unsigned int least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (length == 1 || code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
    return 1;
  *printable = code >= 0xA0;
  return length;
}

std::string CleanText(const char *text) {
  std::string clean;
  const unsigned char *c = (const unsigned char *)text;
  while (*c) {
    bool printable;
    int length = CharLength(c, &printable);
    if (printable)
      clean.append((const char *)c, (size_t)length);
    else
      clean += '?';
    c += length;
  }
  return clean;
}
