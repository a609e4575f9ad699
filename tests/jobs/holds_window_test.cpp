// Printers > Printer Fonts... in the real program, headless, against the
// virtual printer on a socket and on a pty: the box lists what the printer
// said, memory and disk apart, and Escape closes it; a printer that cannot
// be asked says so in a box.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ids.h"
#include "platform/platform.h"
#include "support/printer/virtual_printer.h"
#include "support/program/jobs_fixture.h"

using namespace pagelark::test;

namespace {

using platform::HeadlessFrontEnd;

const char kDiskFont[] = "/usr/share/fonts/X11/Type1/StandardSymbolsPS.pfb";
// A font that the printer does not hold until it is downloaded.
const char kNotResident[] =
    "/usr/share/texlive/texmf-dist/fonts/type1/public/amsfonts/cm/cmr10.pfb";

std::string PrinterProfile(const std::string &target, VirtualPrinter::Link link) {
  return link == VirtualPrinter::Link::Pty
             ? ProfileText("COM1:", target, "[ports]\nCOM1:=9600,n,8,1,x\n")
             : ProfileText("LPT1:", target);
}

std::vector<std::string> ListEntries(HWND box, int id) {
  std::vector<std::string> entries;
  int count = (int)SendDlgItemMessage(box, id, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    char text[256];
    SendDlgItemMessage(box, id, LB_GETTEXT, i, (LPARAM)text);
    entries.push_back(text);
  }
  return entries;
}

std::string DlgText(HWND box, int id) {
  char text[256];
  GetDlgItemText(box, id, text, sizeof text);
  return text;
}

class PrinterFontsBoxTest : public testing::TestWithParam<VirtualPrinter::Link> {};

TEST_P(PrinterFontsBoxTest, ListsWhatThePrinterSaidAndEscapeClosesIt) {
  VirtualPrinter printer({.link = GetParam(),
                          .pages = VirtualPrinter::Pages::None,
                          .diskFonts = {{"Symbolic", kDiskFont}}});
  std::string profile = PrinterProfile(printer.Address(), GetParam());
  InChild([&] {
    EnterFontDirectory(1);
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] { PostMessage(MainWindow(), WM_COMMAND, IDM_PRINTERFONTS, 0); });
    fe.Then([&] {
      HWND box = TopBox();
      ASSERT_NE(box, (HWND)0);
      EXPECT_EQ(Caption(box), "Printer Fonts");
      EXPECT_EQ(DlgText(box, IDC_HOLDSPRODUCT).rfind("Pagelark Virtual Printer, version 1.0", 0),
                0u)
          << DlgText(box, IDC_HOLDSPRODUCT);
      std::string memory = DlgText(box, IDC_HOLDSMEMORY);
      EXPECT_EQ(memory.rfind("Free memory: ", 0), 0u) << memory;
      EXPECT_GT(std::stol(memory.substr(13)), 0);
      std::vector<std::string> fonts = ListEntries(box, IDC_HOLDSFONTS);
      ASSERT_GE(fonts.size(), 4u);
      EXPECT_EQ(fonts[0].rfind("In memory (", 0), 0u) << fonts[0];
      auto at = [&](const std::string &entry) {
        return std::find(fonts.begin(), fonts.end(), entry) - fonts.begin();
      };
      EXPECT_LT(at("  Times-Roman"), at("On disk (1):"));
      EXPECT_EQ(at("  Symbolic"), at("On disk (1):") + 1);
      EXPECT_EQ(at("  Symbolic"), (long)fonts.size() - 1);
      fe.Key(VK_ESCAPE);
    });
    fe.Then([&] {
      EXPECT_EQ(TopBox(), (HWND)0);
      EXPECT_EQ(ItemText(IDC_STATUS), "Run Minimized");
      EXPECT_EQ(Caption(MainWindow()), "Pagelark");
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, profile), 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Links, PrinterFontsBoxTest,
                         testing::Values(VirtualPrinter::Link::Socket, VirtualPrinter::Link::Pty));

// Asks the printer with Printer Fonts... and closes the box.
void AskAndCloseTheBox(HeadlessFrontEnd &fe) {
  fe.Then([&] { PostMessage(MainWindow(), WM_COMMAND, IDM_PRINTERFONTS, 0); });
  fe.Then([&] {
    ASSERT_EQ(Caption(TopBox()), "Printer Fonts");
    fe.Key(VK_ESCAPE);
  });
}

// Fonts larger than the free memory the printer reported: a box says so
// before anything is sent; Cancel sends nothing, OK downloads. Within the
// free memory no box is shown.
TEST_P(PrinterFontsBoxTest, MemoryWarningBeforeADownloadTooLarge) {
  for (long freeMemory : {4321L, 50000000L}) {
    SCOPED_TRACE(freeMemory);
    bool warns = freeMemory < 100000;
    InChild([&] {
      VirtualPrinter printer(
          {.link = GetParam(), .pages = VirtualPrinter::Pages::None, .freeMemory = freeMemory});
      std::string profile = PrinterProfile(printer.Address(), GetParam());
      EnterFontDirectory(2);
      HeadlessFrontEnd fe(100, 30);
      AskAndCloseTheBox(fe);
      fe.Then([&] {
        ASSERT_TRUE(printer.WaitForJobs(1));
        // Both fonts are the printer's own, so their entries carry the mark.
        SelectEntries({"\x95 C059-Roman", "\x95 NimbusMonoPS-Bold"});
        ASSERT_EQ(SelectedEntries().size(), 2u);
        fe.Key(VK_RETURN);
      });
      if (warns) {
        fe.Then([&] {
          fe.Refresh();
          EXPECT_TRUE(fe.Find("anyway?")) << fe.Screen();
          EXPECT_TRUE(fe.Find("4321")) << fe.Screen();
          fe.Key(VK_ESCAPE);  // Cancel: nothing is sent
        });
        fe.Then([&] {
          EXPECT_EQ(TopBox(), (HWND)0);
          EXPECT_EQ(SelectedEntries().size(), 2u);
          EXPECT_EQ(printer.JobsEnded(), 1u);
          fe.Key(VK_RETURN);
        });
        fe.Then([&] {
          EXPECT_TRUE(fe.Find("anyway?"));
          fe.Key(VK_RETURN);  // OK: the download goes on
        });
      }
      fe.Then([&] {
        ASSERT_TRUE(printer.WaitForJobs(3));
        EXPECT_EQ(SelectedEntries().size(), 0u);
        PostQuitMessage(0);
      });
      EXPECT_EQ(RunProgram(fe, profile), 0);
    });
  }
}

// The font list's entries, by text.
std::vector<std::string> FontEntries() {
  return ListEntries(MainWindow(), IDC_FONTLIST);
}

// After the printer was asked, the fonts it holds are marked, and the
// status line says so while the caret stands on one; a font downloaded is
// marked once the printer is asked again, and the download's caption
// names it without the mark.
TEST_P(PrinterFontsBoxTest, MarksWhatThePrinterHoldsInTheFontList) {
  InChild([&] {
    VirtualPrinter printer({.link = GetParam(), .pages = VirtualPrinter::Pages::None});
    std::string dir = EnterFontDirectory(2);
    std::filesystem::copy_file(kNotResident, dir + "/CMR10.PFB");
    HeadlessFrontEnd fe(100, 30);
    std::vector<PROGRESS> seen;
    RecordProgress(fe, &seen);
    const std::string mark = "\x95 ";
    fe.Then([&] {
      EXPECT_EQ(FontEntries(),
                (std::vector<std::string>{"C059-Roman", "CMR10", "NimbusMonoPS-Bold"}));
      PostMessage(MainWindow(), WM_COMMAND, IDM_RUNMODE, 0);  // the window stays open
    });
    AskAndCloseTheBox(fe);
    fe.Then([&] {
      EXPECT_EQ(FontEntries(), (std::vector<std::string>{mark + "C059-Roman", "CMR10",
                                                         mark + "NimbusMonoPS-Bold"}));
      SetFocus(GetDlgItem(MainWindow(), IDC_FONTLIST));
      fe.Key(VK_HOME);
    });
    fe.Then([&] {
      EXPECT_EQ(ItemText(IDC_STATUS), "on the printer");
      fe.Refresh();
      EXPECT_TRUE(fe.Find("\u2022 C059-Roman")) << fe.Screen();
      fe.Key(VK_DOWN);
    });
    fe.Then([&] {
      EXPECT_EQ(ItemText(IDC_STATUS), "Run Windowed");
      EXPECT_EQ(SelectedEntries(), (std::vector<std::string>{"CMR10"}));
      fe.Key(VK_RETURN);
    });
    fe.Then([&] { ASSERT_TRUE(printer.WaitForJobs(2)); });
    AskAndCloseTheBox(fe);
    fe.Then([&] {
      EXPECT_EQ(FontEntries(), (std::vector<std::string>{mark + "C059-Roman", mark + "CMR10",
                                                         mark + "NimbusMonoPS-Bold"}));
      bool captioned = false;
      for (const PROGRESS &p : seen) captioned = captioned || p.caption == "Downloading CMR10";
      EXPECT_TRUE(captioned);
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, PrinterProfile(printer.Address(), GetParam())), 0);
  });
}

// A file target cannot answer: the box says so plainly and no job runs.
TEST(PrinterFontsBoxCannotAsk, AFileSaysSo) {
  InChild([] {
    EnterFontDirectory(1);
    TempDir dir;
    std::string out = dir.Path() + "/out.ps";
    HeadlessFrontEnd fe(100, 30);
    fe.Then([&] { PostMessage(MainWindow(), WM_COMMAND, IDM_PRINTERFONTS, 0); });
    fe.Then([&] {
      fe.Refresh();
      EXPECT_TRUE(fe.Find("The printer cannot be asked")) << fe.Screen();
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      EXPECT_EQ(TopBox(), (HWND)0);
      EXPECT_EQ(ReadFile(out), "");
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, ProfileWithTarget("file:" + out)), 0);
  });
}

}  // namespace
