/*
 * Finds what lies under a desktop cell by trying the layers from the top down: the open popup,
 * then the windows from last to first, then the icons. The first layer that contains the cell ends
 * the search. HitTest resets the result before it looks, so a cell that nothing covers reports no
 * area and no window. View and layout are paired by index and must come from the same pass.
 */
#include "hit_test.h"

#include <algorithm>

namespace platform::screen {
namespace {

bool HitWindow(const WindowView &w, const WindowBox &box, int row, int col, MouseInput *out) {
  // False is returned just here: a cell inside the frame belongs to this window, even if no part
  // claims it, and windows beneath are not tried.
  if (!box.outer.Contains(row, col)) return false;
  out->window = w.hwnd;
  if (row == box.outer.row) {
    if (box.sysBox.Contains(row, col)) {
      out->area = HitArea::SystemMenuBox;
    } else if (box.minBox.Contains(row, col)) {
      out->area = HitArea::MinimizeBox;
    } else {
      out->area = HitArea::Caption;
    }
    return true;
  }
  if (row == box.menuRow) {
    out->area = HitArea::Client;
    for (size_t i = 0; i < box.barItems.size(); ++i) {
      const MenuBarBox &b = box.barItems[i];
      // The frame column is left out, since a bar item may be wider than the room left for it.
      if (col >= b.col && col < b.col + b.cols && col < box.outer.Right()) {
        out->area = HitArea::MenuBarItem;
        out->index = static_cast<int>(i);
      }
    }
    return true;
  }
  out->area = HitArea::Client;
  if (!box.client.Contains(row, col)) return true;  // the frame
  // Control boxes count from the client area: with the client at row 5 and a box at row 1, a click
  // on row 7 gives r = 2 and out->row = 1.
  int r = row - box.client.row, c = col - box.client.col;
  // Later controls lie over earlier ones only where the layout let them
  // touch; group boxes take no clicks.
  for (size_t i = w.controls.size(); i-- > 0;) {
    const ControlView &cv = w.controls[i];
    if (!cv.visible || cv.kind == ControlKind::GroupBox || i >= box.controls.size()) continue;
    const Rect &b = box.controls[i].box;
    if (!b.Contains(r, c)) continue;
    out->area = HitArea::Control;
    out->control = cv.hwnd;
    out->row = r - b.row;
    out->col = c - b.col;
    return true;
  }
  return true;
}

}  // namespace

void HitTest(const DesktopView &view, const DesktopLayout &layout, int row, int col,
             MouseInput *out) {
  out->area = HitArea::None;
  out->window = 0;
  out->control = 0;
  out->index = -1;
  out->row = 0;
  out->col = 0;
  const PopupBox &popup = layout.popup;
  if (popup.open && popup.outer.Contains(row, col)) {
    out->window = popup.window;
    out->area = HitArea::PopupItem;
    for (size_t i = 0; i < popup.itemRows.size(); ++i) {
      // Items scrolled out of view have row -1 and can't match; on the popup's border, index stays
      // -1.
      if (popup.itemRows[i] == row) out->index = static_cast<int>(i);
    }
    return;
  }
  size_t n = std::min(view.windows.size(), layout.windows.size());
  for (size_t i = n; i-- > 0;) {
    const WindowView &w = view.windows[i];
    const WindowBox &box = layout.windows[i];
    if (w.iconic) continue;
    if (HitWindow(w, box, row, col, out)) return;
  }
  for (size_t i = n; i-- > 0;) {
    const WindowBox &box = layout.windows[i];
    if (!view.windows[i].iconic) continue;
    if (box.outer.Contains(row, col) || box.iconCaption.Contains(row, col)) {
      out->area = HitArea::Icon;
      out->window = box.hwnd;
      return;
    }
  }
}

}  // namespace platform::screen
