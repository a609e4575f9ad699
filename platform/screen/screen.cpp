/*
 * Draws the desktop into a character grid and maps mouse cells back onto it. Render snapshots the
 * desktop, lays it out and tells lists and the menu how many rows they show before it draws; Draw
 * paints a view it is handed and tells nothing. Both leave view_ and layout_ behind for Hit, so a
 * click is judged against what was last drawn.
 */
#include "screen/screen.h"

#include <set>

#include "draw.h"
#include "hit_test.h"

namespace platform::screen {

void Screen::Render(int cols, int rows) {
  // Telling a list its rows may scroll it: look again once it has been told.
  for (int pass = 0; pass < 2; ++pass) {
    generation_ = DesktopGeneration();
    view_ = SnapshotDesktop();
    layout_ = LayoutDesktop(view_, cols, rows);
    // Kept in a variable so that the menu is told on the same pass even when a list was; either
    // one asks for the second look.
    bool toldLists = TellListRows();
    if (!TellMenuRows() && !toldLists) break;
  }
  generation_ = DesktopGeneration();
  rendered_ = true;
  // The old cells must be copied before the draw overwrites grid_, as DrawDesktop takes both.
  previous_ = grid_;
  DrawDesktop(view_, layout_, previous_, &grid_);
}

void Screen::Draw(const DesktopView &view, int cols, int rows) {
  view_ = view;
  layout_ = LayoutDesktop(view_, cols, rows);
  previous_ = grid_;
  DrawDesktop(view_, layout_, previous_, &grid_);
}

bool Screen::Stale(int cols, int rows) const {
  return !rendered_ || generation_ != DesktopGeneration() || grid_.cols() != cols ||
         grid_.rows() != rows;
}

bool Screen::TellListRows() {
  bool told = false;
  std::set<HWND> seen;
  for (size_t i = 0; i < view_.windows.size() && i < layout_.windows.size(); ++i) {
    const WindowView &w = view_.windows[i];
    for (size_t k = 0; k < w.controls.size() && k < layout_.windows[i].controls.size(); ++k) {
      const ControlView &c = w.controls[k];
      if (c.kind != ControlKind::ListBox) continue;
      int rows = layout_.windows[i].controls[k].listRows;
      // Noted before the skip below, or the cleanup would forget a list whose rows had not
      // changed.
      seen.insert(c.hwnd);
      auto it = listRows_.find(c.hwnd);
      if (it != listRows_.end() && it->second == rows) continue;
      listRows_[c.hwnd] = rows;
      SetListVisibleRows(c.hwnd, rows);
      told = true;
    }
  }
  // Forgetting lists that are gone means a new list given a reused handle is told its rows.
  std::erase_if(listRows_, [&](const auto &entry) { return !seen.count(entry.first); });
  return told;
}

bool Screen::TellMenuRows() {
  if (!layout_.popup.open || view_.menu.visibleRows == layout_.popup.visibleRows) return false;
  SetMenuVisibleRows(layout_.popup.visibleRows);
  return true;
}

MouseInput Screen::Hit(int row, int col, MouseAction action, bool shift, bool ctrl) const {
  MouseInput m{};
  if (layout_.tooSmall) return m;  // nothing of the windows shows
  HitTest(view_, layout_, row, col, &m);
  m.action = action;
  m.shift = shift;
  m.ctrl = ctrl;
  if (m.area != HitArea::Control || action != MouseAction::Down) return m;
  for (size_t i = 0; i < view_.windows.size() && i < layout_.windows.size(); ++i) {
    const WindowView &w = view_.windows[i];
    if (w.hwnd != m.window) continue;
    for (size_t k = 0; k < w.controls.size() && k < layout_.windows[i].controls.size(); ++k) {
      const ControlView &c = w.controls[k];
      const ControlBox &b = layout_.windows[i].controls[k];
      if (c.hwnd != m.control || c.kind != ControlKind::ListBox || !c.vscroll) continue;
      if (m.col != b.box.cols - 1 || m.row < 1 || m.row > b.listRows) continue;
      // A press in a list's last column acts as a wheel step: with 5 rows, (5 + 1) / 2 = 3, so
      // rows 1 to 3 scroll up and 4 and 5 down.
      m.action = m.row <= (b.listRows + 1) / 2 ? MouseAction::WheelUp : MouseAction::WheelDown;
    }
  }
  return m;
}

}  // namespace platform::screen
