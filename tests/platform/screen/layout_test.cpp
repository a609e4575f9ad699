// Layout of the program's real dialog templates in character cells.
#include "screen/layout.h"

#include <gtest/gtest.h>

#include "screen/hit_test.h"
#include "support/screen/views.h"

namespace {

using platform::ControlKind;
using platform::DesktopView;
using platform::WindowView;
using platform::screen::DesktopLayout;
using platform::screen::LayoutControls;
using platform::screen::LayoutDesktop;
using platform::screen::Rect;

// Fills in nothing but the windows, in the order given. A test that needs an open popup sets
// view.menu on the result before the layout.
DesktopView Desktop(std::vector<WindowView> windows) {
  DesktopView v;
  v.windows = std::move(windows);
  return v;
}

TEST(LayoutTest, MainWindowFillsAn80By24TerminalWhole) {
  DesktopLayout l = LayoutDesktop(Desktop({pagelark::test::MainView()}), 80, 24);
  const auto &w = l.windows[0];
  EXPECT_EQ(w.outer.row, 0);
  EXPECT_EQ(w.outer.rows, 24);
  EXPECT_EQ(w.outer.col, (80 - w.outer.cols) / 2);  // in the middle, whatever its template says
  EXPECT_LE(w.outer.Right(), 79);
  EXPECT_FALSE(l.tooSmall);
  // Row 0 is the top border with the caption, row 1 the menu bar, rows 2 to 22 the client area and
  // row 23 the bottom border: 1 + 1 + 21 + 1 = 24.
  EXPECT_EQ(w.menuRow, 1);
  EXPECT_EQ(w.client.row, 2);
  EXPECT_EQ(w.client.rows, 21);
}

// Maximized, the window fills the terminal above its status line (all of
// an 80 x 24 one, which it needs whole): the lists take the extra rows and
// columns, the buttons stay below them and no control overlaps another.
TEST(LayoutTest, AMaximizedWindowFillsTheTerminalAndItsListsGrow) {
  WindowView natural = pagelark::test::MainView();
  WindowView maximized = natural;
  maximized.maximized = true;
  for (auto [cols, rows] : {std::pair{80, 24}, std::pair{160, 50}}) {
    const auto before = LayoutDesktop(Desktop({natural}), cols, rows).windows[0];
    const auto after = LayoutDesktop(Desktop({maximized}), cols, rows).windows[0];
    EXPECT_EQ(after.outer.row, 0) << cols;
    EXPECT_EQ(after.outer.col, 0) << cols;
    EXPECT_EQ(after.outer.cols, cols);
    // At 80 x 24 this is max(24, 23) = 24, as the window has no row to give up; at 160 x 50 it is
    // max(24, 49) = 49, and row 49 stays free for the status line.
    EXPECT_EQ(after.outer.rows, std::max(24, rows - 1));
    for (size_t i = 0; i < natural.controls.size(); ++i) {
      const Rect &was = before.controls[i].box, &is = after.controls[i].box;
      if (natural.controls[i].kind == ControlKind::ListBox) {
        EXPECT_GT(is.cols, was.cols) << i;
        // A list takes the window's whole gain in rows: 24 - 24 = 0 on the small terminal, 49 - 24
        // = 25 on the large one.
        EXPECT_EQ(is.rows - was.rows, after.outer.rows - before.outer.rows) << i;
        EXPECT_EQ(after.controls[i].listRows, is.rows - 2) << i;
      }
      // Control boxes count from the client area's corner, and Right and Bottom name the last cell
      // inside a box, hence the limits cols - 1 and rows - 1.
      EXPECT_LE(is.Right(), after.client.cols - 1) << i;
      EXPECT_LE(is.Bottom(), after.client.rows - 1) << i;
      for (size_t j = 0; j < i; ++j) {
        bool frames = natural.controls[i].kind == ControlKind::GroupBox ||
                      natural.controls[j].kind == ControlKind::GroupBox;
        if (!frames) {
          EXPECT_FALSE(is.Overlaps(after.controls[j].box)) << i << " and " << j;
        }
      }
    }
  }
}

// A popup of 62 printers shows what the terminal's rows hold, scrolled to
// its top index, with marks for the items above and below, and never on
// the status line's row.
TEST(LayoutTest, APopupTallerThanTheTerminalScrolls) {
  struct Size {
    int cols, rows;
    bool statusLine;
  };
  for (Size size : {Size{80, 24, false}, Size{100, 32, true}}) {
    SCOPED_TRACE(size.rows);
    DesktopView view = Desktop({pagelark::test::MainView()});
    view.menu.active = true;
    view.menu.window = view.windows[0].hwnd;
    view.menu.barIndex = 0;
    view.menu.popupOpen = true;
    for (UINT id = 39; id < 101; ++id)
      view.menu.items.push_back({"P" + std::to_string(id) + " on LPT1:", id, false, false});
    view.menu.topIndex = 30;
    DesktopLayout l = LayoutDesktop(view, size.cols, size.rows);
    EXPECT_EQ(l.statusRow >= 0, size.statusLine);
    const auto &popup = l.popup;
    // One past the last row the popup may use: 24 on the small terminal, where the window leaves
    // no row for a status line, and 31 on the large one. The bottom border then stands on row 23
    // or 30.
    int limit = size.statusLine ? size.rows - 1 : size.rows;
    EXPECT_EQ(popup.outer.Bottom(), limit - 1);
    int shown = popup.outer.rows - 2;
    EXPECT_EQ(popup.visibleRows, shown);
    EXPECT_TRUE(popup.moreAbove);
    EXPECT_TRUE(popup.moreBelow);
    for (int i = 0; i < 62; ++i) {
      // Item 30 comes just below the top border, item 31 one row lower. Items scrolled out of view
      // keep their entry in itemRows, with -1 for the row.
      bool inView = i >= 30 && i < 30 + shown;
      EXPECT_EQ(popup.itemRows[i], inView ? popup.outer.row + 1 + i - 30 : -1) << i;
    }
    // At the end the view holds the last items, and no mark below.
    view.menu.topIndex = 61;
    // Taken literally, top index 61 would show one item and leave the rest of the popup blank. The
    // layout has to pull the view back until item 61 stands on the last row inside the border.
    l = LayoutDesktop(view, size.cols, size.rows);
    EXPECT_EQ(l.popup.itemRows[61], l.popup.outer.Bottom() - 1);
    EXPECT_FALSE(l.popup.moreBelow);
  }
}

// The main window stands in the middle of a terminal of any size that
// holds it whole; a smaller one is too small, by the size it needs.
TEST(LayoutTest, TheWindowStandsInTheMiddleOrTheTerminalIsTooSmall) {
  const int width =
      LayoutDesktop(Desktop({pagelark::test::MainView()}), 80, 24).windows[0].outer.cols;
  struct Case {
    int cols, rows;
    bool tooSmall;
  };
  // The limits are tried from both sides: width x 24 just fits, one column or one row less does
  // not. 81 x 31 leaves an odd number of spare rows: (31 - 24) / 2 = 3 above the window and 4
  // below.
  const Case cases[] = {{80, 24, false}, {120, 50, false}, {width, 24, false},    {81, 31, false},
                        {60, 30, false}, {80, 23, true},   {width - 1, 24, true}, {40, 12, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows);
    DesktopLayout l = LayoutDesktop(Desktop({pagelark::test::MainView()}), c.cols, c.rows);
    EXPECT_EQ(l.tooSmall, c.tooSmall);
    // The needed size is reported whether or not the terminal holds the window, so it is checked
    // before the small terminals leave the loop.
    EXPECT_EQ(l.needCols, width);
    EXPECT_EQ(l.needRows, 24);
    if (c.tooSmall) continue;
    EXPECT_EQ(l.windows[0].outer.col, (c.cols - width) / 2);
    EXPECT_EQ(l.windows[0].outer.row, (c.rows - 24) / 2);
  }
}

// A list box counts as a frame because it has a border of its own: ten visible items take a box of
// twelve rows.
bool IsFrame(ControlKind k) {
  return k == ControlKind::GroupBox || k == ControlKind::ListBox;
}

// No control covers another: only frames may share border cells, and no
// text or button touches a frame's border.
TEST(LayoutTest, NoControlOverlapsAnotherInAnyTemplate) {
  for (const char *name : {"Pagelark", "AboutBox", "CancelBox"}) {
    SCOPED_TRACE(name);
    WindowView w = pagelark::test::ViewOf(name, 0x100);
    auto boxes = LayoutControls(w);
    for (size_t i = 0; i < boxes.size(); ++i) {
      const Rect &a = boxes[i].box;
      // A box without cells could pass the checks below while its control is nowhere to be seen,
      // so it is ruled out first.
      EXPECT_GT(a.rows * a.cols, 0) << "control " << i << " has no cells";
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        const Rect &b = boxes[j].box;
        bool fi = IsFrame(w.controls[i].kind), fj = IsFrame(w.controls[j].kind);
        if (!fi && !fj) {
          EXPECT_FALSE(a.Overlaps(b)) << "controls " << i << " and " << j;
          continue;
        }
        if (fi && fj) continue;
        const Rect &frame = fi ? a : b;
        const Rect &other = fi ? b : a;
        // The frame without its border: a frame on rows 3 to 7 has an inside of 5 - 2 = 3 rows, 4
        // to 6. The other control may stand inside the frame or outside it, so a plain overlap
        // test would not do, and its cells are tried one by one.
        Rect inner{frame.row + 1, frame.col + 1, frame.rows - 2, frame.cols - 2};
        for (int r = other.row; r <= other.Bottom(); ++r) {
          for (int c = other.col; c <= other.Right(); ++c) {
            bool onFrame = frame.Contains(r, c) && !inner.Contains(r, c);
            EXPECT_FALSE(onFrame) << "control " << (fi ? j : i) << " on the border of "
                                  << (fi ? i : j) << " at " << r << "," << c;
          }
        }
      }
    }
  }
}

