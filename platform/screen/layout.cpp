#include "screen/layout.h"

#include <algorithm>
#include <map>

#include "screen/text.h"

namespace platform::screen {
namespace {

int FloorDiv(int a, int b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int CeilDiv(int a, int b) {
  return -FloorDiv(-a, b);
}

bool IsFrame(ControlKind kind) {
  return kind == ControlKind::GroupBox || kind == ControlKind::ListBox;
}
bool IsText(ControlKind kind) {
  return kind == ControlKind::Text || kind == ControlKind::CenteredText;
}

// The dialog-unit boxes of two controls lie apart (they touch at most).
bool ApartInUnits(const ControlView &a, const ControlView &b) {
  return a.x + a.cx <= b.x || b.x + b.cx <= a.x || a.y + a.cy <= b.y || b.y + b.cy <= a.y;
}

// A text sits inside a frame when its middle lies within the frame's units.
bool InsideInUnits(const ControlView &text, const ControlView &frame) {
  int mx = text.x + text.cx / 2, my = text.y + text.cy / 2;
  return mx > frame.x && mx < frame.x + frame.cx && my > frame.y && my < frame.y + frame.cy;
}

int LabelWidth(const std::string &text) {
  return static_cast<int>(ShapeLine(text, true).size());
}

// Width of a drop-down entry: check column, label, accelerator after a tab.
int PopupEntryWidth(const MenuItemView &item) {
  size_t tab = item.text.find('\t');
  if (tab == std::string::npos) return LabelWidth(item.text);
  return LabelWidth(item.text.substr(0, tab)) + 2 + LabelWidth(item.text.substr(tab + 1));
}

int Clamp(int v, int lo, int hi) {
  return std::max(lo, std::min(v, hi));
}

void PlaceMenuBar(const WindowView &w, WindowBox *box) {
  box->menuRow = box->outer.row + 1;
  int left = box->outer.col + 1, right = box->outer.Right();  // right: the frame column
  size_t firstRight = w.menuBar.size();
  for (size_t i = 0; i < w.menuBar.size(); ++i) {
    if (w.menuBar[i].rightJustified) {
      firstRight = i;
      break;
    }
  }
  box->barItems.resize(w.menuBar.size());
  int col = left;
  for (size_t i = 0; i < firstRight; ++i) {
    int cols = LabelWidth(w.menuBar[i].text) + 2;
    box->barItems[i] = MenuBarBox{col, cols};
    col += cols;
  }
  int end = right;
  for (size_t i = w.menuBar.size(); i-- > firstRight;) {
    int cols = LabelWidth(w.menuBar[i].text) + 2;
    end -= cols;
    box->barItems[i] = MenuBarBox{std::max(end, col), cols};
  }
}

// A popup that shows fewer items than this below its bar item goes up.
constexpr int kFewestPopupRows = 4;

void PlacePopup(const DesktopView &view, DesktopLayout *layout) {
  const MenuTrackView &track = view.menu;
  if (!track.active || !track.popupOpen) return;
  const WindowBox *owner = nullptr;
  for (const WindowBox &w : layout->windows) {
    if (w.hwnd == track.window) owner = &w;
  }
  if (owner == nullptr) return;
  int row, col;
  if (owner->iconic) {
    row = owner->outer.row - static_cast<int>(track.items.size()) - 2;
    col = owner->outer.col;
  } else if (track.systemMenu || track.barIndex < 0 ||
             track.barIndex >= static_cast<int>(owner->barItems.size())) {
    row = owner->outer.row + 1;
    col = owner->sysBox.cols > 0 ? owner->sysBox.col : owner->outer.col;
  } else {
    row = owner->menuRow + 1;
    col = owner->barItems[track.barIndex].col;
  }
  int width = 0;
  for (const MenuItemView &item : track.items) width = std::max(width, PopupEntryWidth(item));
  PopupBox &popup = layout->popup;
  popup.open = true;
  popup.window = track.window;
  // The popup keeps off the status line's row; one taller than the rows
  // left shows what fits, scrolled to keep the highlighted item in view.
  int limit = layout->statusRow >= 0 ? layout->statusRow : layout->rows;
  int count = static_cast<int>(track.items.size());
  // Below its bar item while a few items fit there, else as high as it must.
  int shown = std::max(0, std::min(count, limit - std::max(row, 0) - 2));
  if (shown < std::min(count, kFewestPopupRows)) {
    shown = std::max(0, std::min(count, limit - 2));
    row = limit - shown - 2;
  }
  int top = shown < count ? Clamp(track.topIndex, 0, count - shown) : 0;
  popup.visibleRows = shown < count ? shown : 0;
  popup.moreAbove = top > 0;
  popup.moreBelow = top + shown < count;
  popup.outer.cols = width + 7;  // border, blank, check, blank, label, blank, border
  popup.outer.rows = shown + 2;
  popup.outer.col = Clamp(col, 0, std::max(0, layout->cols - popup.outer.cols));
  popup.outer.row = Clamp(row, 0, std::max(0, limit - popup.outer.rows));
  for (int i = 0; i < count; ++i) {
    bool inView = i >= top && i < top + shown;
    popup.itemRows.push_back(inView ? popup.outer.row + 1 + i - top : -1);
  }
}

// Where a column of a window's natural layout goes when the window is
// wider: the list boxes share the extra columns in proportion to their
// widths, and a column moves right by the extra of every list box before
// it, and by part of the one it lies in.
class ColumnMap {
 public:
  ColumnMap(const WindowView &w, const std::vector<ControlBox> &boxes, int extraCols) {
    int total = 0;
    for (size_t i = 0; i < w.controls.size() && i < boxes.size(); ++i) {
      if (w.controls[i].kind != ControlKind::ListBox) continue;
      lists_.push_back({boxes[i].box.col, boxes[i].box.Right(), 0});
      total += boxes[i].box.cols;
    }
    int given = 0;
    for (size_t i = 0; i < lists_.size(); ++i) {
      Span &l = lists_[i];
      l.extra = i + 1 == lists_.size() ? extraCols - given
                                       : extraCols * (l.right - l.left + 1) / std::max(1, total);
      given += l.extra;
    }
  }
  int operator()(int c) const {
    int shift = 0;
    for (const Span &l : lists_) {
      if (c >= l.right)
        shift += l.extra;
      else if (c > l.left)
        shift += l.extra * (c - l.left) / (l.right - l.left);
    }
    return c + shift;
  }

 private:
  struct Span {
    int left, right, extra;
  };
  std::vector<Span> lists_;
};

// The smallest frame that holds the control's cells, -1 when none does.
int EnclosingFrame(const WindowView &w, const std::vector<ControlBox> &boxes, size_t inner) {
  const Rect &r = boxes[inner].box;
  int best = -1;
  for (size_t f = 0; f < w.controls.size() && f < boxes.size(); ++f) {
    if (f == inner || !IsFrame(w.controls[f].kind)) continue;
    const Rect &o = boxes[f].box;
    if (!o.Contains(r.row, r.col) || !o.Contains(r.Bottom(), r.Right())) continue;
    if (best < 0 || o.rows * o.cols < boxes[best].box.rows * boxes[best].box.cols)
      best = static_cast<int>(f);
  }
  return best;
}

// A text is the last of its frame's row when no other text stands to its
// right inside the same frame.
bool LastTextInRow(const WindowView &w, const std::vector<ControlBox> &boxes, size_t t, int frame) {
  for (size_t o = 0; o < w.controls.size() && o < boxes.size(); ++o) {
    if (o == t || !IsText(w.controls[o].kind) || EnclosingFrame(w, boxes, o) != frame) continue;
    if (boxes[o].box.row == boxes[t].box.row && boxes[o].box.col > boxes[t].box.col) return false;
  }
  return true;
}

// A maximised window's controls: the list boxes take the extra rows, and
// what stands below them moves down; they take the extra columns too, and
// what stands beside them moves with their edges. Frames stretch with the
// lists; a text keeps its place in its frame and grows only when it is the
// last of its row there; a button keeps its width, centred where its
// middle went.
void StretchControls(const WindowView &w, int extraCols, int extraRows,
                     std::vector<ControlBox> *boxes) {
  int bandTop = -1, bandBottom = -1;
  for (size_t i = 0; i < w.controls.size() && i < boxes->size(); ++i) {
    if (w.controls[i].kind != ControlKind::ListBox) continue;
    const Rect &r = (*boxes)[i].box;
    bandTop = bandTop < 0 ? r.row : std::min(bandTop, r.row);
    bandBottom = std::max(bandBottom, r.Bottom());
  }
  auto row = [&](int r) {
    if (bandBottom < 0 || r <= bandTop) return r;
    if (r >= bandBottom) return r + extraRows;
    return r + extraRows * (r - bandTop) / (bandBottom - bandTop);
  };
  ColumnMap col(w, *boxes, extraCols);
  const std::vector<ControlBox> natural = *boxes;
  for (size_t i = 0; i < boxes->size() && i < w.controls.size(); ++i) {
    const Rect &n = natural[i].box;
    int left, right;
    if (IsText(w.controls[i].kind)) {
      int frame = EnclosingFrame(w, natural, i);
      const Rect *f = frame < 0 ? nullptr : &natural[frame].box;
      left = f ? col(f->col) + (n.col - f->col) : col(n.col);
      right = left + n.cols - 1;
      if (f && LastTextInRow(w, natural, i, frame))
        right = col(f->Right()) - (f->Right() - n.Right());
    } else if (!IsFrame(w.controls[i].kind)) {
      left = col(n.col + n.cols / 2) - n.cols / 2;
      right = left + n.cols - 1;
    } else {
      left = col(n.col);
      right = col(n.Right());
    }
    int top = row(n.row), bottom = row(n.Bottom());
    (*boxes)[i].box = Rect{top, left, bottom - top + 1, right - left + 1};
    if (w.controls[i].kind == ControlKind::ListBox)
      (*boxes)[i].listRows = std::max(1, bottom - top - 1);
  }
}

}  // namespace

Rect ControlCells(const ControlView &c) {
  Rect r;
  if (IsFrame(c.kind)) {
    r.row = FloorDiv(c.y, 8);
    r.col = FloorDiv(c.x, 4);
    r.rows = std::max(2, FloorDiv(c.y + c.cy, 8) - r.row + 1);
    r.cols = std::max(2, FloorDiv(c.x + c.cx, 4) - r.col + 1);
  } else if (IsText(c.kind)) {
    r.row = FloorDiv(c.y, 8);
    r.col = FloorDiv(c.x, 4);
    r.rows = std::max(1, FloorDiv(c.y + c.cy, 8) - r.row);
    r.cols = std::max(1, CeilDiv(c.x + c.cx, 4) - r.col);
  } else if (c.kind == ControlKind::Edit) {
    // One row, the one its middle falls in, as wide as the edit takes its
    // width to be.
    r.row = FloorDiv(c.y + c.cy / 2, 8);
    r.col = FloorDiv(c.x, 4);
    r.rows = 1;
    r.cols = std::max(1, c.cx / 4);
  } else {  // push buttons: one row, the one their middle falls in
    r.row = FloorDiv(c.y + c.cy / 2, 8);
    r.col = FloorDiv(c.x, 4);
    r.rows = 1;
    r.cols = std::max(1, FloorDiv(c.x + c.cx, 4) - r.col);
  }
  return r;
}

std::vector<ControlBox> LayoutControls(const WindowView &w) {
  const auto &cs = w.controls;
  std::vector<ControlBox> boxes(cs.size());
  for (size_t i = 0; i < cs.size(); ++i) boxes[i].box = ControlCells(cs[i]);

  // A frame that reaches into the row of a control standing below it gives
  // up its last rows (a list box's bottom edge and the buttons under it).
  for (size_t i = 0; i < cs.size(); ++i) {
    if (cs[i].kind != ControlKind::ListBox) continue;
    for (size_t j = 0; j < cs.size(); ++j) {
      if (j == i || cs[j].kind == ControlKind::GroupBox) continue;
      Rect &f = boxes[i].box;
      const Rect &o = boxes[j].box;
      if (cs[j].y >= cs[i].y + cs[i].cy && f.Overlaps(o) && o.row > f.row + 2) {
        f.rows = o.row - f.row;
      }
    }
  }

  // Texts side by side: the right one moves right, keeping its width; a
  // text running into any other control stops where that control begins.
  std::vector<size_t> order;
  for (size_t i = 0; i < cs.size(); ++i) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return cs[a].x < cs[b].x; });
  for (size_t a : order) {
    if (!IsText(cs[a].kind)) continue;
    for (size_t b : order) {
      if (a == b || cs[b].kind == ControlKind::GroupBox) continue;
      Rect &ra = boxes[a].box;
      Rect &rb = boxes[b].box;
      if (!ra.Overlaps(rb) || !ApartInUnits(cs[a], cs[b]) || cs[b].x < cs[a].x + cs[a].cx) continue;
      if (IsText(cs[b].kind)) {
        rb.col = ra.Right() + 1;
      } else {
        ra.cols = std::max(1, rb.col - ra.col);
      }
    }
  }

