// Where everything of the desktop stands in character cells. A column is 4
// dialog units wide and a row 8 high. Dialog units rarely fall on whole
// cells, so each kind of control is placed by its own rule, chosen so that
// the cells keep the order and the nesting the units had: frames (group and
// list boxes) put their borders on the rows and columns their edges fall in,
// so that stacked group boxes share a border; a push button takes the one
// row its middle falls in; a text starts in the cell its left edge falls in
// and is cut where a neighbour or an enclosing frame begins.
#pragma once

#include <vector>

#include "platform/desktop.h"

namespace platform::screen {

struct Rect {
  int row = 0, col = 0, rows = 0, cols = 0;
  bool Contains(int r, int c) const {
    return r >= row && r < row + rows && c >= col && c < col + cols;
  }
  bool Overlaps(const Rect &o) const {
    return row < o.row + o.rows && o.row < row + rows && col < o.col + o.cols && o.col < col + cols;
  }
  int Bottom() const { return row + rows - 1; }
  int Right() const { return col + cols - 1; }
};

// A control's cells, relative to its window's client area.
struct ControlBox {
  Rect box;
  int listRows = 0;  // list boxes: the rows that show items
};

struct MenuBarBox {
  int col = 0;   // desktop column of the item's first cell
  int cols = 0;  // label and a blank either side
};

struct WindowBox {
  HWND hwnd = 0;
  bool iconic = false;
  Rect outer;                        // frame included (iconic: the icon)
  Rect client;                       // desktop cells of the client area
  Rect sysBox, minBox;               // in the caption line; cols 0 when absent
  int menuRow = -1;                  // desktop row of the menu bar, -1 without
  std::vector<MenuBarBox> barItems;  // one per menu bar item
  std::vector<ControlBox> controls;  // one per control, template order
  Rect iconCaption;                  // iconic: the caption line under the icon
};

struct PopupBox {
  bool open = false;
  HWND window = 0;
  Rect outer;                 // border included
  std::vector<int> itemRows;  // desktop row of each item, -1 when scrolled out of view
  int visibleRows = 0;        // items shown when not all are (else 0)
  bool moreAbove = false, moreBelow = false;
};

struct DesktopLayout {
  int cols = 0, rows = 0;
  // The smallest desktop that shows every window whole; tooSmall when the
  // desktop is smaller, and then nothing of the windows is drawn.
  int needCols = 0, needRows = 0;
  bool tooSmall = false;
  // The desktop's status line: its bottom row when no window covers it,
  // else -1. Icons stand above it.
  int statusRow = -1;
  std::vector<WindowBox> windows;  // same order as DesktopView::windows
  PopupBox popup;
};

// Cells of one control from its dialog units, before the neighbours are
// looked at (the rule of its kind).
Rect ControlCells(const ControlView &control);
// The client area's size in cells, large enough for every control.
void ClientSize(const WindowView &window, const std::vector<ControlBox> &controls, int *cols,
                int *rows);
// Places every control of a window, texts cut at their neighbours.
std::vector<ControlBox> LayoutControls(const WindowView &window);
DesktopLayout LayoutDesktop(const DesktopView &view, int cols, int rows);

// Icon size of a minimised window.
inline constexpr int kIconCols = 8;
inline constexpr int kIconRows = 3;

}  // namespace platform::screen
