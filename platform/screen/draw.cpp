/*
 * Paints one frame of the text screen into a Grid from a DesktopView, which says what to show, and
 * a DesktopLayout, which says where. DrawDesktop clears the grid, then draws from back to front:
 * icons, windows in list order, the status row and an open popup, later cells covering earlier
 * ones. Apart from the too-small message, cells go through a Painter, which drops those outside
 * its rectangle. Single-line frames gather in a LineMask first, so that touching edges join. View
 * and layout lists run in parallel: entry i of one belongs to entry i of the other.
 */
#include "draw.h"

#include <algorithm>

#include "screen/text.h"
#include "status.h"

namespace platform::screen {
namespace {

// Directions a line leaves a cell in; the set picks the box-drawing character.
enum : uint8_t { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };

// The direction set is itself the index: kDown | kRight is 10, the top left corner. A single
// direction gives a whole line, as the table has no half lines, and the empty set gives a blank.
char32_t LineChar(uint8_t m) {
  static const char32_t table[16] = {
      U' ',      U'\u2502', U'\u2502', U'\u2502',  // -, up, down, up+down
      U'\u2500', U'\u2518', U'\u2510', U'\u2524',  // left, +up, +down, +both
      U'\u2500', U'\u2514', U'\u250C', U'\u251C',  // right, +up, +down, +both
      U'\u2500', U'\u2534', U'\u252C', U'\u253C'};
  return table[m & 15];
}

// Draws onto the grid, cut at a clipping rectangle.
class Painter {
 public:
  // The grid is borrowed, not owned, and several painters with different rectangles may work on
  // the same one.
  Painter(Grid *grid, Rect clip) : grid_(grid), clip_(clip) {}

  // Fill, Write and Text end here, while AddAttrs and Cursor make the same test themselves.
  // Callers may therefore pass positions outside the rectangle; such cells are skipped one by one.
  void Put(int row, int col, char32_t ch, uint16_t attrs, Role role) {
    if (clip_.Contains(row, col)) grid_->Put(row, col, ch, attrs, role);
  }
  void AddAttrs(int row, int col, uint16_t attrs) {
    if (clip_.Contains(row, col)) grid_->AddAttrs(row, col, attrs);
  }
  void Fill(const Rect &r, Role role) {
    for (int row = r.row; row <= r.Bottom(); ++row) {
      for (int col = r.col; col <= r.Right(); ++col) Put(row, col, U' ', kNormal, role);
    }
  }
  // Writes at most maxCols glyphs; returns the columns used.
  int Write(int row, int col, const Line &line, int maxCols, uint16_t attrs, Role role) {
    // A negative maxCols counts as 0, so callers can pass the result of a subtraction. The count
    // returned includes glyphs that the clipping rectangle then drops.
    int n = std::min<int>(static_cast<int>(line.size()), std::max(0, maxCols));
    for (int i = 0; i < n; ++i) {
      const Glyph &g = line[i];
      uint16_t a = attrs | (g.mnemonic ? kUnderline : 0) | (g.placeholder ? kPlaceholder : 0);
      Put(row, col + i, g.ch, a, role);
    }
    return n;
  }
  void Cursor(int row, int col) {
    if (clip_.Contains(row, col)) grid_->SetCursor(row, col);
  }
  void Text(int row, int col, const std::u32string &s, uint16_t attrs, Role role) {
    for (size_t i = 0; i < s.size(); ++i) Put(row, col + static_cast<int>(i), s[i], attrs, role);
  }