  // Texts stay inside the frames that hold them.
  for (size_t t = 0; t < cs.size(); ++t) {
    if (!IsText(cs[t].kind)) continue;
    for (size_t f = 0; f < cs.size(); ++f) {
      if (!IsFrame(cs[f].kind) || !InsideInUnits(cs[t], cs[f])) continue;
      Rect &rt = boxes[t].box;
      const Rect &rf = boxes[f].box;
      int left = std::max(rt.col, rf.col + 1);
      int right = std::min(rt.Right(), rf.Right() - 1);
      int top = std::max(rt.row, rf.row + 1);
      int bottom = std::min(rt.Bottom(), rf.Bottom() - 1);
      rt.col = left;
      rt.cols = std::max(0, right - left + 1);
      rt.row = top;
      rt.rows = std::max(0, bottom - top + 1);
    }
  }

  for (size_t i = 0; i < cs.size(); ++i) {
    if (cs[i].kind == ControlKind::ListBox) {
      boxes[i].listRows = std::max(1, boxes[i].box.rows - 2);
    }
  }
  return boxes;
}

void ClientSize(const WindowView &w, const std::vector<ControlBox> &controls, int *cols,
                int *rows) {
  *cols = std::max(1, FloorDiv(w.cx, 4));
  *rows = std::max(1, FloorDiv(w.cy, 8));
  for (size_t i = 0; i < controls.size() && i < w.controls.size(); ++i) {
    if (!w.controls[i].visible) continue;
    *cols = std::max(*cols, controls[i].box.Right() + 1);
    *rows = std::max(*rows, controls[i].box.Bottom() + 1);
  }
}

