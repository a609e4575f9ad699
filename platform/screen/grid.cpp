/*
 * Keeps the screen as one row-major array of cells and converts between UTF-8 and the characters
 * they hold. Resize sets the dimensions and the array together, and the bounds checks elsewhere
 * rely on that match. RowText and Find read the cells back through At. Resize and Clear both drop
 * the cursor, so it has to be set after them.
 */
#include "screen/grid.h"

namespace platform::screen {

void Grid::Resize(int cols, int rows) {
  // Negative sizes become 0, so the product below can't turn into a huge unsigned count.
  cols_ = cols > 0 ? cols : 0;
  rows_ = rows > 0 ? rows : 0;
  cells_.assign(static_cast<size_t>(cols_) * rows_, Cell{});
  cursorRow_ = cursorCol_ = -1;
}

void Grid::Clear(Role role) {
  for (Cell &c : cells_) c = Cell{U' ', kNormal, role};
  cursorRow_ = cursorCol_ = -1;
}

void Grid::SetCursor(int row, int col) {
  bool inside = Inside(row, col);
  // Both fields go to -1 together, which lets Cursor test the row alone.
  cursorRow_ = inside ? row : -1;
  cursorCol_ = inside ? col : -1;
}

bool Grid::Cursor(int *row, int *col) const {
  if (cursorRow_ < 0) return false;
  *row = cursorRow_;
  *col = cursorCol_;
  return true;
}

const Cell &Grid::At(int row, int col) const {
  static const Cell blank{};
  if (!Inside(row, col)) return blank;
  return cells_[static_cast<size_t>(row) * cols_ + col];
}

void Grid::Put(int row, int col, char32_t ch, uint16_t attrs, Role role) {
  if (!Inside(row, col)) return;
  cells_[static_cast<size_t>(row) * cols_ + col] = Cell{ch, attrs, role};
}

void Grid::AddAttrs(int row, int col, uint16_t attrs) {
  if (!Inside(row, col)) return;
  cells_[static_cast<size_t>(row) * cols_ + col].attrs |= attrs;
}

std::string Grid::RowText(int row) const {
  std::string out;
  for (int col = 0; col < cols_; ++col) AppendUtf8(&out, At(row, col).ch);
  return out;
}

bool Grid::Find(const std::string &text, int *row, int *col) const {
  std::u32string needle = DecodeUtf8(text);
  if (needle.empty()) return false;
  int width = static_cast<int>(needle.size());
  for (int r = 0; r < rows_; ++r) {
    // The bound keeps a match within one row: with 10 columns and a needle of 4, c stops at 6.
    for (int c = 0; c + width <= cols_; ++c) {
      bool match = true;
      for (int k = 0; k < width && match; ++k) match = At(r, c + k).ch == needle[k];
      if (!match) continue;
      if (row) *row = r;
      if (col) *col = c;
      return true;
    }
  }
  return false;
}

void AppendUtf8(std::string *out, char32_t ch) {
  // Surrogates and values above U+10FFFF have no valid UTF-8 form.
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = kPlaceholderChar;
  if (ch < 0x80) {
    out->push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out->push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out->push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

std::u32string DecodeUtf8(const std::string &text) {
  std::u32string out;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80             ? 0
                : (b & 0xE0) == 0xC0 ? 1
                : (b & 0xF0) == 0xE0 ? 2
                : (b & 0xF8) == 0xF0 ? 3
                                     : -1;
    if (extra < 0 || i + extra >= text.size() + (extra == 0)) {
      out.push_back(kPlaceholderChar);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: for E2 82 AC, extra is 2 and E2 & 0F gives 2; the
    // loop then makes 0x82 and 0x20AC.
    char32_t ch = extra == 0 ? b : (b & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      ch = (ch << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(kPlaceholderChar);
      // Skips just the lead byte, so characters after a broken sequence survive: E2 41 42 gives
      // the placeholder, 'A' and 'B'.
      ++i;
      continue;
    }
    out.push_back(ch);
    i += extra + 1;
  }
  return out;
}

}  // namespace platform::screen
