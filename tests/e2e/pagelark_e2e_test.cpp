// The real pagelark command in a real terminal (tmux), used as a person
// uses it: reading the window, Tab through the controls, the menus by
// keyboard and mouse, the About box, the run mode, the extended selection
// with Shift, walking to a font directory and downloading fonts to the
// virtual printer while caption and status line tell the progress; text
// from font and file names never acting on the terminal; and the terminal
// given back on every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/pfb.h"
#include "support/tmux/session.h"

using namespace pagelark::test;

namespace {

bool Reverse(const StyledCell &c) {
  return c.reverse;
}
bool Plain(const StyledCell &c) {
  return !c.reverse;
}
bool Underlined(const StyledCell &c) {
  return c.underline;
}
bool NotUnderlined(const StyledCell &c) {
  return !c.underline;
}

// Puts two of Debian's fonts into dir as DING.PFB and SYMBOL.PFB.
void CopyTwoFonts(const std::string &dir) {
  std::filesystem::copy_file(pagelark::test::kDebianFonts + "/D050000L.pfb", dir + "/DING.PFB");
  std::filesystem::copy_file(pagelark::test::kDebianFonts + "/StandardSymbolsPS.pfb",
                             dir + "/SYMBOL.PFB");
}

// A font file of only a first segment whose header line names the font.
std::string FontFileNamed(const std::string &name) {
  return pagelark::test::Pfb()
      .Text("%!PS-AdobeFont-1.0: " + name + " 001.000\n%%EndComments\n")
      .End()
      .Bytes();
}

class PagelarkTerminalTest : public ::testing::TestWithParam<const char *> {
 protected:
  StartOptions Options() const {
    StartOptions options;
    options.term = GetParam();
    return options;
  }
};

TEST_P(PagelarkTerminalTest, APersonReadsTheWindowAndUsesEveryControl) {
  Session s(Options());
  // The window as it starts, whole in 80 x 24, listing the fonts of the
  // directory it started in.
  ASSERT_TRUE(s.ShowsAll({"Pagelark", "Printers", "Special", "About", "Status", "Run Minimized",
                          "PostScript Printer on LPT1:", ".../X11/Type1", "Fonts Selected:0",
                          "C059-BdIta", "NimbusMonoPS-Bold", "Ok", "Cancel"}))
      << s.Screen();
  std::vector<std::string> lines = s.Lines();
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_NE(lines[0].find("\u2554[-]"), std::string::npos) << s.Screen();
  EXPECT_NE(lines[23].find("\u255A"), std::string::npos) << s.Screen();

  // Tab goes OK, Cancel, font list, directory list and back; Shift+Tab back.
  EXPECT_TRUE(s.CellOf("Ok", Reverse)) << s.Screen();
  s.Keys({"Tab"});
  EXPECT_TRUE(s.CellOf("Cancel", Reverse));
  EXPECT_TRUE(s.CellOf("Ok", Plain));
  s.Keys({"Tab"});
  EXPECT_TRUE(s.CellOf("C059-BdIta", Underlined));
  EXPECT_TRUE(s.CellOf("Cancel", Plain));
  s.Keys({"Tab"});
  EXPECT_TRUE(s.CellOf("[-/-]", Underlined));
  EXPECT_TRUE(s.CellOf("C059-BdIta", NotUnderlined));
  s.Keys({"BTab"});
  EXPECT_TRUE(s.CellOf("C059-BdIta", Underlined));
  // In the font list, Shift with the arrows, End and Home extends the
  // selection from where it started.
  int fonts = 0;
  for (const auto &entry : std::filesystem::directory_iterator(pagelark::test::kDebianFonts)) {
    fonts += entry.path().extension() == ".pfb";
  }
  s.Keys({"Home"});
  EXPECT_TRUE(s.Shows("Fonts Selected:1 "));
  s.Keys({"S-Down", "S-Down"});
  EXPECT_TRUE(s.Shows("Fonts Selected:3 ")) << s.Screen();
  s.Keys({"S-End"});
  EXPECT_TRUE(s.Shows("Fonts Selected:" + std::to_string(fonts))) << s.Screen();
  s.Keys({"S-Home"});
  EXPECT_TRUE(s.Shows("Fonts Selected:1 ")) << s.Screen();
  s.Keys({"Tab", "Tab"});
  EXPECT_TRUE(s.CellOf("Ok", Reverse));

  // Each menu by keyboard: Alt+letter, F10, Alt+Space; Escape closes.
  s.Keys({"M-p"});
  EXPECT_TRUE(s.Shows("\u2713 PostScript Printer on LPT1:")) << s.Screen();
  s.Keys({"Right"});
  EXPECT_TRUE(s.ShowsAll({"Download PS Header", "Initialize Printer", "\u2713 Type 1 Fonts",
                          "Macro Files", "Run Windowed"}))
      << s.Screen();
  s.Keys({"Escape", "Escape"});
  EXPECT_TRUE(s.Hides("Download PS Header"));
  EXPECT_TRUE(s.CellOf("rinters", Plain)) << "menu mode left";
  s.Keys({"F10"});
  EXPECT_TRUE(s.CellOf("rinters", Reverse));
  s.Keys({"Right", "Down"});
  EXPECT_TRUE(s.Shows("Initialize Printer")) << s.Screen();
  s.Keys({"Escape", "Escape"});
  EXPECT_TRUE(s.Hides("Initialize Printer"));
  s.Keys({"M-Space"});
  EXPECT_TRUE(s.ShowsAll({"Restore", "Minimize", "Close", "Alt+F4"})) << s.Screen();
  s.Keys({"Escape"});  // the system menu opened by Alt+Space closes with one Escape
  EXPECT_TRUE(s.Hides("Alt+F4"));
  EXPECT_TRUE(s.CellOf("[-]", Plain));
  EXPECT_TRUE(s.CellOf("rinters", Plain));

  // And by the mouse: a click opens a popup, a click on another bar item
  // moves to it, a click on the desktop closes it.
  ASSERT_TRUE(s.Click("Printers"));
  EXPECT_TRUE(s.Shows("\u2713 PostScript Printer on LPT1:")) << s.Screen();
  ASSERT_TRUE(s.Click("Special"));
  EXPECT_TRUE(s.Shows("Download PS Header")) << s.Screen();
  const bool sgr = std::string(GetParam()) == "xterm-256color";
  s.tmux().Bytes(pagelark::test::MouseBytes(sgr, 0, 12, 2));  // on the desktop
  EXPECT_TRUE(s.Hides("Download PS Header")) << s.Screen();
  ASSERT_TRUE(s.Click("[-]"));
  EXPECT_TRUE(s.ShowsAll({"Restore", "Close", "Alt+F4"})) << s.Screen();
  s.tmux().Bytes(pagelark::test::MouseBytes(sgr, 0, 12, 2));
  EXPECT_TRUE(s.Hides("Alt+F4")) << s.Screen();

  // About: by Alt+A, closed with Escape; by a click, closed by clicking its Ok.
  const std::vector<std::string> about = {"About Pagelark", "Pagelark is a", "Soft Font Downloader",
                                          "for Postscript Printers", "v1.0 -- March 1992"};
  s.Keys({"M-a"});
  EXPECT_TRUE(s.ShowsAll(about)) << s.Screen();
  s.Keys({"Escape"});
  EXPECT_TRUE(s.Hides("About Pagelark"));
  ASSERT_TRUE(s.Click("About"));
  EXPECT_TRUE(s.ShowsAll(about)) << s.Screen();
  ASSERT_TRUE(s.Click("Ok"));  // the box's, above the main window's
  EXPECT_TRUE(s.Hides("About Pagelark")) << s.Screen();

  // The run mode: the menu names the mode a choice switches to, the status
  // line the mode in force; after a toggle the item has no mnemonic.
  s.Keys({"M-s", "r"});
  EXPECT_TRUE(s.Shows("Run Windowed")) << s.Screen();
  EXPECT_TRUE(s.Hides("Run Minimized"));
  s.Keys({"M-s"});
  ASSERT_TRUE(s.Shows("Run Minimized")) << s.Screen();
  ASSERT_TRUE(s.Click("Run Minimized"));
  EXPECT_TRUE(s.Hides("Macro Files"));
  EXPECT_TRUE(s.Shows("Run Minimized")) << s.Screen();
  s.Keys({"M-s"});
  EXPECT_TRUE(s.Shows("Macro Files"));
  EXPECT_TRUE(s.CellOf("Run Windowed", NotUnderlined)) << s.Screen();
  s.Keys({"Escape", "Escape"});
  EXPECT_TRUE(s.Hides("Macro Files"));

  // Escape, with no job running, ends the program.
  s.Keys({"Escape"});
  EXPECT_EQ(s.ExitCode(), 0) << s.tmux().CaptureAll();
  EXPECT_EQ(s.TerminalLeftBehind(), "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, PagelarkTerminalTest,
                         ::testing::ValuesIn(pagelark::test::kTerminals),
                         pagelark::test::TerminalName());

// Walks from a directory to its font directory with a double click,
// selects two of Debian's fonts and downloads them, first with the window
// open (caption and status line tell the progress), then minimised (the
// icon's caption does).
TEST(PagelarkDownloadTest, FontsGoToThePrinterWhileCaptionAndStatusLineTellTheProgress) {
  TempDir root;
  std::filesystem::create_directory(root.Path() + "/fonts");
  CopyTwoFonts(root.Path() + "/fonts");
  VirtualPrinter::Options slow;
  slow.rate = 20000;  // two or three seconds a font, long enough to watch
  slow.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(slow);
  StartOptions options;
  options.dir = root.Path();
  options.profile = pagelark::test::WriteProfile(root, "LPT1:", printer.Address());
  Session s(options);

  ASSERT_TRUE(s.ShowsAll({"[fonts]", "Fonts Selected:0"})) << s.Screen();
  ASSERT_TRUE(s.DoubleClick("[fonts]"));
  ASSERT_TRUE(s.ShowsAll({"/fonts ", "D050000L", "StandardSymbolsPS"})) << s.Screen();

  s.Keys({"M-s", "r"});  // Run Windowed
  ASSERT_TRUE(s.Shows("Run Windowed"));
  ASSERT_TRUE(s.Click("D050000L"));
  ASSERT_TRUE(s.Shows("Fonts Selected:1")) << s.Screen();
  s.Keys({"S-Down"});
  ASSERT_TRUE(s.Shows("Fonts Selected:2")) << s.Screen();
  EXPECT_EQ(s.tmux().Format("#{window_bell_flag}"), "0\n");
  s.Keys({"Enter"});
  EXPECT_TRUE(s.ShowsAll({"Downloading D050000L", "Downloading font 1 of 2"})) << s.Screen();
  // At 80 x 24 the window covers the status line: the progress stands on
  // its bottom border, and so does the outcome.
  EXPECT_TRUE(s.Shows(" bytes, ")) << s.Screen();
  EXPECT_TRUE(s.ShowsAll({"Downloading StandardSymbolsPS", "Downloading font 2 of 2"}))
      << s.Screen();
  EXPECT_TRUE(s.ShowsAll({"Run Windowed", "Fonts Selected:0"}, 60000)) << s.Screen();
  EXPECT_TRUE(s.Shows("\u255a\u2550 2 fonts sent to ")) << s.Screen();
  EXPECT_TRUE(s.Hides("Downloading"));
  EXPECT_EQ(s.tmux().Format("#{window_bell_flag}"), "1\n") << "the end of a download beeps";
  ASSERT_TRUE(WaitForJobsBesideQuestions(printer, 2));
  std::vector<pagelark::test::PrinterJob> jobs = JobsBesideQuestions(printer);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].end, "ok") << jobs[0].backChannel;
  EXPECT_EQ(jobs[1].end, "ok") << jobs[1].backChannel;
  std::vector<std::string> resident = printer.ResidentFonts();
  EXPECT_NE(std::find(resident.begin(), resident.end(), "D050000L"), resident.end());
  EXPECT_NE(std::find(resident.begin(), resident.end(), "StandardSymbolsPS"), resident.end());

