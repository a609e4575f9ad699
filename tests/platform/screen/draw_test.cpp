// Drawing the desktop into cells: texts in their places and cut at their
// edges, the looks of the states, and nothing ever drawn that a terminal
// would take as a control.
#include "screen/draw.h"

#include <gtest/gtest.h>

#include "screen/screen.h"
#include "screen/text.h"
#include "support/screen/views.h"

namespace {

using platform::DesktopView;
using platform::WindowView;
using platform::screen::Grid;
using platform::screen::Screen;
namespace scr = platform::screen;

// Holds one screen for a test, which may draw on it several times; the helpers read the cells of
// the last drawing. Text() joins all the rows, mostly to show the picture when a check fails.
struct Drawn {
  Screen screen;
  const Grid &grid() const { return screen.grid(); }
  std::string Text() const {
    std::string out;
    for (int r = 0; r < grid().rows(); ++r) out += grid().RowText(r) + "\n";
    return out;
  }
  bool Find(const std::string &text, int *row = nullptr, int *col = nullptr) const {
    return grid().Find(text, row, col);
  }
};

// Wraps the windows and the menu in a desktop view and draws it. The tests pass the main window
// first and a box over it after. Drawing again on the same Drawn replaces the earlier picture,
// which several tests rely on.
void Draw(Drawn *d, std::vector<WindowView> windows, const platform::MenuTrackView &menu = {},
          int cols = 80, int rows = 24) {
  DesktopView v;
  v.windows = std::move(windows);
  v.menu = menu;
  d->screen.Draw(v, cols, rows);
}

// The column the window's frame starts in (the blanks before it are one
// byte each).
size_t WindowLeft(const Drawn &d) {
  // Looks at the top row only, so it serves for a window whose frame begins there.
  return d.grid().RowText(0).find_first_not_of(' ');
}

TEST(DrawTest, MainWindowShowsItsFramesTextsAndMenuBar) {
  Drawn d;
  Draw(&d, {pagelark::test::MainView()});
  // The window is 42 columns wide, which leaves 19 on either side of it in 80.
  EXPECT_EQ(WindowLeft(d), (80 - 42) / 2u) << "in the middle";
  const char *rows[] = {
      "╔[-]             Pagelark             [▼]╗", "║ Printers  Special                About ║",
      "║ ┌ Status ─────────────────────────────┐║", "║ │Run Minimized                        │║",
      "║ ├─────────────────────────────────────┤║", "║ │PostScript Printer on LPT1:          │║",
      "║ ├──────────────────┬──────────────────┤║", "║ │C:\\FONTS          │Fonts Selected:0  │║",
      "║ └──────────────────┴──────────────────┘║", "║ ┌──────────┐  ┌───────────────────────┐║",
  };
  for (int r = 0; r < 10; ++r) {
    // Rows are UTF-8, in which a frame character takes three bytes, so the piece to compare is
    // measured by the bytes of the expected row and not by its 42 columns.
    EXPECT_EQ(d.grid().RowText(r).substr(WindowLeft(d), std::string(rows[r]).size()), rows[r])
        << d.Text();
  }
  int row, col;
  ASSERT_TRUE(d.Find("«   Ok   »", &row, &col)) << d.Text();
  EXPECT_EQ(row, 21);
  EXPECT_TRUE(d.Find("[ Cancel ]"));
  EXPECT_TRUE(d.Find("╚════"));
}

TEST(DrawTest, LongTextsAreCutAtTheirControlsEdge) {
  WindowView w = pagelark::test::MainView();
  // Each text is longer than its place, the count by two digits only, so a cut one column off
  // would show.
  pagelark::test::ControlById(w, 17)->text = std::string(60, 'S');
  pagelark::test::ControlById(w, 14)->text = std::string(40, 'P');
  pagelark::test::ControlById(w, 13)->text = "12345";
  Drawn d;
  Draw(&d, {w});
  // The box is 37 columns wide inside: 36 of the 60 letters and a blank before the border. The
  // blank after the frame shows that nothing runs out of the window.
  std::string status = "║ │" + std::string(36, 'S') + " │║ ";
  // The two halves have 18 columns each. "Fonts Selected:" takes 15 of them, so three digits of
  // 12345 are left.
  std::string printer = "║ │" + std::string(18, 'P') + "│Fonts Selected:123│║ ";
  EXPECT_EQ(d.grid().RowText(3).substr(WindowLeft(d), status.size()), status);
  EXPECT_EQ(d.grid().RowText(7).substr(WindowLeft(d), printer.size()), printer);
}

// A terminal too small for the window shows the size it needs, wrapped to
// its width, and nothing of the window; the mouse finds nothing there.
TEST(DrawTest, ATerminalTooSmallSaysWhatSizeItNeeds) {
  WindowView w = pagelark::test::MainView();
  w.className = "Pagelark";
  // The first size lacks a single row, the second both rows and columns. The message has 45
  // characters, so at 40 columns it breaks after "least", at 37.
  const struct {
    int cols, rows;
    std::vector<std::string> lines;
  } cases[] = {{80, 23, {"Pagelark needs a terminal of at least 42 x 24"}},
               {40, 12, {"Pagelark needs a terminal of at least", "42 x 24"}}};
  for (const auto &c : cases) {
    Drawn d;
    Draw(&d, {w}, {}, c.cols, c.rows);
    std::string text = d.Text();
    for (const std::string &line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_FALSE(d.Find("Printers")) << text;
    // The corner of the window's frame; finding it would mean that part of the window was drawn.
    EXPECT_FALSE(d.Find("\u2554")) << text;
    // Asks at the middle of the screen, where the window would be if it were drawn.
    EXPECT_EQ(d.screen.Hit(c.rows / 2, c.cols / 2, platform::MouseAction::Down, false, false).area,
              platform::HitArea::None);
  }
}

TEST(DrawTest, AboutAndCancelTextsShowEveryLineAndWrapBetweenWords) {
  WindowView main = pagelark::test::MainView();
  // The box opened over it is the active window, so the main one must not be.
  main.active = false;
  WindowView about = pagelark::test::ViewOf("AboutBox", 0x200, main.hwnd);
  about.caption = "About Pagelark";
  // These line breaks are in the text itself, an empty line among them; the text of the cancel box
  // further down has none and is broken by the drawing.
  about.controls[0].text =
      "Pagelark is a\nSoft Font Downloader\nfor Postscript Printers\n\nv1.0 -- March 1992";
  Drawn d;
  Draw(&d, {main, about});
  int r0, c0;
  ASSERT_TRUE(d.Find("Pagelark is a", &r0, &c0)) << d.Text();
  for (const char *line :
       {"Soft Font Downloader", "for Postscript Printers", "v1.0 -- March 1992"}) {
    EXPECT_TRUE(d.Find(line)) << line << "\n" << d.Text();
  }
  EXPECT_TRUE(d.Find("About Pagelark"));

  WindowView cancel = pagelark::test::ViewOf("CancelBox", 0x300, main.hwnd);
  cancel.controls[0].text = "Downloading will be canceled after current font has been downloaded";
  Draw(&d, {main, cancel});
  // The breaks follow from the width: the longest line has 24 characters, and "canceled after
  // current font" would need 27, so "font" moves to the next line.
  for (const char *line :
       {"Downloading will be", "canceled after current", "font has been downloaded"}) {
    EXPECT_TRUE(d.Find(line)) << line << "\n" << d.Text();
  }
  EXPECT_TRUE(d.Find("«   Ok   »"));
  EXPECT_TRUE(d.Find("[ Cancel ]"));
}

// The status line names the keys of what has the focus: the box while one
// is open, else the focused control of the main window.
TEST(DrawTest, TheStatusLineFollowsTheFocus) {
  WindowView main = pagelark::test::MainView();
  main.active = false;
  WindowView about = pagelark::test::ViewOf("AboutBox", 0x200, main.hwnd);
  WindowView cancel = pagelark::test::ViewOf("CancelBox", 0x300, main.hwnd);
  // A separate view that stays active and has the focus on its Ok button, for the case without a
  // box.
  WindowView focused = pagelark::test::MainView();
  pagelark::test::ControlById(focused, IDOK)->focused = true;
  const struct {
    const char *name;
    std::vector<WindowView> windows;
    const char *status;
  } cases[] = {
      {"main window", {focused}, "Tab Next  Enter Press  F10 Menu  Esc Cancel"},
      {"About box", {main, about}, "Enter Ok  Esc Close"},
      {"Cancel box", {main, cancel}, "Tab Next  Enter Ok  Esc Cancel"},
  };
  for (const auto &c : cases) {
    Drawn d;
    Draw(&d, c.windows, {}, 100, 30);
    int row = -1, col = -1;
    EXPECT_TRUE(d.Find(c.status, &row, &col)) << c.name << "\n" << d.Text();
    // The last of the 30 rows, however much room is left below the window.
    EXPECT_EQ(row, 29) << c.name;
  }
}

TEST(DrawTest, StatesLookAsTheyShould) {
  WindowView w = pagelark::test::MainView();
  w.menuBar[0].grayed = true;    // Printers: grayed
  w.menuBar[1].disabled = true;  // Special: disabled, drawn normally
  pagelark::test::ControlById(w, IDCANCEL)->enabled = false;
  pagelark::test::ControlById(w, IDOK)->focused = true;
  Drawn d;
  Draw(&d, {w});
  int row, col;
  ASSERT_TRUE(d.Find("Printers", &row, &col));
  EXPECT_TRUE(d.grid().At(row, col).attrs & scr::kGray);
  // Find gives the cell of the first letter, and here that letter is the mnemonic.
  EXPECT_TRUE(d.grid().At(row, col).attrs & scr::kUnderline);  // the mnemonic P
  ASSERT_TRUE(d.Find("Special", &row, &col));
  // Disabled alone must not look gray; only the grayed flag does that.
  EXPECT_FALSE(d.grid().At(row, col).attrs & scr::kGray);
  ASSERT_TRUE(d.Find("Cancel", &row, &col));
  EXPECT_TRUE(d.grid().At(row, col).attrs & scr::kGray);
  ASSERT_TRUE(d.Find("Ok", &row, &col));
  EXPECT_TRUE(d.grid().At(row, col).attrs & scr::kReverse);
  // In "«   Ok   »" the mark is four cells before the O, and it carries the look of the default
  // button.
  EXPECT_TRUE(d.grid().At(row, col - 4).attrs & scr::kDefault);
}

TEST(DrawTest, ListShowsSelectionAndScrollBarAndOpenMenuDropsDown) {
  WindowView w = pagelark::test::MainView();
  platform::ControlView *list = pagelark::test::ControlById(w, 12);
  // The names run from FONT100 to FONT129 and only the third, FONT102, is selected. Thirty entries
  // are more than the list can show, which brings up the scroll bar.
  for (int i = 0; i < 30; ++i) list->items.push_back({"FONT" + std::to_string(100 + i), i == 2});
  list->itemCount = 30;
  list->topIndex = 0;
  Drawn d;
  platform::MenuTrackView menu;
  menu.active = true;
  menu.window = w.hwnd;
  // Counted from 0, so this is Special, the second menu of the bar.
  menu.barIndex = 1;
  menu.popupOpen = true;
  menu.items = {pagelark::test::BarItem("&Download PS Header", 32, false),
                pagelark::test::BarItem("", 0, false),
                pagelark::test::BarItem("Type &1 Fonts", 35, false)};
  menu.items[1].separator = true;
  menu.items[2].checked = true;
  menu.items[0].grayed = true;
  menu.highlighted = 2;
  Draw(&d, {w}, menu);
  int row, col;
  ASSERT_TRUE(d.Find("FONT102", &row, &col));
  EXPECT_TRUE(d.grid().At(row, col).attrs & scr::kReverse);
  // The row above is FONT101, which is not selected.
  EXPECT_FALSE(d.grid().At(row - 1, col).attrs & scr::kReverse);
  EXPECT_TRUE(d.Find("▲"));
  EXPECT_TRUE(d.Find("█"));
  ASSERT_TRUE(d.Find("Download PS Header", &row, &col)) << d.Text();
  EXPECT_EQ(row, 3);  // under the menu bar
  EXPECT_TRUE(d.grid().At(row, col).attrs & scr::kGray);
  ASSERT_TRUE(d.Find("✓ Type 1 Fonts", &row, &col)) << d.Text();
  // Columns count from the check mark: the text begins two cells after it and the digit is at 7,
  // as in "✓ Type 1".
  EXPECT_TRUE(d.grid().At(row, col + 2).attrs & scr::kReverse);
  EXPECT_TRUE(d.grid().At(row, col + 7).attrs & scr::kUnderline);  // the 1
  ASSERT_TRUE(d.Find("[-]", &row, &col));
  // While a menu of the bar is open, the box of the system menu stays unlit.
  EXPECT_FALSE(d.grid().At(row, col).attrs & scr::kReverse);

  // Menu mode on the system menu (its popup closed) lights its box.
  menu.systemMenu = true;
  menu.barIndex = -1;
  menu.popupOpen = false;
  menu.items.clear();
  Draw(&d, {w}, menu);
  ASSERT_TRUE(d.Find("[-]", &row, &col));
  // The middle cell of "[-]", the one between the brackets.
  EXPECT_TRUE(d.grid().At(row, col + 1).attrs & scr::kReverse);
}

// The focused list's caret row carries a pointer on the left border, on a
// selected row too, and an empty focused list on its first row; the
// entries' notes stand in one column after the widest text, where it fits.
TEST(DrawTest, TheFocusedListShowsItsCaretAndEntriesTheirDetails) {
  WindowView w = pagelark::test::MainView();
  // The wide window gives the list room for the notes; the narrow one at the end of this test
  // shows what happens without it.
  w.maximized = true;
  platform::ControlView *list = pagelark::test::ControlById(w, 12);
  list->items = {{"C059-Roman", true, "c059-roman.pfb Type 1 PFB"},
                 {"D050000L", false, "d050000l.pfb Type 1 PFB"}};
  list->itemCount = 2;
  list->topIndex = 0;
  list->caretIndex = 0;
  list->focused = true;
  Drawn d;
  Draw(&d, {w}, {}, 120, 30);
  int row, col, detailRow, detailCol;
  ASSERT_TRUE(d.Find("C059-Roman", &row, &col)) << d.Text();
  // The pointer takes the place of the border, one cell before the text, so the entry itself does
  // not shift.
  EXPECT_EQ(d.grid().At(row, col - 1).ch, U'\u25BA');
  EXPECT_TRUE(d.grid().At(row, col).attrs & scr::kReverse);
  ASSERT_TRUE(d.Find("c059-roman.pfb Type 1 PFB", &detailRow, &detailCol)) << d.Text();
  EXPECT_EQ(detailRow, row);
  ASSERT_TRUE(d.Find("d050000l.pfb Type 1 PFB", &row, &col));
  // The second note has 23 characters and the first 25, so it starts two cells further right for
  // both to end in the same column.
  EXPECT_EQ(col, detailCol + 2) << "right-aligned";

  // No entry has the caret now, yet a focused list must still show where the focus is.
  list->caretIndex = -1;
  list->items.clear();
  list->itemCount = 0;
  Draw(&d, {w}, {}, 120, 30);
  EXPECT_TRUE(d.Find("\u25BA")) << d.Text();
  // Only the focus changes here, so the pointer that disappears belongs to it and not to the
  // caret.
  list->focused = false;
  Draw(&d, {w}, {}, 120, 30);
  EXPECT_FALSE(d.Find("\u25BA"));

  // The template's narrow list has no room for the details.
  w = pagelark::test::MainView();
  // Fetched again because the assignment above replaced the controls that the old pointer led to.
  list = pagelark::test::ControlById(w, 12);
  list->items = {{"NimbusSansNarrow-BoldOblique", false, "narrow.pfb Type 1 PFB"},
                 {"A", false, "a.pfb Type 1 PFB"}};
  list->itemCount = 2;
  Draw(&d, {w});
  EXPECT_TRUE(d.Find("NimbusSansNarrow-BoldOb")) << d.Text();
  // The long name leaves no room for a notes column, and then even the short entry "A" goes
  // without its note.
  EXPECT_FALSE(d.Find("a.pfb")) << d.Text();
}

TEST(DrawTest, MinimisedWindowShowsItsCaptionUnderItsIcon) {
  WindowView w = pagelark::test::MainView();
  w.iconic = true;
  w.caption = "Downloading NimbusSanL-Regu";
  Drawn d;
  Draw(&d, {w});
  int row, col;
  ASSERT_TRUE(d.Find("Downloading NimbusSanL-Regu", &row, &col)) << d.Text();
  // The caption is on the row just above the status line, the last but one of 24.
  EXPECT_EQ(row, 22);
  // Nothing of the window's inside may be left when it is an icon.
  EXPECT_FALSE(d.Find("Fonts Selected"));
  // Below, the desktop's status line: the keys of the icon.
  ASSERT_TRUE(d.Find("Enter Restore", &row, &col)) << d.Text();
  EXPECT_EQ(row, 23);
}

TEST(DrawTest, MessageBoxShowsAnExclamationSign) {
  WindowView box{};
  box.hwnd = 0x400;
  box.caption = "Pagelark";
  box.cx = 160;
  box.cy = 50;
  box.hasCaption = true;
  box.active = box.enabled = box.messageBox = true;
  platform::ControlView icon{};
  icon.kind = platform::ControlKind::Text;
  // The view holds a bare "!"; the drawing turns it into the three-cell sign looked for below.
  icon.text = "!";
  icon.x = icon.y = icon.cx = icon.cy = 8;
  icon.visible = icon.enabled = true;
  // Copied from the icon to keep the same y and height, so both must land on one row.
  platform::ControlView text = icon;
  text.text = "No Fonts Selected";
  text.x = 24;
  text.cx = 72;
  box.controls = {icon, text};
  Drawn d;
  Draw(&d, {box});
  int r1, c1, r2, c2;
  ASSERT_TRUE(d.Find("/!\\", &r1, &c1)) << d.Text();
  ASSERT_TRUE(d.Find("No Fonts Selected", &r2, &c2));
  EXPECT_EQ(r1, r2);
  // c1 + 2 is the last cell of the sign, and the text has to begin after it.
  EXPECT_LT(c1 + 2, c2);
}

// Every byte a font name, a file name or a profile value may hold.
TEST(DrawTest, NoControlCharacterIsEverDrawn) {
  std::string all;
  // Begins at 1, because a zero byte would end a C string.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  WindowView w = pagelark::test::MainView();
  w.caption = all;
  w.menuBar[0].text = all;
  pagelark::test::ControlById(w, 17)->text = all;
  // Two terminal sequences, one that would set the title and one that would clear the screen if
  // their escape bytes got through.
  pagelark::test::ControlById(w, 15)->text = "\x1b]0;title\x07\x1b[2J";
  platform::ControlView *list = pagelark::test::ControlById(w, 12);
  // Each entry starts 20 bytes further on, so bytes that are cut off at the edge of one row come
  // into view in another. The last starts at 220, still within the 255.
  for (int i = 0; i < 12; ++i) list->items.push_back({all.substr(i * 20), false});
  list->itemCount = 12;
  Drawn d;
  Draw(&d, {w});
  for (int r = 0; r < d.grid().rows(); ++r) {
    for (int c = 0; c < d.grid().cols(); ++c) {
      char32_t ch = d.grid().At(r, c).ch;
      // Every cell is checked for the three ranges a terminal acts on: below 0x20, 0x7F, and 0x80
      // to 0x9F.
      EXPECT_FALSE(ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) << r << "," << c << " " << (int)ch;
    }
  }
  int row, col;
  // The three bytes are U+FFFD in UTF-8. Each control byte becomes one such character, so BEL and
  // the ESC after it give two in a row, while the printable rest stays as harmless text.
  ASSERT_TRUE(d.Find("\xEF\xBF\xBD]0;title\xEF\xBF\xBD\xEF\xBF\xBD[2J", &row, &col)) << d.Text();
  EXPECT_TRUE(d.grid().At(row, col).attrs & scr::kPlaceholder);
}

TEST(TextTest, Windows1252MapsToUnicode) {
  struct Case {
    unsigned char byte;
    char32_t ch;
  };
  // 0x80 to 0x9F differ from Unicode and need a table, while from 0xA0 on the values are the same.
  // 0x81 and 0x9D have no character in this code page, and controls are replaced as well.
  const Case cases[] = {{'A', U'A'},
                        {0x80, U'\u20AC'},
                        {0x85, U'\u2026'},
                        {0x8A, U'\u0160'},
                        {0x92, U'\u2019'},
                        {0x99, U'\u2122'},
                        {0x9F, U'\u0178'},
                        {0xA0, U'\u00A0'},
                        {0xE9, U'\u00E9'},
                        {0xFF, U'\u00FF'},
                        {0x81, scr::kPlaceholderChar},
                        {0x9D, scr::kPlaceholderChar},
                        {0x1B, scr::kPlaceholderChar},
                        {0x7F, scr::kPlaceholderChar},
                        {0x0A, scr::kPlaceholderChar}};
  for (const Case &c : cases) {
    EXPECT_EQ(scr::AnsiToUnicode(c.byte), c.ch) << (int)c.byte;
    // Many bytes share the placeholder, so only real characters can be turned back into their
    // byte.
    if (c.ch != scr::kPlaceholderChar) {
      EXPECT_EQ(scr::UnicodeToAnsi(c.ch), c.byte) << (int)c.byte;
    }
  }
  // A character outside the code page gives 0, which no real character in the table above maps to.
  EXPECT_EQ(scr::UnicodeToAnsi(U'\u4E00'), 0);
}

TEST(TextTest, MnemonicsAndDoubledAmpersands) {
  // A single "&" marks the next character and is dropped, "&&" gives one plain "&", and the one at
  // the end has nothing to mark and vanishes.
  scr::Line line = scr::ShapeLine("Type &1 && &More&", true);
  std::u32string text;
  std::u32string marked;
  for (const scr::Glyph &g : line) {
    text.push_back(g.ch);
    if (g.mnemonic) marked.push_back(g.ch);
  }
  EXPECT_EQ(text, U"Type 1 & More");
  EXPECT_EQ(marked, U"1M");
  // Without mnemonics the "&" is a character like the others, so all three remain.
  EXPECT_EQ(scr::ShapeLine("A&B", false).size(), 3u);
}

}  // namespace