TEST(LayoutTest, StackedGroupBoxesShareTheirBorderRows) {
  WindowView w = pagelark::test::ViewOf("Pagelark", 0x100);
  auto boxes = LayoutControls(w);
  // Template order: Status, printer frame, path frame, count frame.
  const Rect &status = boxes[9].box, &printer = boxes[10].box, &path = boxes[11].box,
             &count = boxes[12].box;
  // Edges are inclusive, so equal numbers mean one common row, not two neighbouring ones: if the
  // upper box ends on row 3, the lower one starts on row 3 as well.
  EXPECT_EQ(status.Bottom(), printer.row);
  EXPECT_EQ(printer.Bottom(), path.row);
  EXPECT_EQ(path.row, count.row);
  EXPECT_EQ(path.Right(), count.col);
}

TEST(LayoutTest, FixedTextsGetRoomForAllTheirCharacters) {
  WindowView w = pagelark::test::ViewOf("Pagelark", 0x100);
  auto boxes = LayoutControls(w);
  EXPECT_GE(boxes[7].box.cols, 15);  // "Fonts Selected:"
  EXPECT_GE(boxes[8].box.cols, 3);   // the count, up to three digits
  EXPECT_GE(boxes[6].box.cols, 16);  // the path: a drive and a few directories
  EXPECT_EQ(boxes[0].box.cols, 10);  // buttons: "[ Cancel ]"
  EXPECT_EQ(boxes[1].box.cols, 10);
  // The lists end above the buttons and show ten rows each.
  EXPECT_LT(boxes[2].box.Bottom(), boxes[0].box.row);
  EXPECT_EQ(boxes[2].listRows, 10);
  EXPECT_EQ(boxes[3].listRows, 10);
}