  // Minimised: the icon at the bottom of the desktop, its caption under it.
  s.Keys({"M-s"});
  ASSERT_TRUE(s.Click("Run Minimized"));  // the item has no mnemonic any more
  ASSERT_TRUE(s.Hides("Macro Files"));
  ASSERT_TRUE(s.Shows("Run Minimized"));
  s.Keys({"Tab", "Tab", "End"});
  ASSERT_TRUE(s.Shows("Fonts Selected:1")) << s.Screen();
  s.Keys({"Enter"});
  // The icon's caption stands above the desktop's status line, which tells
  // the progress of the file, then the download's outcome.
  EXPECT_TRUE(pagelark::test::Eventually([&] {
    std::vector<std::string> lines = s.Lines();
    return lines.size() == 24 && lines[22].find("Downloading") != std::string::npos &&
           lines[23].find(" bytes, ") != std::string::npos &&
           s.Screen().find("Fonts Selected:") == std::string::npos;
  })) << s.Screen();
  ASSERT_TRUE(WaitForJobsBesideQuestions(printer, 3));
  EXPECT_TRUE(pagelark::test::Eventually([&] {
    std::vector<std::string> lines = s.Lines();
    return lines.size() == 24 && lines[22].find("Pagelark") != std::string::npos &&
           lines[23].find(" 1 font sent to PostScript Printer on LPT1:") != std::string::npos;
  })) << s.Screen();
  // A click on the icon brings the window back; Escape ends.
  ASSERT_TRUE(s.DoubleClick("Pagelark"));
  EXPECT_TRUE(s.Shows("Fonts Selected:0")) << s.Screen();
  s.Keys({"Escape"});
  EXPECT_EQ(s.ExitCode(), 0);
  EXPECT_EQ(s.TerminalLeftBehind(), "");
}

