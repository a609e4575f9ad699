// Texts as the program gives them (8-bit Windows ANSI, code page 1252)
// turned into the characters a screen shows. Nothing that could act on a
// terminal survives: control characters and undefined bytes become a
// visible placeholder.
#pragma once

#include <string>
#include <vector>

namespace platform::screen {

struct Glyph {
  char32_t ch;
  bool mnemonic;     // the letter that '&' marks
  bool placeholder;  // stands for a character that cannot be shown
};
using Line = std::vector<Glyph>;

// The Unicode character of a Windows-1252 byte; control characters and the
// five undefined bytes give the placeholder.
char32_t AnsiToUnicode(unsigned char byte);
// The Windows-1252 byte of a character, or 0 when the code page has none
// (and for U+0000).
unsigned char UnicodeToAnsi(char32_t ch);

// One line of text. With mnemonics, '&' marks the next letter and "&&"
// stands for '&'.
Line ShapeLine(const std::string &ansi, bool mnemonics);
// Lines broken at line feeds (a CR LF pair counts as one) and, when width
// is above 0, wrapped between words to fit the width.
std::vector<Line> ShapeLines(const std::string &ansi, bool mnemonics, int width);

}  // namespace platform::screen