TEST(LayoutTest, ModalBoxIsCentredOverItsOwnerAndAMinimisedWindowIsAnIcon) {
  WindowView main = pagelark::test::MainView();
  WindowView about = pagelark::test::ViewOf("AboutBox", 0x200, main.hwnd);
  DesktopLayout l = LayoutDesktop(Desktop({main, about}), 80, 24);
  const Rect &o = l.windows[0].outer, &b = l.windows[1].outer;
  // One cell of difference is allowed because halves are rounded: a box of 31 columns over an
  // owner of 60 has 29 to split, 14 and 15.
  EXPECT_LE(std::abs((b.col + b.cols / 2) - (o.col + o.cols / 2)), 1);
  EXPECT_LE(std::abs((b.row + b.rows / 2) - (o.row + o.rows / 2)), 1);

  main.iconic = true;
  main.caption = "Downloading Helvetica";
  l = LayoutDesktop(Desktop({main}), 80, 24);
  EXPECT_EQ(l.windows[0].iconCaption.row, 22);  // above the status line
  EXPECT_EQ(l.windows[0].iconCaption.cols, 21);
  EXPECT_EQ(l.windows[0].outer.Bottom(), 21);
  EXPECT_EQ(l.statusRow, 23);
  // The status has either a row of its own or a window's bottom border. With row 23 given to it
  // here, no window has to carry it, hence -1.
  EXPECT_EQ(l.statusWindow, -1);
  l = LayoutDesktop(Desktop({pagelark::test::MainView()}), 80, 24);
  EXPECT_EQ(l.statusRow, -1) << "the window takes every row";
  EXPECT_EQ(l.statusWindow, 0) << "its bottom border shows a job's progress and outcome";
  // With two rows more the window covers rows 1 to 24, as (26 - 24) / 2 = 1, which leaves row 25
  // free for the status line.
  l = LayoutDesktop(Desktop({pagelark::test::MainView()}), 80, 26);
  EXPECT_EQ(l.statusRow, 25);
  EXPECT_EQ(l.statusWindow, -1);
}

