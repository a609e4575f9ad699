/*
 * Draws a grid of cells into ncurses' stdscr. SetUp asks the terminal once what it can do and
 * keeps the answers as flags; Paint reads those flags for each cell to choose a colour pair,
 * attributes and a character. SetUp therefore has to run first, since it also defines the pairs
 * that Paint names. Paint leaves the refresh to its caller.
 */
#include "paint.h"

#include <curses.h>
#include <langinfo.h>
#include <term.h>

#include <cstring>

namespace platform::terminal {
namespace {

using screen::Cell;
using screen::Role;

// Numbering starts at 1 because ncurses keeps pair 0 for the default colours. kPairGray must stay
// the highest: SetUp measures COLOR_PAIRS against it.
enum Pair : short {
  kPairDesktop = 1,
  kPairWindow,
  kPairCaption,
  kPairAlert,
  kPairGray,
};

short PairOf(Role role) {
  switch (role) {
    case Role::Desktop:
      return kPairDesktop;
    case Role::Caption:
    case Role::Icon:
      return kPairCaption;
    case Role::Alert:
      return kPairAlert;
    default:
      return kPairWindow;
  }
}

}  // namespace

char AsciiStandIn(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return static_cast<char>(ch);
  switch (ch) {
    case U'\u2500':
    case U'\u2550':
      return '-';
    case U'\u2502':
    case U'\u2551':
      return '|';
    case U'\u25B2':
      return '^';
    case U'\u25BC':
      return 'v';
    case U'\u2591':
      return ':';
    case U'\u2588':
    case U'\u2592':
      return '#';
    case U'\u2713':
      return '*';
    case U'\u00AB':
    case U'\u25C4':
      return '<';
    case U'\u00BB':
    case U'\u25BA':
      return '>';
    case U'\u29D7':
      return 'X';
    case U'\u2195':
      return '|';
    default:
      break;
  }
  // Reached only by characters without a case above, so U+2500 has already become '-', while a
  // corner such as U+250C becomes '+' here.
  if (ch >= 0x2500 && ch <= 0x257F) return '+';
  return '?';
}

void Painter::SetUp() {
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const char *smul = tigetstr(const_cast<char *>("smul"));
  // tigetstr gives null for a missing capability and (char *)-1 for a name that is no string
  // capability; neither may be dereferenced.
  underline_ = smul != nullptr && smul != reinterpret_cast<const char *>(-1) && *smul != 0;
  // A terminal may underline only without colours (the Linux console's
  // no_color_video names the underline, bit 2): ncurses then drops it.
  int noColourVideo = tigetnum(const_cast<char *>("ncv"));
  // A missing number comes back negative, and -1 has bit 2 set, so the sign is tested first. An
  // ncv of 18 (16 + 2) counts as naming the underline.
  bool colourKillsUnderline = noColourVideo > 0 && (noColourVideo & 2) != 0;
  // start_color sets COLORS and COLOR_PAIRS, so it must come before the comparisons.
  colour_ = has_colors() && start_color() == OK && COLORS >= 8 && COLOR_PAIRS > kPairGray;
  if (colour_ && colourKillsUnderline) underline_ = false;
  if (!colour_) return;
  // With fewer than 16 colours there is no colour 8: gray text is black, and Paint dims it
  // instead.
  short gray = COLORS >= 16 ? 8 : COLOR_BLACK;
  init_pair(kPairDesktop, COLOR_BLACK, COLOR_CYAN);
  init_pair(kPairWindow, COLOR_BLACK, COLOR_WHITE);
  init_pair(kPairCaption, COLOR_WHITE, COLOR_BLUE);
  init_pair(kPairAlert, COLOR_RED, COLOR_WHITE);
  init_pair(kPairGray, gray, COLOR_WHITE);
}

void Painter::Paint(const screen::Grid &grid) {
  for (int row = 0; row < grid.rows() && row < LINES; ++row) {
    for (int col = 0; col < grid.cols() && col < COLS; ++col) {
      const Cell &cell = grid.At(row, col);
      attr_t attrs = A_NORMAL;
      short pair = 0;
      bool reverse = (cell.attrs & screen::kReverse) != 0;
      if (colour_) {
        pair = PairOf(cell.role);
        // The caption's colour already tells the active window.
        if (cell.role == Role::Caption) reverse = false;
        if ((cell.attrs & screen::kGray) && pair == kPairWindow) pair = kPairGray;
        if ((cell.attrs & screen::kGray) && COLORS < 16) attrs |= A_DIM;
      } else if (cell.attrs & screen::kGray) {
        attrs |= A_DIM;
      }
      // Flipping rather than setting keeps a placeholder distinct inside a cell that is already
      // reversed.
      if (cell.attrs & screen::kPlaceholder) reverse = !reverse;
      if (reverse) attrs |= A_REVERSE;
      if (cell.attrs & screen::kBold) attrs |= A_BOLD;
      if (cell.attrs & screen::kUnderline) {
        // Where the terminal cannot underline (the Linux console), the
        // mnemonic letters are bold, and red where there are colours; a
        // grayed item's letter stays as gray as the rest of it.
        if (underline_) {
          attrs |= A_UNDERLINE;
        } else if (!(cell.attrs & screen::kGray)) {
          attrs |= A_BOLD;
          if (colour_ && pair == kPairWindow) pair = kPairAlert;
        }
      }
      wchar_t text[2] = {static_cast<wchar_t>(cell.ch), 0};
      // Control characters are replaced even under UTF-8, because curses would act on some of
      // them, such as a newline, instead of drawing one cell.
      if (!utf8_ || cell.ch < 0x20 || cell.ch == 0x7F || (cell.ch >= 0x80 && cell.ch < 0xA0)) {
        text[0] = static_cast<wchar_t>(AsciiStandIn(cell.ch));
      }
      cchar_t cc;
      setcchar(&cc, text, attrs, pair, nullptr);
      mvadd_wch(row, col, &cc);
    }
  }
  // The terminal's own cursor stands where the user types, and is hidden
  // everywhere else.
  int row, col;
  bool cursor = grid.Cursor(&row, &col) && row < LINES && col < COLS;
  // Has to follow the loop, as every mvadd_wch moves the cursor.
  if (cursor) move(row, col);
  if (cursor != cursorShown_) curs_set(cursor ? 1 : 0);
  cursorShown_ = cursor;
}

}  // namespace platform::terminal