DesktopLayout LayoutDesktop(const DesktopView &view, int cols, int rows) {
  DesktopLayout layout;
  layout.cols = cols;
  layout.rows = rows;
  std::map<HWND, Rect> placed;  // windows shown as windows, for their owned boxes
  int iconCol = 1;
  for (const WindowView &w : view.windows) {
    WindowBox box;
    box.hwnd = w.hwnd;
    box.iconic = w.iconic;
    box.controls = LayoutControls(w);
    if (w.iconic) {
      int captionCols = LabelWidth(w.caption);
      box.outer = Rect{rows - kIconRows - 2, iconCol, kIconRows, kIconCols};
      box.iconCaption =
          Rect{rows - 2, iconCol, 1, std::max(0, std::min(captionCols, cols - iconCol))};
      iconCol += std::max(kIconCols, captionCols) + 2;
      layout.windows.push_back(std::move(box));
      continue;
    }
    int clientCols, clientRows;
    ClientSize(w, box.controls, &clientCols, &clientRows);
    bool menu = !w.menuBar.empty();
    box.outer.cols = clientCols + 2;
    box.outer.rows = clientRows + 2 + (menu ? 1 : 0);
    if (w.maximized) {
      // The whole desktop but its status line; never less than the window
      // needs.
      int extraCols = std::max(0, cols - box.outer.cols);
      int extraRows = std::max(0, rows - 1 - box.outer.rows);
      StretchControls(w, extraCols, extraRows, &box.controls);
      clientCols += extraCols;
      clientRows += extraRows;
      box.outer.cols += extraCols;
      box.outer.rows += extraRows;
    }
    auto owner = placed.find(w.owner);
    if (owner != placed.end()) {
      box.outer.col = owner->second.col + (owner->second.cols - box.outer.cols) / 2;
      box.outer.row = owner->second.row + (owner->second.rows - box.outer.rows) / 2;
    } else {
      // The template's position is for a screen of 640 x 480 pixels: in a
      // terminal of any size the window stands in the middle.
      box.outer.col = (cols - box.outer.cols) / 2;
      box.outer.row = (rows - box.outer.rows) / 2;
    }
    layout.needCols = std::max(layout.needCols, box.outer.cols);
    layout.needRows = std::max(layout.needRows, box.outer.rows);
    box.outer.col = Clamp(box.outer.col, 0, std::max(0, cols - box.outer.cols));
    box.outer.row = Clamp(box.outer.row, 0, std::max(0, rows - box.outer.rows));
    if (w.hasSysMenu) box.sysBox = Rect{box.outer.row, box.outer.col + 1, 1, 3};
    if (w.hasMinimizeBox) box.minBox = Rect{box.outer.row, box.outer.Right() - 3, 1, 3};
    if (menu) PlaceMenuBar(w, &box);
    box.client =
        Rect{box.outer.row + 1 + (menu ? 1 : 0), box.outer.col + 1, clientRows, clientCols};
    placed[w.hwnd] = box.outer;
    layout.windows.push_back(std::move(box));
  }
  layout.tooSmall = cols < layout.needCols || rows < layout.needRows;
  layout.statusRow = rows - 1;
  for (size_t i = 0; i < layout.windows.size(); ++i) {
    if (view.windows[i].iconic || layout.windows[i].outer.Bottom() < rows - 1) continue;
    if (layout.statusRow >= 0) layout.statusWindow = static_cast<int>(i);
    layout.statusRow = -1;
  }
  PlacePopup(view, &layout);
  return layout;
}

}  // namespace platform::screen