TEST(HitTestTest, EveryControlIsHitAtItsCellsAndTheCaptionAtItsBoxes) {
  WindowView main = pagelark::test::MainView();
  DesktopView view = Desktop({main});
  DesktopLayout l = LayoutDesktop(view, 80, 24);
  const auto &wb = l.windows[0];
  for (size_t i = 0; i < main.controls.size(); ++i) {
    if (main.controls[i].kind == ControlKind::GroupBox) continue;
    const Rect &b = wb.controls[i].box;
    platform::MouseInput m{};
    // The pointer is in terminal cells and the control's box in client cells, so the client origin
    // is added here. HitTest has to take both origins off again: its answer is the cell within the
    // control, here the middle row and last column.
    platform::screen::HitTest(view, l, wb.client.row + b.row + b.rows / 2,
                              wb.client.col + b.col + b.cols - 1, &m);
    EXPECT_EQ(m.area, platform::HitArea::Control) << i;
    EXPECT_EQ(m.control, main.controls[i].hwnd) << i;
    EXPECT_EQ(m.row, b.rows / 2) << i;
    EXPECT_EQ(m.col, b.cols - 1) << i;
  }
  struct Case {
    int row, col;
    platform::HitArea area;
    int index;
  };
  // The window fits a terminal of 60 columns, so on one of 80 it starts at column 10 or later, and
  // cell 5,2 lies to its left on the bare desktop. The index names a menu bar item and is -1 for
  // the other areas.
  const Case cases[] = {
      {0, wb.sysBox.col + 1, platform::HitArea::SystemMenuBox, -1},
      {0, wb.minBox.col, platform::HitArea::MinimizeBox, -1},
      {0, wb.outer.col + 20, platform::HitArea::Caption, -1},
      {1, wb.barItems[0].col + 2, platform::HitArea::MenuBarItem, 0},
      {1, wb.barItems[1].col + 1, platform::HitArea::MenuBarItem, 1},
      {1, wb.barItems[2].col + 3, platform::HitArea::MenuBarItem, 2},
      {5, 2, platform::HitArea::None, -1},
  };
  for (const Case &c : cases) {
    platform::MouseInput m{};
    platform::screen::HitTest(view, l, c.row, c.col, &m);
    EXPECT_EQ(m.area, c.area) << c.row << "," << c.col;
    EXPECT_EQ(m.index, c.index) << c.row << "," << c.col;
  }
}

}  // namespace
