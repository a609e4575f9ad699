/*
 * Converts between code page 1252 and Unicode and shapes ANSI text into lines of glyphs.
 * ShapeLines splits the text at line feeds, has ShapeLine resolve the ampersands, and wraps last,
 * so widths count the glyphs shown and not the marks that were removed.
 */
#include "screen/text.h"

#include "screen/grid.h"

namespace platform::screen {
namespace {

// 0x80 to 0x9F of code page 1252; 0 marks the undefined bytes.
constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

Glyph GlyphOf(unsigned char byte, bool mnemonic) {
  char32_t ch = AnsiToUnicode(byte);
  bool placeholder = ch == kPlaceholderChar;
  return Glyph{ch, mnemonic && !placeholder, placeholder};
}

// The width must be above 0, or the loop could stop advancing; ShapeLines calls this only then.
// "hello world" at width 5 finds the blank at index 5, gives "hello", skips the blank and gives
// "world".
std::vector<Line> Wrap(const Line &line, int width) {
  std::vector<Line> out;
  size_t start = 0;
  while (start < line.size()) {
    size_t end = start + static_cast<size_t>(width);
    if (end >= line.size()) {
      out.emplace_back(line.begin() + start, line.end());
      break;
    }
    // Break after the last blank that fits; a word longer than the width is cut.
    size_t brk = end;
    while (brk > start && line[brk].ch != U' ') --brk;
    if (brk == start) {
      out.emplace_back(line.begin() + start, line.begin() + end);
      start = end;
    } else {
      size_t last = brk;
      while (last > start && line[last - 1].ch == U' ') --last;
      out.emplace_back(line.begin() + start, line.begin() + last);
      start = brk;
    }
    while (start < line.size() && line[start].ch == U' ') ++start;
  }
  // An empty line still yields one line, so blank lines in a text keep their row.
  if (out.empty()) out.emplace_back();
  return out;
}

}  // namespace

char32_t AnsiToUnicode(unsigned char byte) {
  if (byte < 0x20 || byte == 0x7F) return kPlaceholderChar;
  if (byte < 0x80 || byte >= 0xA0) return byte;
  char32_t ch = kHigh[byte - 0x80];
  return ch != 0 ? ch : kPlaceholderChar;
}

// Returns 0 for a character the code page lacks. NUL leaves by the first test, so it cannot match
// the zeros that mark undefined bytes in kHigh.
unsigned char UnicodeToAnsi(char32_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<unsigned char>(ch);
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == ch) return static_cast<unsigned char>(0x80 + i);
  }
  return 0;
}

Line ShapeLine(const std::string &ansi, bool mnemonics) {
  Line line;
  bool marked = false;
  for (size_t i = 0; i < ansi.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(ansi[i]);
    if (mnemonics && byte == '&') {
      // A doubled ampersand is a literal one; a single one marks the next glyph and shows nothing
      // itself, so "&File" gives four glyphs with F marked.
      if (i + 1 < ansi.size() && ansi[i + 1] == '&') {
        line.push_back(Glyph{U'&', false, false});
        ++i;
      } else {
        marked = true;
      }
      continue;
    }
    line.push_back(GlyphOf(byte, marked));
    marked = false;
  }
  return line;
}

std::vector<Line> ShapeLines(const std::string &ansi, bool mnemonics, int width) {
  std::vector<Line> out;
  size_t start = 0;
  while (true) {
    size_t lf = ansi.find('\n', start);
    std::string part = ansi.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    // The carriage return of a CR LF pair is dropped here, or it would be shaped into a
    // placeholder.
    if (!part.empty() && part.back() == '\r') part.pop_back();
    Line line = ShapeLine(part, mnemonics);
    if (width > 0) {
      for (Line &l : Wrap(line, width)) out.push_back(std::move(l));
    } else {
      out.push_back(std::move(line));
    }
    // Tested after the push, so an empty text gives one line and "a\n" gives two, the second
    // empty.
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return out;
}

}  // namespace platform::screen
