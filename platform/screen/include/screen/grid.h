// A screen of character cells: what a front end shows, independent of how
// it reaches the user (a terminal, or a test that reads it back).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::screen {

// Attributes of a cell; a cell may carry several.
enum Attr : uint16_t {
  kNormal = 0,
  kGray = 1 << 0,         // disabled or grayed: cannot be used
  kReverse = 1 << 1,      // selected or highlighted
  kBold = 1 << 2,         // emphasis (the active caption, a focused control)
  kFocus = 1 << 3,        // the cell belongs to the control with the focus
  kUnderline = 1 << 4,    // mnemonic letter, the caret row of a focused list
  kDefault = 1 << 5,      // the mark of the default button
  kPlaceholder = 1 << 6,  // stands for a character that cannot be shown
};

// What a cell is part of; a terminal picks its colours by role.
enum class Role : uint8_t {
  Desktop,
  Window,
  Frame,
  Caption,          // caption bar of the active window
  CaptionInactive,  // caption bar of any other window
  MenuBar,
  Menu,  // an open drop-down
  Button,
  ListBox,
  ScrollBar,
  Icon,
  Alert,  // the exclamation sign of a message box
};

struct Cell {
  char32_t ch = U' ';
  uint16_t attrs = kNormal;
  Role role = Role::Desktop;
  bool operator==(const Cell &) const = default;
};

// The character that stands for anything that must not reach the screen.
inline constexpr char32_t kPlaceholderChar = U'\uFFFD';

class Grid {
 public:
  Grid(int cols = 0, int rows = 0) { Resize(cols, rows); }
  void Resize(int cols, int rows);
  void Clear(Role role);

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  bool Inside(int row, int col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }
  // Out-of-range positions read as a blank desktop cell and ignore writes.
  const Cell &At(int row, int col) const;
  void Put(int row, int col, char32_t ch, uint16_t attrs, Role role);
  void AddAttrs(int row, int col, uint16_t attrs);

  // The cursor, where the user types: at most one cell, none by default.
  void SetCursor(int row, int col);
  // False when no cell shows the cursor.
  bool Cursor(int *row, int *col) const;

  // One row as UTF-8, every cell included.
  std::string RowText(int row) const;
  // Finds UTF-8 text within a row: the position of its first cell, the
  // topmost and then leftmost; false when absent or empty.
  bool Find(const std::string &text, int *row, int *col) const;
  bool operator==(const Grid &) const = default;

 private:
  int cols_ = 0;
  int rows_ = 0;
  std::vector<Cell> cells_;
  int cursorRow_ = -1, cursorCol_ = -1;
};

void AppendUtf8(std::string *out, char32_t ch);
// Decodes UTF-8; malformed bytes become the placeholder.
std::u32string DecodeUtf8(const std::string &text);

}  // namespace platform::screen