 private:
  Grid *grid_;
  Rect clip_;
};

// Line directions of the frames inside one window's client area.
class LineMask {
 public:
  explicit LineMask(const Rect &area) : area_(area), mask_(area.rows * area.cols, 0) {}
  void Box(const Rect &r) {
    // Each step marks the line's way out of one cell and its way into the next, so a corner gets
    // only its two inward directions. Where two boxes side by side share a column, their common
    // top cell collects left, right and down (4 + 8 + 2 = 14), which LineChar draws as a tee.
    for (int col = r.col; col < r.Right(); ++col) {
      Add(r.row, col, kRight);
      Add(r.row, col + 1, kLeft);
      Add(r.Bottom(), col, kRight);
      Add(r.Bottom(), col + 1, kLeft);
    }
    for (int row = r.row; row < r.Bottom(); ++row) {
      Add(row, r.col, kDown);
      Add(row + 1, r.col, kUp);
      Add(row, r.Right(), kDown);
      Add(row + 1, r.Right(), kUp);
    }
  }
  void Paint(Painter *p, Role role) const {
    for (int row = 0; row < area_.rows; ++row) {
      for (int col = 0; col < area_.cols; ++col) {
        uint8_t m = mask_[row * area_.cols + col];
        // Cells without a line are left alone, so whatever was painted under the frames stays
        // visible between them.
        if (m != 0) p->Put(area_.row + row, area_.col + col, LineChar(m), kNormal, role);
      }
    }
  }

