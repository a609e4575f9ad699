// The desktop in cells, as both front ends show it: it takes the window
// manager's view, lays it out, draws it, tells the list boxes how many rows
// they show, and turns a cell the user clicked into mouse input.
#pragma once

#include <map>

#include "platform/desktop.h"
#include "screen/grid.h"
#include "screen/layout.h"

namespace platform::screen {

class Screen {
 public:
  // Draws the desktop as the window manager holds it now.
  void Render(int cols, int rows);
  // Draws a given view; nothing is asked of or told to the window manager.
  void Draw(const DesktopView &view, int cols, int rows);
  // The desktop changed, or the size differs, since the last Render.
  bool Stale(int cols, int rows) const;

  const Grid &grid() const { return grid_; }

  // The mouse input for a cell of the grid as last drawn. A click on a list
  // box's scroll bar scrolls the list, as the wheel does.
  MouseInput Hit(int row, int col, MouseAction action, bool shift, bool ctrl) const;

 private:
  bool TellListRows();
  // Tells the open popup how many items it shows; true when that changed.
  bool TellMenuRows();

  Grid grid_;
  Grid previous_;
  DesktopView view_;
  DesktopLayout layout_;
  std::map<HWND, int> listRows_;
  unsigned long generation_ = 0;
  bool rendered_ = false;
};

}  // namespace platform::screen
