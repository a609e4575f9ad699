// Whether a text may reach the terminal as it is: well-formed UTF-8
// without control characters, C0, DEL and C1 alike.
#pragma once

#include <cstddef>
#include <string>

namespace pagelark::test {

// An empty text passes.
inline bool IsPrintableText(const std::string &text) {
  for (size_t at = 0; at < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      if (lead < 0x20 || lead == 0x7F) return false;
      ++at;
      continue;
    }
    // Leads C0 and C1 could only start overlong forms, and those above F4 exceed U+10FFFF; stray
    // continuation bytes get 0 as well.
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || at + length > text.size()) return false;
    // The shift keeps the lead's payload bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
    unsigned long ch = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
      unsigned char next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      ch = (ch << 6) | (next & 0x3F);
    }
    // The smallest value each length may encode; E0 80 80 decodes to 0, below 0x800, and fails as
    // overlong.
    static const unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ch < least[length] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return false;
    if (ch < 0xA0) return false;
    at += length;
  }
  return true;
}

}  // namespace pagelark::test