// A site of 60 printers on LPT1: to LPT60: and one on a port of another
// name, at 80 x 24: the Printers menu shows what fits above the bottom row
// with a mark for the rest, Home, End and the pages reach every item, and
// each printer chosen there gets the download on its own target.
TEST(PagelarkSiteTest, EveryPrinterOfALongMenuIsReachedAndGetsItsDownload) {
  TempDir root;
  std::filesystem::create_directory(root.Path() + "/fonts");
  CopyTwoFonts(root.Path() + "/fonts");
  std::string devices = "[devices]\r\n", targets = "[targets]\r\n";
  for (int i = 1; i <= 60; ++i) {
    std::string n = std::to_string(i);
    devices.append("P").append(n).append("=PSCRIPT,LPT").append(n).append(":\r\n");
    targets.append("LPT").append(n).append(":=file:").append(root.Path());
    targets.append("/lpt").append(n).append(".prn\r\n");
  }
  devices += "Annex=PSCRIPT,NET1:\r\n";
  targets += "NET1:=file:" + root.Path() + "/net1.prn\r\n";
  StartOptions options;
  options.dir = root.Path() + "/fonts";
  options.profile = root.Write("win.ini", devices + targets);
  Session s(options);
  ASSERT_TRUE(s.ShowsAll({"D050000L", "P1 on LPT1:", "Fonts Selected:0"})) << s.Screen();
  s.Keys({"M-s", "r"});  // Run Windowed
  ASSERT_TRUE(s.Shows("Run Windowed"));

  // The popup runs from under the menu bar to the bottom row (the window
  // covers the status line at 80 x 24), its first item (the last pair)
  // highlighted, a mark at its foot.
  s.Keys({"M-p"});
  ASSERT_TRUE(s.ShowsAll({"Annex on NET1:", "P60 on LPT60:"})) << s.Screen();
  std::vector<std::string> lines = s.Lines();
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_NE(lines[1].find("Printers  Special"), std::string::npos) << s.Screen();
  EXPECT_NE(lines[3].find("Annex on NET1:"), std::string::npos) << s.Screen();
  EXPECT_NE(lines[23].find("\u2500\u25BC\u2500"), std::string::npos) << s.Screen();
  EXPECT_EQ(s.Screen().find("P1 on LPT1:"), std::string::npos) << s.Screen();
  // The last printer stands above the separator and "Printer Fonts...".
  s.Keys({"End"});
  ASSERT_TRUE(s.ShowsAll({"P1 on LPT1:", "Printer Fonts..."})) << s.Screen();
  s.Keys({"Up"});
  EXPECT_TRUE(s.Hides("Annex on NET1:")) << s.Screen();
  s.Keys({"Home", "PageDown", "PageUp", "Down", "Enter"});
  ASSERT_TRUE(s.Shows("P60 on LPT60:")) << s.Screen();
  EXPECT_TRUE(s.Hides("P59 on LPT59:")) << "the menu closed";

  const std::vector<std::pair<std::vector<std::string>, std::string>> choices = {
      {{}, "/lpt60.prn"},
      {{"M-p", "Home", "Enter"}, "/net1.prn"},
      {{"M-p", "End", "Up", "Enter"}, "/lpt1.prn"},
  };
  for (const auto &choice : choices) {
    const std::string target = root.Path() + choice.second;
    SCOPED_TRACE(target);
    s.Keys(choice.first);
    ASSERT_TRUE(s.Click("D050000L"));
    ASSERT_TRUE(s.Shows("Fonts Selected:1")) << s.Screen();
    s.Keys({"Enter"});
    EXPECT_TRUE(pagelark::test::Eventually([&] {
      return pagelark::test::ReadFile(target).size() > 1000;
    })) << s.Screen();
    EXPECT_TRUE(s.ShowsAll({"Fonts Selected:0"}, 30000)) << s.Screen();
  }
  EXPECT_EQ(pagelark::test::ReadFile(root.Path() + "/lpt59.prn"), "");
  s.Keys({"Escape"});
  EXPECT_EQ(s.ExitCode(), 0);
}

// Names a test of a terminal size after it: "80x24".
std::string SizeName(const ::testing::TestParamInfo<std::pair<int, int>> &size) {
  return std::to_string(size.param.first) + "x" + std::to_string(size.param.second);
}

// Input as a person gives it, at 80 x 24 and in a larger terminal: a
// download started by a double click or by a click on Ok runs to its end
// with no further key; a click during a download changes nothing; a click
// and then a resize leave the screen whole; a key whose bytes arrive 60 ms
// apart is one key; the directory list is entered by type-ahead and Enter;
// an icon takes no key but Enter, which restores it.
class PagelarkInputTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(PagelarkInputTest, ClicksAndKeysActOnWhatIsUnderThemAndNeverStick) {
  const int cols = GetParam().first, rows = GetParam().second;
  TempDir root;
  std::filesystem::create_directory(root.Path() + "/fonts");
  CopyTwoFonts(root.Path() + "/fonts");
  VirtualPrinter::Options slow;
  slow.rate = 30000;  // a second or two a font
  slow.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(slow);
  StartOptions options;
  options.dir = root.Path();
  options.profile = pagelark::test::WriteProfile(root, "LPT1:", printer.Address());
  options.cols = cols;
  options.rows = rows;
  Session s(options);
  ASSERT_TRUE(s.ShowsAll({"[fonts]", "Fonts Selected:0"})) << s.Screen();