 private:
  // Takes screen positions and turns them into positions within the area. The column needs its own
  // test: one past the right edge would otherwise land on the start of the next row of the mask.
  // Bits are or-ed in, so the order of the boxes does not matter.
  void Add(int row, int col, uint8_t bits) {
    row -= area_.row;
    col -= area_.col;
    if (row < 0 || row >= area_.rows || col < 0 || col >= area_.cols) return;
    mask_[row * area_.cols + col] |= bits;
  }
  Rect area_;
  std::vector<uint8_t> mask_;
};

// Control boxes are relative to the client area; this moves one to screen positions and keeps its
// size. It does not cut the box, which is left to the painter.
Rect Offset(const Rect &r, const Rect &client) {
  return Rect{r.row + client.row, r.col + client.col, r.rows, r.cols};
}

Line Plain(const std::u32string &s) {
  Line line;
  for (char32_t ch : s) line.push_back(Glyph{ch, false, false});
  return line;
}

// The active window has a double border, which LineChar cannot give, so the frame is put cell by
// cell. The runs leave out the corner cells, which are already set.
void DrawFrame(Painter *p, const Rect &o, bool active) {
  char32_t h = active ? U'\u2550' : U'\u2500';
  char32_t v = active ? U'\u2551' : U'\u2502';
  p->Put(o.row, o.col, active ? U'\u2554' : U'\u250C', kNormal, Role::Frame);
  p->Put(o.row, o.Right(), active ? U'\u2557' : U'\u2510', kNormal, Role::Frame);
  p->Put(o.Bottom(), o.col, active ? U'\u255A' : U'\u2514', kNormal, Role::Frame);
  p->Put(o.Bottom(), o.Right(), active ? U'\u255D' : U'\u2518', kNormal, Role::Frame);
  for (int col = o.col + 1; col < o.Right(); ++col) {
    p->Put(o.row, col, h, kNormal, Role::Frame);
    p->Put(o.Bottom(), col, h, kNormal, Role::Frame);
  }
  for (int row = o.row + 1; row < o.Bottom(); ++row) {
    p->Put(row, o.col, v, kNormal, Role::Frame);
    p->Put(row, o.Right(), v, kNormal, Role::Frame);
  }
}

void DrawCaption(Painter *p, const WindowView &w, const WindowBox &box, bool wait,
                 const MenuTrackView &t) {
  Role role = w.active ? Role::Caption : Role::CaptionInactive;
  uint16_t attrs = w.active ? (kReverse | kBold) : kNormal;
  // Each box takes three columns, the width of "[-]", and the caption starts or ends beside it.
  // When nothing is left between them the function returns before drawing the boxes too.
  int left = box.outer.col + 1 + (box.sysBox.cols > 0 ? 3 : 0);
  int right = box.outer.Right() - 1 - (box.minBox.cols > 0 ? 3 : 0);
  if (right < left) return;
  for (int col = left; col <= right; ++col) p->Put(box.outer.row, col, U' ', attrs, role);
  Line title = ShapeLine(w.caption, false);
  // The mark joins the title before the width is worked out, so both are centred as one text, and
  // in a narrow window the end of the title is cut before the mark.
  if (wait) {
    Line mark = Plain(U"\u29D7 ");
    title.insert(title.begin(), mark.begin(), mark.end());
  }
  // One blank is kept at either end. With left 4 and right 20 the width is 15, and a title of 7
  // starts at 5 + (15 - 7) / 2 = 9.
  int width = right - left + 1 - 2;
  int n = std::min<int>(static_cast<int>(title.size()), std::max(0, width));
  int start = left + 1 + (width - n) / 2;
  p->Write(box.outer.row, start, title, n, attrs, role);
  if (box.sysBox.cols > 0) {
    // The system menu, when menu mode is on it, is lit as a bar item is.
    bool lit = t.active && t.window == w.hwnd && t.systemMenu;
    p->Text(box.sysBox.row, box.sysBox.col, U"[-]", lit ? kReverse : kNormal,
            lit ? Role::MenuBar : role);
  }
  if (box.minBox.cols > 0) {
    p->Text(box.minBox.row, box.minBox.col, U"[\u25BC]", kNormal, role);
  }
}

void DrawMenuBar(Painter *p, const WindowView &w, const WindowBox &box, const MenuTrackView &t) {
  for (int col = box.outer.col + 1; col < box.outer.Right(); ++col) {
    p->Put(box.menuRow, col, U' ', kNormal, Role::MenuBar);
  }
  for (size_t i = 0; i < w.menuBar.size() && i < box.barItems.size(); ++i) {
    const MenuItemView &item = w.menuBar[i];
    const MenuBarBox &b = box.barItems[i];
    // Menu mode on the system menu lights the "[-]" box instead, so no bar item is lit then,
    // whatever barIndex holds.
    bool lit = t.active && t.window == w.hwnd && !t.systemMenu && t.barIndex == static_cast<int>(i);
    uint16_t attrs = (item.grayed ? kGray : kNormal) | (lit ? kReverse : kNormal);
    // The columns from the item up to the one before the right border: an item at 15 with the
    // border at 20 has 5. Its text starts one column further in, hence limit - 1 below.
    int limit = box.outer.Right() - b.col;  // never over the frame
    for (int k = 0; k < std::min(b.cols, limit); ++k) {
      p->Put(box.menuRow, b.col + k, U' ', attrs, Role::MenuBar);
    }
    p->Write(box.menuRow, b.col + 1, ShapeLine(item.text, true), std::min(b.cols - 2, limit - 1),
             attrs, Role::MenuBar);
  }
}

// The title is written over the top line that DrawControls has already painted. A blank at either
// end parts it from the line, and the limit of cols - 2 keeps both corners.
void DrawGroupTitle(Painter *p, const ControlView &c, const Rect &r) {
  if (c.text.empty()) return;
  Line title = ShapeLine(c.text, true);
  title.insert(title.begin(), Glyph{U' ', false, false});
  title.push_back(Glyph{U' ', false, false});
  p->Write(r.row, r.col + 1, title, r.cols - 2, c.enabled ? kNormal : kGray, Role::Window);
}

void DrawText(Painter *p, const ControlView &c, const Rect &r) {
  if (r.rows <= 0 || r.cols <= 0) return;
  // The width goes in only when there are rows to wrap into; a single row passes 0 and is cut by n
  // below.
  std::vector<Line> lines = ShapeLines(c.text, true, r.rows > 1 ? r.cols : 0);
  uint16_t attrs = c.enabled ? kNormal : kGray;
  for (int i = 0; i < r.rows && i < static_cast<int>(lines.size()); ++i) {
    const Line &line = lines[i];
    int n = std::min<int>(static_cast<int>(line.size()), r.cols);
    int col = r.col;
    if (c.kind == ControlKind::CenteredText) col += (r.cols - n) / 2;
    p->Write(r.row + i, col, line, n, attrs, Role::Window);
  }
}

void DrawButton(Painter *p, const ControlView &c, const Rect &r) {
  bool def = c.isDefault;
  uint16_t base = c.enabled ? kNormal : kGray;
  for (int col = r.col; col <= r.Right(); ++col) p->Put(r.row, col, U' ', base, Role::Button);
  p->Put(r.row, r.col, def ? U'\u00AB' : U'[', base | (def ? kDefault | kBold : 0), Role::Button);
  p->Put(r.row, r.Right(), def ? U'\u00BB' : U']', base | (def ? kDefault | kBold : 0),
         Role::Button);
  Line label = ShapeLine(c.text, true);
  int inner = r.cols - 2;
  int n = std::min<int>(static_cast<int>(label.size()), std::max(0, inner));
  // The label is centred between the brackets; a label wider than that is cut to n and starts
  // right after the left one.
  int col = r.col + 1 + (inner - n) / 2;
  uint16_t attrs = base | (c.focused ? (kReverse | kBold | kFocus) : kNormal);
  // The focused button shows a bar over its whole label area, one blank either side.
  if (c.focused) {
    // With r.col 10 and Right() 19, a label of 2 starts at 14 and the bar covers 13 to 16. The
    // bounds keep a label that fills the button from pushing the bar over the brackets.
    for (int k = std::max(r.col + 1, col - 1); k <= std::min(r.Right() - 1, col + n); ++k) {
      p->Put(r.row, k, U' ', attrs, Role::Button);
    }
  }
  p->Write(r.row, col, label, n, attrs, Role::Button);
}

void DrawScrollBar(Painter *p, const ControlView &c, const Rect &r, int rows) {
  // The bar lies on the right border, between the corners. With a single row there it shrinks to
  // one double arrow, and with none it is left out.
  int top = r.row + 1, bottom = r.Bottom() - 1, col = r.Right();
  if (bottom < top) return;
  uint16_t attrs = c.enabled ? kNormal : kGray;
  int count = c.itemCount;
  if (bottom == top) {
    p->Put(top, col, U'\u2195', attrs, Role::ScrollBar);
    return;
  }
  p->Put(top, col, U'\u25B2', attrs, Role::ScrollBar);
  p->Put(bottom, col, U'\u25BC', attrs, Role::ScrollBar);
  int track = bottom - top - 1;
  for (int row = top + 1; row < bottom; ++row) p->Put(row, col, U'\u2591', attrs, Role::ScrollBar);
  if (track > 0 && count > rows) {
    int range = count - rows;
    // The thumb's place in proportion to the scroll position, rounded down. With 30 items, 10 rows
    // and a track of 8, topIndex 10 gives 10 * 7 / 20 = 3, and the last position, 20, gives 7, the
    // end of the track. The test above keeps range at 1 or more, so the division holds.
    int pos = std::clamp(c.topIndex, 0, range) * (track - 1) / range;
    p->Put(top + 1 + pos, col, U'\u2588', attrs, Role::ScrollBar);
  }
}

// The widest text of the rows shown.
int WidestText(const ControlView &c, int rows) {
  int widest = 0;
  for (int i = 0; i < rows && i < static_cast<int>(c.items.size()); ++i)
    widest = std::max(widest, static_cast<int>(ShapeLine(c.items[i].text, false).size()));
  return widest;
}

void DrawListBox(Painter *p, const ControlView &c, const ControlBox &b, const Rect &r) {
  uint16_t base = c.enabled ? kNormal : kGray;
  int inner = r.cols - 2;
  // Details stand in a column of their own, after the widest text.
  int detailFrom = r.col + 1 + WidestText(c, b.listRows) + 2;
  for (int i = 0; i < b.listRows; ++i) {
    int row = r.row + 1 + i;
    for (int col = r.col + 1; col < r.Right(); ++col) p->Put(row, col, U' ', base, Role::ListBox);
    // The items hold just the rows from topIndex on: items[i] is item topIndex + i of the whole
    // list. The caret counts in the whole list, so it is compared with index, not with i.
    int index = c.topIndex + i;
    if (i >= static_cast<int>(c.items.size())) continue;
    const ListItemView &item = c.items[i];
    uint16_t attrs = base | (item.selected ? kReverse : kNormal);
    if (c.focused && index == c.caretIndex) attrs |= kUnderline | kFocus;
    for (int col = r.col + 1; col < r.Right(); ++col) p->Put(row, col, U' ', attrs, Role::ListBox);
    p->Write(row, r.col + 1, ShapeLine(item.text, false), inner, attrs, Role::ListBox);
    if (item.note.empty()) continue;
    // The note at the right end, a blank before the border, where it
    // clears the column of texts.
    Line detail = ShapeLine(item.note, false);
    int detailCols = static_cast<int>(detail.size());
    // With Right() 29 a note of 5 takes columns 23 to 27 and leaves 28 blank. A note that would
    // start before detailFrom is left out whole rather than cut.
    int at = r.Right() - 1 - detailCols;
    if (at >= detailFrom) p->Write(row, at, detail, detailCols, attrs, Role::ListBox);
  }
  if (c.vscroll) DrawScrollBar(p, c, r, b.listRows);
  // The caret row of the focused list carries a pointer on the left border,
  // which no colour set hides and which a selected row shows as well; an
  // empty list shows it on its first row.
  int caretRow = c.itemCount == 0 ? 0 : c.caretIndex - c.topIndex;
  if (c.focused && c.border && caretRow >= 0 && caretRow < b.listRows)
    p->Put(r.row + 1 + caretRow, r.col, U'\u25BA', kBold | kFocus, Role::ListBox);
}

// An edit's row: its text from the first character shown, the selection
// reversed while it has the focus, and, with a border, a bracket at either
// end that turns into an arrow where text lies beyond it. The focused edit
// of the active window holds the cursor.
void DrawEdit(Painter *p, const WindowView &w, const ControlView &c, const Rect &r) {
  uint16_t base = c.enabled ? kNormal : kGray;
  int left = r.col + (c.border ? 1 : 0);
  int right = r.Right() - (c.border ? 1 : 0);
  int cols = std::max(0, right - left + 1);
  Line text = ShapeLine(c.text, false);
  // For an edit, topIndex is the first character shown. It and the caret and selection positions
  // index the shaped line directly, so these must count glyphs of that line.
  int first = std::clamp(c.topIndex, 0, static_cast<int>(text.size()));
  for (int i = 0; i < cols; ++i) {
    int index = first + i;
    // The selection runs from selStart up to but not including selEnd, so equal ends select
    // nothing.
    bool selected = c.focused && index >= c.selStart && index < c.selEnd;
    uint16_t attrs = base | (selected ? kReverse : kNormal);
    if (index >= static_cast<int>(text.size())) {
      p->Put(r.row, left + i, U' ', attrs, Role::ListBox);
      continue;
    }
    const Glyph &g = text[index];
    p->Put(r.row, left + i, g.ch, attrs | (g.placeholder ? kPlaceholder : 0), Role::ListBox);
  }
  if (c.border) {
    uint16_t edge = base | (c.focused ? kBold | kFocus : kNormal);
    // With first 5, ten columns and 20 characters, text lies on both sides: 5 > 0 and 15 < 20, so
    // both brackets become arrows.
    bool before = first > 0, after = first + cols < static_cast<int>(text.size());
    p->Put(r.row, r.col, before ? U'◄' : U'[', edge, Role::ListBox);
    p->Put(r.row, r.Right(), after ? U'►' : U']', edge, Role::ListBox);
  }
  // The caret may stand just after the last character, on a blank cell. Outside the columns shown,
  // it sets no cursor.
  int caret = c.caretIndex - first;
  if (c.focused && w.active && caret >= 0 && caret < cols) p->Cursor(r.row, left + caret);
}

// Copies the cells from the same screen positions of the last frame, attributes and roles
// included, so that a list box with redraw off keeps its look while its items change. Its border
// comes along too, over the lines painted for this frame.
void KeepPicture(Painter *p, const Grid &previous, const Rect &r) {
  for (int row = r.row; row <= r.Bottom(); ++row) {
    for (int col = r.col; col <= r.Right(); ++col) {
      const Cell &cell = previous.At(row, col);
      p->Put(row, col, cell.ch, cell.attrs, cell.role);
    }
  }
}

// The exclamation sign of a message box, drawn over its icon control.
void DrawAlert(Painter *p, const Rect &r) {
  p->Text(r.row, r.col, U"/!\\", kBold, Role::Alert);
}

void DrawControls(Painter *p, const WindowView &w, const WindowBox &box, const Grid &previous) {
  // All frames go into one mask before any control is drawn. Painted one by one, the second of two
  // touching frames would overwrite the joint instead of forming a tee or cross. Titles, pointers
  // and scroll bars are put on top of these lines, so the painting has to come before the second
  // loop.
  LineMask lines(box.client);
  for (size_t i = 0; i < w.controls.size(); ++i) {
    const ControlView &c = w.controls[i];
    if (!c.visible) continue;
    if (c.kind == ControlKind::GroupBox || (c.kind == ControlKind::ListBox && c.border)) {
      lines.Box(Offset(box.controls[i].box, box.client));
    }
  }
  lines.Paint(p, Role::Window);
  for (size_t i = 0; i < w.controls.size(); ++i) {
    const ControlView &c = w.controls[i];
    if (!c.visible) continue;
    Rect r = Offset(box.controls[i].box, box.client);
    switch (c.kind) {
      case ControlKind::GroupBox:
        DrawGroupTitle(p, c, r);
        break;
      case ControlKind::Text:
      case ControlKind::CenteredText:
        // Only in a message box does a text of just "!" stand for the icon; elsewhere it is plain
        // text.
        if (w.messageBox && c.text == "!") {
          DrawAlert(p, r);
          break;
        }
        DrawText(p, c, r);
        break;
      case ControlKind::PushButton:
      case ControlKind::DefPushButton:
        DrawButton(p, c, r);
        break;
      case ControlKind::Edit:
        DrawEdit(p, w, c, r);
        break;
      case ControlKind::ListBox:
        if (!c.redraw) {
          KeepPicture(p, previous, r);
          break;
        }
        DrawListBox(p, c, box.controls[i], r);
        if (c.focused) {
          // Marks the focused list on its top border. AddAttrs passes no character or role, so the
          // line and its joints stay as drawn.
          for (int col = r.col; col <= r.Right(); ++col) p->AddAttrs(r.row, col, kBold | kFocus);
        }
        break;
    }
  }
}

void DrawIcon(Painter *p, const WindowView &w, const WindowBox &box) {
  const Rect &o = box.outer;
  LineMask frame(o);
  frame.Box(o);
  frame.Paint(p, Role::Icon);
  for (int col = o.col + 1; col < o.Right(); ++col) {
    p->Put(o.row + 1, col, U'\u2592', kNormal, Role::Icon);
  }
  uint16_t attrs = w.active ? kReverse : kNormal;
  // The caption has a rectangle of its own, which is why the caller passes a painter for the whole
  // screen and not one cut at the icon.
  p->Write(box.iconCaption.row, box.iconCaption.col, ShapeLine(w.caption, false),
           box.iconCaption.cols, attrs, Role::Desktop);
}

void DrawPopup(Painter *p, const MenuTrackView &t, const PopupBox &popup) {
  const Rect &o = popup.outer;
  p->Fill(o, Role::Menu);
  LineMask frame(o);
  frame.Box(o);
  frame.Paint(p, Role::Menu);
  int inner = o.cols - 2;
  // Marks on the border where items lie above or below the view.
  if (popup.moreAbove) p->Put(o.row, o.Right() - 2, U'\u25B2', kNormal, Role::Menu);
  if (popup.moreBelow) p->Put(o.Bottom(), o.Right() - 2, U'\u25BC', kNormal, Role::Menu);
  for (size_t i = 0; i < t.items.size() && i < popup.itemRows.size(); ++i) {
    const MenuItemView &item = t.items[i];
    int row = popup.itemRows[i];
    // A negative row marks an item scrolled out of the popup's view.
    if (row < 0) continue;
    if (item.separator) {
      // A separator replaces the border cells at both ends with tees, so that it joins the frame.
      // It is done before the highlight is looked at and so is never lit.
      p->Put(row, o.col, U'\u251C', kNormal, Role::Menu);
      for (int col = o.col + 1; col < o.Right(); ++col)
        p->Put(row, col, U'\u2500', kNormal, Role::Menu);
      p->Put(row, o.Right(), U'\u2524', kNormal, Role::Menu);
      continue;
    }
    bool lit = t.highlighted == static_cast<int>(i);
    uint16_t attrs = (item.grayed ? kGray : kNormal) | (lit ? kReverse : kNormal);
    for (int col = o.col + 1; col < o.Right(); ++col) p->Put(row, col, U' ', attrs, Role::Menu);
    if (item.checked) p->Put(row, o.col + 2, U'\u2713', attrs, Role::Menu);
    // A tab in the item's text parts the label from the accelerator. Without one, find gives npos
    // and substr takes the whole text as the label.
    size_t tab = item.text.find('\t');
    Line label = ShapeLine(item.text.substr(0, tab), true);
    // Column 2 is kept for the check mark and the label starts at column 4. Its limit ends it at
    // Right() - 2, so the last inner column stays free for the submenu arrow.
    p->Write(row, o.col + 4, label, inner - 4, attrs, Role::Menu);
    if (tab != std::string::npos) {
      Line accel = ShapeLine(item.text.substr(tab + 1), false);
      int n = std::min<int>(static_cast<int>(accel.size()), inner - 4);
      // Right-aligned before the arrow's column: with Right() 30 an accelerator of 6 takes columns
      // 23 to 28. It is written after the label and covers it where the two meet.
      p->Write(row, o.Right() - 1 - n, accel, n, attrs, Role::Menu);
    }
    if (item.popup) p->Put(row, o.Right() - 1, U'\u25BA', attrs, Role::Menu);
  }
}

// The status line's text, cut with an ellipsis to width cells.
Line StatusLine(const DesktopView &view, int width) {
  Line status = ShapeLine(StatusText(view, width), false);
  // With width 10, a text of 14 keeps 9 glyphs and gets the ellipsis as its tenth. A width of 1 or
  // less skips the cut, and the callers' Write limits the text instead.
  if (width > 1 && static_cast<int>(status.size()) > width) {
    status.resize(static_cast<size_t>(width) - 1);
    status.push_back(Glyph{U'\u2026', false, false});
  }
  return status;
}

// A window that covers the status line's row shows a job's progress and
// outcome on its bottom border, between blanks, so that a windowed run at
// the smallest size can read them too.
void DrawStatusOnBorder(Painter *p, const DesktopView &view, const WindowBox &box) {
  if (view.progress.total == 0 && view.progress.text.empty()) return;
  // The six columns left out are a corner, one border cell and a blank at each side. A window 40
  // wide has 34 for the text, and with its blanks it covers columns 2 to 37, counted from the
  // window's left edge.
  int width = box.outer.cols - 6;
  if (width < 1) return;
  Line status = StatusLine(view, width);
  Line framed;
  framed.push_back(Glyph{U' ', false, false});
  framed.insert(framed.end(), status.begin(), status.end());
  framed.push_back(Glyph{U' ', false, false});
  p->Write(box.outer.Bottom(), box.outer.col + 2, framed, width + 2, kNormal, Role::Window);
}

}  // namespace

// In place of windows that would be cut: what size they need, wrapped to
// the desktop's width, in its middle.
void DrawTooSmall(const DesktopView &view, const DesktopLayout &layout, Grid *grid) {
  std::string name = "The program";
  for (const WindowView &w : view.windows) {
    // Owned windows are passed over. If several others have a class name, the last in the list
    // gives the name.
    if (w.owner == 0 && !w.className.empty()) name = w.className;
  }
  // The size is kept on one line: its blanks are no-break spaces (0xA0)
  // until the text is wrapped.
  std::vector<Line> lines =
      ShapeLines(name + " needs a terminal of at least " + std::to_string(layout.needCols) +
                     "\xA0x\xA0" + std::to_string(layout.needRows),
                 false, layout.cols);
  for (Line &line : lines)
    for (Glyph &g : line)
      if (g.ch == U'\u00A0') g.ch = U' ';
  // Text that does not fit starts at the top or left edge instead of at a negative position; this
  // function writes to the grid without a Painter to cut it.
  int top = std::max(0, (layout.rows - static_cast<int>(lines.size())) / 2);
  for (size_t i = 0; i < lines.size(); ++i) {
    int left = std::max(0, (layout.cols - static_cast<int>(lines[i].size())) / 2);
    for (size_t k = 0; k < lines[i].size(); ++k)
      grid->Put(top + static_cast<int>(i), left + static_cast<int>(k), lines[i][k].ch, kBold,
                Role::Desktop);
  }
}

void DrawDesktop(const DesktopView &view, const DesktopLayout &layout, const Grid &previous,
                 Grid *grid) {
  grid->Resize(layout.cols, layout.rows);
  grid->Clear(Role::Desktop);
  // Nothing else is drawn in this case: the layout's windows, menus and status row are not looked
  // at.
  if (layout.tooSmall) {
    DrawTooSmall(view, layout, grid);
    return;
  }
  Rect screen{0, 0, layout.rows, layout.cols};
  Painter desktop(grid, screen);
  // Icons lie on the desktop, under every window.
  for (size_t i = 0; i < view.windows.size() && i < layout.windows.size(); ++i) {
    if (view.windows[i].iconic) DrawIcon(&desktop, view.windows[i], layout.windows[i]);
  }
  // Records whether the wait mark went to the active window's caption. If the active window is an
  // icon, or none is active, the mark goes to the top left corner of the screen below.
  bool waitShown = false;
  for (size_t i = 0; i < view.windows.size() && i < layout.windows.size(); ++i) {
    const WindowView &w = view.windows[i];
    const WindowBox &box = layout.windows[i];
    if (w.iconic) continue;
    // This painter may reach the window's border and caption, while the one for the controls is
    // cut at the client area, so that a control placed beyond it cannot cover the frame or the
    // menu bar.
    Painter p(grid, box.outer);
    p.Fill(box.outer, Role::Window);
    DrawFrame(&p, box.outer, w.active);
    bool wait = view.waitCursor && w.active;
    waitShown = waitShown || wait;
    DrawCaption(&p, w, box, wait, view.menu);
    // This has to follow DrawFrame, since it writes over part of the bottom border.
    if (static_cast<int>(i) == layout.statusWindow) DrawStatusOnBorder(&p, view, box);
    if (box.menuRow >= 0) DrawMenuBar(&p, w, box, view.menu);
    Painter client(grid, box.client);
    DrawControls(&client, w, box, previous);
  }
  if (view.waitCursor && !waitShown) desktop.Text(0, 0, U"\u29D7", kBold, Role::Desktop);
  if (layout.statusRow >= 0) {
    Rect line{layout.statusRow, 0, 1, layout.cols};
    desktop.Fill(line, Role::MenuBar);
    // A line longer than the row ends in an ellipsis, so that it reads as cut.
    desktop.Write(layout.statusRow, 1, StatusLine(view, layout.cols - 2), layout.cols - 2, kNormal,
                  Role::MenuBar);
  }
  // The popup uses the painter of the whole screen, as it may reach beyond the window it belongs
  // to.
  if (layout.popup.open) DrawPopup(&desktop, view.menu, layout.popup);
  // While a menu is open the keys go to it, not to the edit.
  if (view.menu.active) grid->SetCursor(-1, -1);
}

}  // namespace platform::screen
