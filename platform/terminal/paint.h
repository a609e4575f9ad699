// Puts a grid of cells on the ncurses screen: colours by role where the
// terminal has them, attributes alone where it has not, bold for the
// underline where the terminal cannot underline, and plain ASCII
// stand-ins where the locale cannot show the box-drawing characters.
#pragma once

#include "screen/grid.h"

namespace platform::terminal {

class Painter {
 public:
  // Call once ncurses runs.
  void SetUp();
  // Also shows the terminal's cursor at the grid's cursor, or hides it.
  void Paint(const screen::Grid &grid);

 private:
  bool colour_ = false;
  bool utf8_ = false;
  bool underline_ = false;
  bool cursorShown_ = false;
};

// What a character becomes where only ASCII can be shown.
char AsciiStandIn(char32_t ch);

}  // namespace platform::terminal