  // Type-ahead finds the name inside the brackets; Enter enters it.
  s.Keys({"Tab", "Tab", "Tab"});
  ASSERT_TRUE(s.CellOf("[-/-]", Underlined)) << s.Screen();
  s.Keys({"f"});
  ASSERT_TRUE(s.CellOf("[fonts]", Underlined)) << s.Screen();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.ShowsAll({"/fonts ", "D050000L", "StandardSymbolsPS"})) << s.Screen();
  EXPECT_EQ(s.Screen().find("No Fonts Selected"), std::string::npos);

  // An arrow key whose bytes come 60 ms apart, as over a slow link.
  s.Keys({"BTab"});
  ASSERT_TRUE(s.CellOf("D050000L", Underlined)) << s.Screen();
  for (const char *part : {"\033", "[", "B"}) {
    s.tmux().Bytes(part);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  EXPECT_TRUE(s.CellOf("StandardSymbolsPS", Reverse)) << s.Screen();
  EXPECT_TRUE(s.Shows("Fonts Selected:1")) << s.Screen();

  // A double click on a font downloads it, minimised, to its end.
  ASSERT_TRUE(s.DoubleClick("D050000L"));
  ASSERT_TRUE(WaitForJobsBesideQuestions(printer, 1)) << s.Screen();
  EXPECT_TRUE(s.Hides("Downloading")) << s.Screen();
  // The icon takes no key of its hidden controls; Enter restores it.
  s.Keys({"Tab", "Space", "x", "Down"});
  s.Keys({"Enter"});
  ASSERT_TRUE(s.Shows("Fonts Selected:0")) << s.Screen();
  EXPECT_EQ(s.Screen().find("No Fonts Selected"), std::string::npos) << s.Screen();

  // Windowed, a click on Ok downloads the font clicked; a click on the
  // list meanwhile changes nothing.
  s.Keys({"M-s", "r"});
  ASSERT_TRUE(s.Shows("Run Windowed"));
  ASSERT_TRUE(s.Click("StandardSymbolsPS"));
  ASSERT_TRUE(s.Shows("Fonts Selected:1")) << s.Screen();
  ASSERT_TRUE(s.Click("Ok"));
  ASSERT_TRUE(s.Shows("Downloading StandardSymbolsPS")) << s.Screen();
  ASSERT_TRUE(s.Click("D050000L"));
  EXPECT_EQ(s.Screen().find("Cancel Downloading"), std::string::npos) << s.Screen();
  ASSERT_TRUE(WaitForJobsBesideQuestions(printer, 2)) << s.Screen();
  EXPECT_TRUE(s.ShowsAll({"Run Windowed", "Fonts Selected:0"})) << s.Screen();
  EXPECT_TRUE(s.CellOf("D050000L", Plain)) << "the click during the download selected nothing";

  // A click, then a resize: the whole window is drawn again at once.
  ASSERT_TRUE(s.Click("D050000L"));
  ASSERT_TRUE(s.Shows("Fonts Selected:1"));
  s.tmux().Command(
      {"resize-window", "-t", "0", "-x", std::to_string(cols + 7), "-y", std::to_string(rows + 5)});
  EXPECT_TRUE(pagelark::test::Eventually([&] {
    std::vector<std::string> lines = s.Lines();
    int top = (rows + 5 - 24) / 2;
    return static_cast<int>(lines.size()) == rows + 5 &&
           lines[top].find("\u2554[-]") != std::string::npos &&
           lines[top + 23].find("\u255A") != std::string::npos &&
           s.Screen().find("Fonts Selected:1") != std::string::npos;
  })) << s.Screen();
  s.Keys({"Escape"});
  EXPECT_EQ(s.ExitCode(), 0);
  EXPECT_EQ(s.TerminalLeftBehind(), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, PagelarkInputTest,
                         ::testing::Values(std::make_pair(80, 24), std::make_pair(120, 40)),
                         SizeName);

bool Grayed(const StyledCell &c) {
  return c.dim || c.fg == 8;
}

// Waits until the cell before the first cell of text (a list's left
// border) shows the pointer of the focused list's caret row.
bool PointerBeside(Session &s, const std::string &text) {
  return pagelark::test::Eventually([&] {
    std::vector<pagelark::test::StyledRow> rows = s.tmux().CaptureStyled();
    int row, col;
    return pagelark::test::FindCells(rows, text, &row, &col) && col > 0 &&
           rows[row][col - 1].ch == "\u25BA";
  });
}

// Whether the window fills the terminal's width: its frame starts in the
// first column and ends in the last.
bool FillsTheWidth(Session &s, int cols) {
  return pagelark::test::Eventually([&] {
    std::vector<pagelark::test::StyledRow> rows = s.tmux().CaptureStyled();
    return !rows.empty() && static_cast<int>(rows[0].size()) >= cols && rows[0][0].ch == "\u2554" &&
           rows[0][cols - 1].ch == "\u2557";
  });
}

// The browser as a terminal user expects it, at 80 x 24 and 160 x 50:
// pagelark DIR opens there; the focused list shows its caret by a pointer
// (an empty one too); letters typed together are one type-ahead prefix;
// Space selects, Ctrl+Space toggles, Ctrl+A selects every font; entries
// and boxes name files as they are named on disk; a directory that cannot
// be entered says why; Maximize (system menu or a double click on the
// caption) fills the terminal and shows names whole, through resizes, until
// Restore; the system menu offers only what works; and where the terminal
// has a row below the window, the status line names the entry's file and,
// while a box is open, the box's keys.
class PagelarkBrowseTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(PagelarkBrowseTest, ListsNamesAndAWindowThatGrows) {
  const int cols = GetParam().first, rows = GetParam().second;
  const bool statusLine = rows > 24;  // at 80 x 24 the window covers it
  TempDir root;
  for (const char *dir : {"sbin", "share", "src"})
    std::filesystem::create_directory(root.Path() + "/" + dir);
  const std::string share = root.Path() + "/share/";
  std::filesystem::copy_file(kDebianFonts + "/D050000L.pfb", share + "ding.pfb");
  std::filesystem::copy_file(kDebianFonts + "/D050000L.pfb", share + "truncated copy.pfb");
  std::filesystem::copy_file(kDebianFonts + "/NimbusSansNarrow-BoldOblique.pfb",
                             share + "narrow.pfb");
  StartOptions options;
  options.dir = "/";
  options.args = {root.Path()};
  options.profile =
      pagelark::test::WriteProfile(root, "LPT1:", "file:" + root.Path() + "/printer.prn");
  options.cols = cols;
  options.rows = rows;
  Session s(options);
  ASSERT_TRUE(s.ShowsAll({"[sbin]", "[share]", "Fonts Selected:0"})) << s.Screen();

  // The empty font list shows that it has the focus, on its first row; the
  // directory list then shows its caret.
  s.Keys({"Tab", "Tab"});
  EXPECT_TRUE(pagelark::test::Eventually([&] {
    int row, col, markRow, markCol;
    std::vector<pagelark::test::StyledRow> styled = s.tmux().CaptureStyled();
    return pagelark::test::FindCells(styled, "[-/-]", &row, &col) &&
           pagelark::test::FindCells(styled, "\u25BA", &markRow, &markCol) && markRow == row &&
           markCol > col;
  })) << s.Screen();
  s.Keys({"Tab"});
  EXPECT_TRUE(PointerBeside(s, "[-/-]")) << s.Screen();
  s.Keys({"s", "h"});
  EXPECT_TRUE(PointerBeside(s, "[share]")) << s.Screen();
  EXPECT_TRUE(s.CellOf("[share]", Underlined));
  s.Keys({"Enter"});
  ASSERT_TRUE(s.ShowsAll({"D050000L", "NimbusSansNarrow-BoldOb"})) << s.Screen();
  EXPECT_EQ(s.Screen().find("NimbusSansNarrow-BoldOblique"), std::string::npos) << s.Screen();

  // Space selects what the arrows selected already; Ctrl+Space toggles;
  // Ctrl+A selects every font.
  s.Keys({"BTab", "Home"});
  ASSERT_TRUE(PointerBeside(s, "D050000L")) << s.Screen();
  ASSERT_TRUE(s.Shows("Fonts Selected:1 ")) << s.Screen();
  s.Keys({"Space"});
  EXPECT_TRUE(s.Shows("Fonts Selected:1 ")) << s.Screen();
  s.Keys({"C-Space"});
  EXPECT_TRUE(s.Shows("Fonts Selected:0 ")) << s.Screen();
  s.Keys({"C-a"});
  EXPECT_TRUE(s.Shows("Fonts Selected:3 ")) << s.Screen();
  // The two copies of one font are told apart by their files, named with
  // the kind of font beside the font name.
  if (statusLine) {
    EXPECT_TRUE(s.Shows("| D050000L  ding.pfb Type 1 PFB")) << s.Screen();
    s.Keys({"C-Down"});
    EXPECT_TRUE(s.Shows("| D050000L  truncated copy.pfb Type 1 PFB")) << s.Screen();
  }

  // The system menu: Move and Size grayed, no Switch To; Maximize fills
  // the terminal and shows the names whole, and where the list has room
  // (not at 80 columns) each entry's file and kind beside it.
  s.Keys({"M-Space"});
  ASSERT_TRUE(s.Shows("Maximize")) << s.Screen();
  EXPECT_TRUE(s.CellOf("Move", Grayed)) << s.Screen();
  EXPECT_TRUE(s.CellOf("Size", Grayed));
  EXPECT_TRUE(s.CellOf("Restore", Grayed));
  EXPECT_TRUE(s.CellOf("Maximize", [](const StyledCell &c) { return !Grayed(c); }));
  EXPECT_EQ(s.Screen().find("Switch To"), std::string::npos) << s.Screen();
  s.Keys({"x"});
  ASSERT_TRUE(FillsTheWidth(s, cols)) << s.Screen();
  EXPECT_TRUE(s.Shows("NimbusSansNarrow-BoldOblique")) << s.Screen();
  if (cols >= 160) {
    EXPECT_TRUE(s.ShowsAll(
        {"narrow.pfb Type 1 PFB", "ding.pfb Type 1 PFB", "truncated copy.pfb Type 1 PFB"}))
        << s.Screen();
  } else {
    // A note is shown whole or not at all.
    EXPECT_EQ(s.Screen().find("narrow.pfb"), std::string::npos) << s.Screen();
  }
  EXPECT_EQ(static_cast<int>(s.Lines().size()), rows);
  s.Keys({"M-Space"});
  ASSERT_TRUE(s.Shows("Maximize")) << s.Screen();
  EXPECT_TRUE(s.CellOf("Maximize", Grayed));
  EXPECT_TRUE(s.CellOf("Restore", [](const StyledCell &c) { return !Grayed(c); }));
  s.Keys({"Escape"});
  // A larger terminal, and back: the window stays maximized.
  for (int grow : {12, 0}) {
    s.tmux().Command({"resize-window", "-t", "0", "-x", std::to_string(cols + grow), "-y",
                      std::to_string(rows + grow / 3)});
    EXPECT_TRUE(FillsTheWidth(s, cols + grow)) << grow << "\n" << s.Screen();
  }
  // Restore brings back the template's size.
  s.Keys({"M-Space", "r"});
  EXPECT_TRUE(s.Hides("NimbusSansNarrow-BoldOblique")) << s.Screen();
  EXPECT_FALSE(FillsTheWidth(s, cols)) << s.Screen();
  // A double click on the caption maximizes, another restores.
  ASSERT_TRUE(s.DoubleClick("Pagelark"));
  EXPECT_TRUE(FillsTheWidth(s, cols)) << s.Screen();
  ASSERT_TRUE(s.DoubleClick("Pagelark"));
  EXPECT_TRUE(s.Hides("NimbusSansNarrow-BoldOblique")) << s.Screen();

  // While a box is open the status line names its keys.
  if (statusLine) {
    s.Keys({"M-a"});
    ASSERT_TRUE(s.Shows("About Pagelark")) << s.Screen();
    EXPECT_TRUE(s.Shows("Enter Ok  Esc Close")) << s.Screen();
    s.Keys({"Escape"});
    EXPECT_TRUE(s.Hides("About Pagelark"));
  }

  // A file not sent is named in the box as it is on disk.
  std::filesystem::resize_file(share + "truncated copy.pfb", 10);
  s.Keys({"M-s", "r"});  // Run Windowed
  ASSERT_TRUE(s.Shows("Run Windowed"));
  s.Keys({"Home", "Down"});  // the font list still has the focus
  ASSERT_TRUE(s.Shows("Fonts Selected:1 ")) << s.Screen();
  s.Keys({"Enter"});
  EXPECT_TRUE(s.ShowsAll({"1 of 1 files were not sent:", "truncated copy.pfb: not a Type 1"}))
      << s.Screen();
  EXPECT_EQ(s.Screen().find("~1.PFB"), std::string::npos) << s.Screen();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.Hides("not a Type 1")) << s.Screen();

  // A directory that cannot be entered says why, and nothing changes.
  s.Keys({"Tab", "Tab", "Tab", "."});
  ASSERT_TRUE(PointerBeside(s, "[..]")) << s.Screen();
  std::filesystem::create_directory(root.Path() + "/gone");
  s.Keys({"Enter"});
  ASSERT_TRUE(s.Shows("[gone]")) << s.Screen();
  std::filesystem::remove(root.Path() + "/gone");
  s.Keys({"g"});
  ASSERT_TRUE(PointerBeside(s, "[gone]")) << s.Screen();
  s.Keys({"Enter"});
  EXPECT_TRUE(s.Shows("Cannot enter gone: No such file or directory")) << s.Screen();
  s.Keys({"Enter"});
  EXPECT_TRUE(s.Hides("Cannot enter")) << s.Screen();
  EXPECT_TRUE(s.ShowsAll({"[gone]", "[share]"})) << s.Screen();

  s.Keys({"Escape"});
  EXPECT_EQ(s.ExitCode(), 0);
  EXPECT_EQ(s.TerminalLeftBehind(), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, PagelarkBrowseTest,
                         ::testing::Values(std::make_pair(80, 24), std::make_pair(160, 50)),
                         SizeName);

// Without colours the window keeps a clear look: no colour is ever set,
// the active caption and the focus show in reverse.
TEST(PagelarkLookTest, AMonochromeTerminalShowsCaptionAndFocusByAttributes) {
  StartOptions options;
  options.term = "xterm-mono";
  Session s(options);
  ASSERT_TRUE(s.Shows("Fonts Selected:0")) << s.Screen();
  EXPECT_TRUE(s.CellOf("Pagelark", Reverse));
  EXPECT_TRUE(s.CellOf("Ok", Reverse));
  s.Keys({"Tab"});
  EXPECT_TRUE(s.CellOf("Cancel", Reverse));
  for (const pagelark::test::StyledRow &row : s.tmux().CaptureStyled()) {
    for (const StyledCell &cell : row) {
      ASSERT_TRUE(cell.fg == -1 && cell.bg == -1) << "a colour at " << cell.ch;
    }
  }
  s.Keys({"Escape"});
  EXPECT_EQ(s.ExitCode(), 0);
  EXPECT_EQ(s.TerminalLeftBehind(), "");
}

// Where colours take the underline away (the Linux console), the mnemonic
// letters are bold and red; and a terminal that cannot place its cursor is
// refused with a word of why.
TEST(PagelarkLookTest, MnemonicsShowWithoutUnderlineAndADumbTerminalIsRefused) {
  StartOptions options;
  options.term = "linux";
  Session s(options);
  ASSERT_TRUE(s.Shows("Fonts Selected:0")) << s.Screen();
  EXPECT_TRUE(s.CellOf("Printers", [](const StyledCell &c) { return c.bold && c.fg == 1; }));
  EXPECT_TRUE(s.CellOf("rinters", [](const StyledCell &c) { return !c.bold && c.fg != 1; }));
  // A grayed item's letter is as gray as the rest of it.
  s.Keys({"M-Space"});
  ASSERT_TRUE(s.Shows("Minimize")) << s.Screen();
  EXPECT_TRUE(s.CellOf("Move", [](const StyledCell &c) { return !c.bold && c.fg != 1; }));
  EXPECT_TRUE(s.CellOf("Minimize", [](const StyledCell &c) { return !c.bold && c.fg != 1; }));
  EXPECT_TRUE(s.CellOf("nimize", [](const StyledCell &c) { return c.bold && c.fg == 1; }));
  s.Keys({"Escape", "Escape"});
  EXPECT_EQ(s.ExitCode(), 0);

  options.term = "dumb";
  Session dumb(options);
  EXPECT_EQ(dumb.ExitCode(), 1);
  std::string after = dumb.tmux().CaptureAll();
  EXPECT_NE(after.find("pagelark: cannot start: terminal type 'dumb' cannot place the cursor"),
            std::string::npos)
      << after;
}

// Font names and directory names come from outside: an escape sequence in
// either is shown with placeholders and never reaches the terminal (the
// pane keeps its title, its screen and its colours).
TEST(PagelarkOutsideTextTest, EscapeSequencesInNamesAreShownNotObeyed) {
  TempDir root;
  std::string evil = "Evil\x1b]2;owned\x07\x1b[2J\x1b[31mX";
  root.Write("EVIL.PFB", FontFileNamed(evil));
  std::filesystem::copy_file(pagelark::test::kDebianFonts + "/D050000L.pfb",
                             root.Path() + "/DING.PFB");
  std::filesystem::create_directory(root.Path() + "/\x1b]2;x\x07");
  StartOptions options;
  options.dir = root.Path();
  Session s(options);
  std::string title = s.tmux().Format("#{pane_title}");
  const std::string placeholder = "\xEF\xBF\xBD";
  ASSERT_TRUE(s.ShowsAll({"D050000L", "Evil" + placeholder + "]2;owned" + placeholder,
                          "[" + placeholder + "]2;x" + placeholder + "]"}))
      << s.Screen();
  EXPECT_TRUE(s.CellOf("Evil", [](const StyledCell &c) { return c.fg != 1 && !c.reverse; }));
  EXPECT_TRUE(s.CellOf(placeholder + "]2;owned", Reverse)) << "placeholders stand out";
  EXPECT_EQ(s.tmux().Format("#{pane_title}"), title);
  EXPECT_TRUE(s.Shows("Fonts Selected:0")) << "screen not cleared";
  s.Keys({"Escape"});
  EXPECT_EQ(s.ExitCode(), 0);
}

// Escape on its own is Escape at once: a letter typed a moment later is not
// taken with it as Alt+letter (which would leave the About box open).
TEST(PagelarkKeysTest, EscapeAloneIsNotTakenAsTheStartOfAnAltKey) {
  Session s;
  ASSERT_TRUE(s.Shows("Fonts Selected:0"));
  s.Keys({"M-a"});
  ASSERT_TRUE(s.Shows("About Pagelark"));
  s.Keys({"Escape"});
  // The letter follows twice the program's wait for the rest of a sequence
  // (300 ms) after pagelark has read the Escape, and far sooner than
  // ncurses' default wait of a second. Timed from the press alone, a busy
  // machine that let pagelark read the Escape late would bring the two
  // within the wait.
  ASSERT_TRUE(s.InputRead());
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  s.Keys({"x"});
  EXPECT_TRUE(s.Hides("About Pagelark")) << s.Screen();
  s.Keys({"Escape"});
  EXPECT_EQ(s.ExitCode(), 0);
}

// The path line through the real terminal at 80 x 24: Ctrl+L opens it on
// the current directory with the terminal's cursor after it, Tab completes
// the names, Enter enters the directory; the cursor shows only while an
// edit has the focus, and "/" opens the line again.
TEST(PagelarkPathLineTest, CtrlLOpensTheLineWithTheCursorAndTabCompletes) {
  pagelark::test::TempDir root;
  std::string fonts = std::filesystem::canonical(root.Path()).string() + "/fonts/type1";
  std::filesystem::create_directories(fonts);
  std::filesystem::copy_file(kDebianFonts + "/NimbusSans-Regular.pfb", fonts + "/nsr.pfb");
  StartOptions options;
  options.dir = root.Path();
  Session s(options);
  ASSERT_TRUE(s.Shows("Fonts Selected:0")) << s.Screen();
  EXPECT_EQ(s.tmux().Format("#{cursor_flag}"), "0\n") << "no edit, no cursor";
  s.Keys({"C-l"});
  ASSERT_TRUE(s.Shows("Change Directory")) << s.Screen();
  std::string here = std::filesystem::canonical(root.Path()).string() + "/";
  int row, col;
  ASSERT_TRUE(s.Find(here, &row, &col)) << s.Screen();
  EXPECT_TRUE(Eventually([&] {
    return s.tmux().Format("#{cursor_flag} #{cursor_x} #{cursor_y}") ==
           "1 " + std::to_string(col + here.size()) + " " + std::to_string(row) + "\n";
  })) << s.tmux().Format("#{cursor_flag} #{cursor_x} #{cursor_y}");
  s.tmux().Bytes("fo");
  s.Keys({"Tab"});
  ASSERT_TRUE(s.Shows(here + "fonts/ ")) << s.Screen();
  s.tmux().Bytes("t");
  s.Keys({"Tab"});
  ASSERT_TRUE(s.Shows(here + "fonts/type1/ ")) << s.Screen();
  s.Keys({"Enter"});
  EXPECT_TRUE(s.Hides("Change Directory")) << s.Screen();
  EXPECT_TRUE(s.Shows("NimbusSans-Regular")) << s.Screen();
  EXPECT_TRUE(Eventually([&] { return s.tmux().Format("#{cursor_flag}") == "0\n"; }));

  s.tmux().Bytes("/");
  ASSERT_TRUE(s.Shows(fonts + "/ ")) << s.Screen();
  s.Keys({"Escape"});
  EXPECT_TRUE(s.Hides("Change Directory")) << s.Screen();
  s.Keys({"Escape"});
  EXPECT_EQ(s.ExitCode(), 0);
  EXPECT_EQ(s.TerminalLeftBehind(), "");
}

// Every way out ends the program and gives the terminal back, whatever box
// is open: Alt+F4 (the Close item), Ctrl+C (SIGINT), the signals that
// would end a process at once, and a terminal that goes away. The Cancel
// box is opened by Escape during a slow download of two fonts, over the
// icon; the message box is the one OK shows with no font selected. A
// download cut short so ends the program with status 1.
enum class OpenBox { None, Message, About, Cancel };

class PagelarkExitTest : public ::testing::TestWithParam<OpenBox> {};

// The process has ended: it is gone, or it is a zombie that no parent has
// reaped yet (with the terminal gone, its parent, the tmux server, is gone
// too, and the system's init reaps it in its own time).
bool HasEnded(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  size_t name = line.rfind(')');
  return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'Z';
}

TEST_P(PagelarkExitTest, EveryWayOutEndsTheProgramAndGivesTheTerminalBack) {
  struct Way {
    const char *name;
    const char *key;  // or
    int signal;       // or neither: the terminal goes away
  } ways[] = {
      {"Alt+F4", "M-F4", 0},         {"Ctrl+C", "C-c", 0},          {"SIGTERM", nullptr, SIGTERM},
      {"SIGHUP", nullptr, SIGHUP},   {"SIGQUIT", nullptr, SIGQUIT}, {"SIGUSR1", nullptr, SIGUSR1},
      {"SIGUSR2", nullptr, SIGUSR2}, {"SIGALRM", nullptr, SIGALRM}, {"lost terminal", nullptr, 0}};
  TempDir root;
  CopyTwoFonts(root.Path());
  VirtualPrinter::Options slow;
  slow.rate = 20000;  // two or three seconds a font
  slow.pages = VirtualPrinter::Pages::None;
  for (const Way &way : ways) {
    // A key of the main window cannot reach it past a modal box.
    if (way.key && std::string(way.key) == "M-F4" && GetParam() != OpenBox::None) continue;
    // A printer for each start: the job cut by the last one may hold it.
    std::unique_ptr<VirtualPrinter> printer;
    StartOptions options;
    options.dir = root.Path();
    if (GetParam() == OpenBox::Cancel) {
      printer = std::make_unique<VirtualPrinter>(slow);
      options.profile = pagelark::test::WriteProfile(root, "LPT1:", printer->Address());
    }
    Session s(options);
    ASSERT_TRUE(s.Shows("Fonts Selected:0")) << s.Screen();
    switch (GetParam()) {
      case OpenBox::None:
        break;
      case OpenBox::Message:
        s.Keys({"Enter"});
        ASSERT_TRUE(s.Shows("No Fonts Selected")) << s.Screen();
        break;
      case OpenBox::About:
        s.Keys({"M-a"});
        ASSERT_TRUE(s.Shows("About Pagelark")) << s.Screen();
        break;
      case OpenBox::Cancel:
        s.Keys({"Tab", "Tab", "Home", "S-Down"});
        ASSERT_TRUE(s.Shows("Fonts Selected:2")) << s.Screen();
        s.Keys({"Enter"});
        ASSERT_TRUE(s.Shows("Downloading")) << s.Screen();
        s.Keys({"Escape"});
        ASSERT_TRUE(s.Shows("Cancel Downloading")) << s.Screen();
        break;
    }
    pid_t pid = s.Pid();
    ASSERT_GT(pid, 0);
    if (way.key) {
      s.Keys({way.key});
    } else if (way.signal) {
      kill(pid, way.signal);
    } else {
      s.tmux().Command({"kill-server"});
    }
    EXPECT_TRUE(pagelark::test::Eventually([&] { return HasEnded(pid); }, 20000))
        << way.name << ": pagelark still runs\n"
        << s.Screen();
    if (!way.key && !way.signal) continue;
    // A download cut short by the way out did not do its work.
    int exitCode = GetParam() == OpenBox::Cancel ? 1 : 0;
    EXPECT_EQ(s.ExitCode(), exitCode) << way.name << "\n" << s.tmux().CaptureAll();
    EXPECT_EQ(s.TerminalLeftBehind(), "") << way.name;
  }
}

std::string BoxName(const ::testing::TestParamInfo<OpenBox> &box) {
  const char *const boxNames[] = {"NoBox", "MessageBox", "AboutBox", "CancelBox"};
  return boxNames[static_cast<int>(box.param)];
}

INSTANTIATE_TEST_SUITE_P(Boxes, PagelarkExitTest,
                         ::testing::Values(OpenBox::None, OpenBox::Message, OpenBox::About,
                                           OpenBox::Cancel),
                         BoxName);

// A broken pipe is no reason to end: SIGPIPE is ignored. The process,
// which holds the exitserver password, can make no core file.
TEST(PagelarkSignalTest, SigpipeIsIgnoredAndNoCoreFileCanBeMade) {
  Session s;
  ASSERT_TRUE(s.Shows("Fonts Selected:0"));
  pid_t pid = s.Pid();
  ASSERT_GT(pid, 0);
  std::string limits = pagelark::test::ReadFile("/proc/" + std::to_string(pid) + "/limits");
  EXPECT_NE(limits.find("Max core file size        0                    0"), std::string::npos)
      << limits;
  kill(pid, SIGPIPE);
  s.Keys({"M-a"});
  EXPECT_TRUE(s.Shows("About Pagelark")) << s.Screen();
  s.Keys({"Escape", "Escape"});
  EXPECT_EQ(s.ExitCode(), 0);
  EXPECT_EQ(s.TerminalLeftBehind(), "");
}

// A second start brings the running copy to the front, says on which
// terminal and in which process it runs, and ends.
TEST(PagelarkSecondStartTest, SaysWhereTheRunningCopyIs) {
  Session s;
  ASSERT_TRUE(s.Shows("Fonts Selected:0"));
  s.Keys({"M-s", "r"});  // Run Windowed: a state the second start must leave alone
  ASSERT_TRUE(s.Shows("Run Windowed"));
  int status = 0;
  std::string out = pagelark::test::RunProgram(
      {"env", "XDG_RUNTIME_DIR=" + s.temp().Path() + "/run", pagelark::test::kPagelark}, &status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string tty = s.tmux().Format("#{pane_tty}");
  tty.pop_back();
  EXPECT_EQ(out, "Pagelark is already running on " + tty + " (process " + std::to_string(s.Pid()) +
                     ")\n");
  EXPECT_TRUE(s.Shows("Run Windowed")) << s.Screen();
  s.Keys({"Escape"});
  EXPECT_EQ(s.ExitCode(), 0);
}

// Runs pagelark without a terminal, with a runtime directory of its own
// (no copy running elsewhere is found); returns its output.
std::string RunAlone(const TempDir &dir, std::vector<std::string> args, int *status) {
  std::string runtime = dir.Path() + "/run";
  mkdir(runtime.c_str(), 0700);
  args.insert(args.begin(), {"env", "XDG_RUNTIME_DIR=" + runtime, pagelark::test::kPagelark});
  return pagelark::test::RunProgram(args, status);
}

// The command's own options, and a start that cannot be made.
TEST(PagelarkCommandTest, OptionsAndStartsThatCannotBeMade) {
  TempDir dir;
  std::string profile = dir.Write("win.ini", "[devices]\r\nPostScript Printer=PSCRIPT,LPT1:\r\n");
  std::string badScheme =
      dir.Write("scheme.ini", "[devices]\r\nP=PSCRIPT,LPT1:\r\n[targets]\r\nLPT1:=sockt://x:9\r\n");
  std::string font = dir.Write("a.pfb", FontFileNamed("A"));
  mkdir((dir.Path() + "/sub").c_str(), 0755);
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string says;  // found in the output
    int lines = 0;     // when not 0: the output has this many lines
  } cases[] = {
      {{"--help"}, 0, "Usage: pagelark [--profile FILE] [DIR]"},
      {{"-h"}, 0, "  -h, --help"},
      {{"--version"}, 0, "pagelark 1.0\n", 1},
      {{"-V"}, 0, "pagelark 1.0\n", 1},
      {{"--no-such-option"},
       2,
       "pagelark: unknown option: --no-such-option\nTry 'pagelark --help'\n",
       2},
      {{"--send"}, 2, "pagelark: --send needs at least one file\nTry 'pagelark --help'\n", 2},
      {{"one", "two"}, 2, "only one directory can be given: two\nTry 'pagelark --help'\n", 2},
      {{"--profile", profile},
       1,
       "pagelark: cannot start: standard input and output must be a terminal"},
      {{"--profile", profile, dir.Path() + "/none"},
       1,
       "pagelark: cannot open the directory " + dir.Path() + "/none: No such file or directory\n",
       1},
      {{"--profile", dir.Path() + "/missing.ini"},
       1,
       "pagelark: cannot read the profile " + dir.Path() +
           "/missing.ini: No such file or directory\n",
       1},
      {{"--profile", dir.Path()},
       1,
       "pagelark: cannot read the profile " + dir.Path() + ": not an ordinary file\n",
       1},
      {{"--profile", badScheme, "--send", font},
       1,
       "sockt://x:9: the scheme sockt: is not known (a device path, socket://, file:, ipp://, "
       "ipps:// or cups:)"},
      {{"--profile", profile, "--send", dir.Path() + "/none.pfb", dir.Path() + "/sub"},
       1,
       "none.pfb: No such file or directory"},
      {{"--profile", profile, "--send", dir.Path() + "/sub"}, 1, "sub: Is a directory"},
  };
  for (const Case &c : cases) {
    int status = 0;
    std::string out = RunAlone(dir, c.args, &status);
    std::string name = c.args.back();
    EXPECT_EQ(WEXITSTATUS(status), c.exit) << name << ": " << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << name << ": " << out;
    if (c.lines > 0) {
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), c.lines) << out;
    }
  }

  // In a terminal: an unknown terminal type, and a bad setting.
  struct TerminalCase {
    const char *term;
    std::string profileText;
    const char *says;
  } terminalCases[] = {
      {"no-such-terminal", "[devices]\r\n", "pagelark: cannot start: unknown terminal type"},
      {"xterm-256color", "[Pagelark]\r\nPassword=not a token\r\n",
       "is not a valid exitserver password"},
  };
  for (const TerminalCase &c : terminalCases) {
    StartOptions options;
    options.term = c.term;
    TempDir caseDir;
    options.profile = caseDir.Write("win.ini", c.profileText);
    Session s(options);
    EXPECT_EQ(s.ExitCode(), 1) << c.term;
    std::string after = s.tmux().CaptureAll();
    EXPECT_NE(after.find(c.says), std::string::npos) << after;
    EXPECT_EQ(s.TerminalLeftBehind(), "");
  }
}

}  // namespace
