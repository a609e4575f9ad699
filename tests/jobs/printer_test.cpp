// The jobs against the virtual printer (Ghostscript as a PostScript
// printer): what the printer holds and prints afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/ids.h"
#include "jobs_fixture.h"
#include "platform/platform.h"
#include "virtual_printer.h"

namespace {

using pagelark::test::VirtualPrinter;
using platform::HeadlessFrontEnd;

std::string PrinterProfile(const VirtualPrinter &printer) {
  return ProfileWithTarget(printer.Address());
}

bool Contains(const std::vector<std::string> &names, const std::string &name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Downloads the first `fonts` fonts of kFonts with OK, then runs `after`
// once the printer has ended `jobs` jobs.
void DownloadThen(HeadlessFrontEnd &fe, VirtualPrinter &printer, int fonts, size_t jobs,
                  std::function<void()> after) {
  fe.Then([&fe, fonts] {
    std::vector<std::string> names;
    for (int i = 0; i < fonts; ++i) names.push_back(kFonts[i].fontName);
    SelectEntries(names);
    fe.Key(VK_RETURN);
  });
  fe.Then([&printer, jobs, after] {
    ASSERT_TRUE(printer.WaitForJobs(jobs));
    after();
  });
}

TEST(PrinterTest, DownloadedFontsArriveFramedAndStayResident) {
  InChild([] {
    EnterFontDirectory(3);
    VirtualPrinter printer;
    HeadlessFrontEnd fe(80, 30);
    DownloadThen(fe, printer, 3, 3, [&] {
      std::vector<pagelark::test::PrinterJob> jobs = printer.Jobs();
      ASSERT_EQ(jobs.size(), 3u);
      for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(jobs[i].bytes == ExpectedFontJob(kFonts[i].fileName)) << i;
        EXPECT_EQ(jobs[i].end, "ok") << jobs[i].backChannel;
      }
      std::string received = printer.Received();
      EXPECT_EQ(std::count(received.begin(), received.end(), '\x04'), 4);
      std::vector<std::string> resident = printer.ResidentFonts();
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(Contains(resident, kFonts[i].fontName)) << i;
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, PrinterProfile(printer)), 0);
  });
}

TEST(PrinterTest, TheHeaderStaysResidentForLaterJobsAndInitDropsEverything) {
  InChild([] {
    std::string dir = EnterFontDirectory(1);
    WriteFile(dir + "/CHECK.PS",
              "%!\r\n/Win33Dict where {pop Win33Dict /bd known Win33Dict /CB known and} {false} ifelse\r\n"
              "{(HEADER-RESIDENT) print flush} {(HEADER-MISSING) print flush} ifelse\r\n");
    VirtualPrinter printer;
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] { PostMessage(MainWindow(), WM_COMMAND, IDM_PSHEADER, 0); });
    fe.Then([&] {
      ASSERT_TRUE(printer.WaitForJobs(1));
      EXPECT_EQ(printer.Jobs()[0].end, "ok") << printer.Jobs()[0].backChannel;
    });
    DownloadThen(fe, printer, 1, 2, [&] {
      EXPECT_TRUE(Contains(printer.ResidentFonts(), kFonts[0].fontName));
      PostMessage(MainWindow(), WM_COMMAND, IDM_MACRO, 0);
    });
    fe.Then([&] {
      SelectEntries({"CHECK.PS"});
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      ASSERT_TRUE(printer.WaitForJobs(3));
      EXPECT_NE(printer.Jobs()[2].backChannel.find("HEADER-RESIDENT"), std::string::npos)
          << printer.Jobs()[2].backChannel;
      PostMessage(MainWindow(), WM_COMMAND, IDM_INITPRINTER, 0);
    });
    fe.Then([&] {
      ASSERT_TRUE(printer.WaitForJobs(4));
      EXPECT_EQ(printer.Jobs()[3].end, "quit");
      SelectEntries({"CHECK.PS"});  // the check again, on the restarted printer
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      ASSERT_TRUE(printer.WaitForJobs(5));
      EXPECT_NE(printer.Jobs()[4].backChannel.find("HEADER-MISSING"), std::string::npos)
          << printer.Jobs()[4].backChannel;
      EXPECT_FALSE(Contains(printer.ResidentFonts(), kFonts[0].fontName));
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, PrinterProfile(printer)), 0);
  });
}

TEST(PrinterTest, TheFontListJobPrintsTheResidentAndDiskFontsSortedWithTheMemoryLine) {
  InChild([] {
    EnterFontDirectory(2);
    VirtualPrinter::Options options;
    options.diskFonts = {{"Disk-Font", "/usr/share/fonts/X11/Type1/URWGothic-Book.pfb"}};
    VirtualPrinter printer(options);
    HeadlessFrontEnd fe(80, 30);
    DownloadThen(fe, printer, 2, 2, [&] {
      PostMessage(MainWindow(), WM_COMMAND, IDM_FONTLIST, 0);  // no menu item offers it
    });
    fe.Then([&] {
      ASSERT_TRUE(printer.WaitForJobs(3));
      EXPECT_EQ(printer.Jobs()[2].end, "ok") << printer.Jobs()[2].backChannel;
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, PrinterProfile(printer)), 0);

    std::vector<pagelark::test::PrintedPage> pages = printer.Pages();
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<pagelark::test::PageString> &strings = pages[0].strings;
    std::vector<std::string> names;
    double lastNameY = 0;
    bool title = false;
    const pagelark::test::PageString *memory = nullptr;
    std::string memoryLine;
    for (const auto &s : strings) {
      if (s.text.find("Fonts Resident in Printer") != std::string::npos) {
        title = std::fabs(s.x - 90) < 1 && std::fabs(s.y - 720) < 1;
      } else if (s.text.find("Remaining usable memory:") != std::string::npos) {
        memory = &s;
        memoryLine = s.text;
      } else if (memory && std::fabs(s.y - memory->y) < 0.5) {
        memoryLine += s.text;
      } else if (std::fabs(s.x - 90) < 1) {
        EXPECT_NEAR(s.y, 696 - 9.0 * names.size(), 0.5) << s.text;
        // A disk name ends in four zero bytes, which the text device writes
        // as character references.
        std::string name = s.text;
        for (size_t at; (at = name.find("&#x0;")) != std::string::npos;) name.erase(at, 5);
        names.push_back(name);
        lastNameY = s.y;
      }
    }
    EXPECT_TRUE(title);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_TRUE(Contains(names, kFonts[0].fontName));
    EXPECT_TRUE(Contains(names, kFonts[1].fontName));
    EXPECT_TRUE(Contains(names, "Disk-Font/D"));
    ASSERT_NE(memory, nullptr);
    EXPECT_NEAR(memory->x, 90, 0.5);
    EXPECT_NEAR(memory->y, lastNameY - 27, 0.5);
    EXPECT_TRUE(memoryLine.find("  bytes.") != std::string::npos &&
                memoryLine.find_first_of("0123456789") != std::string::npos)
        << memoryLine;
  });
}

// A slow serial printer (a pty with XON/XOFF): the About box and the
// cancel box opened while the writer waits hold the transfer, and when they
// close it goes on with not a byte lost.
TEST(PrinterTest, BoxesOpenedDuringASlowSerialTransferLoseNoByte) {
  InChild([] {
    std::string dir = MakeTempDir();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::string files[2];
    for (int f = 0; f < 2; ++f) {
      files[f] = "%!PS\r\n";
      for (int line = 0; line < 100; ++line)
        files[f] += "% file " + std::to_string(f) + " line " + std::to_string(line) +
                    std::string(40, 'x') + "\r\n";
      WriteFile(dir + "/FILE" + std::to_string(f) + ".PS", files[f]);
    }
    VirtualPrinter::Options options;
    options.link = VirtualPrinter::Link::Pty;
    options.rate = 4000;
    VirtualPrinter printer(options);
    std::string profile = "[devices]\r\nPostScript Printer=PSCRIPT,COM1:\r\n[ports]\r\n"
                          "COM1:=115200,n,8,1,x\r\n[targets]\r\nCOM1:=" +
                          printer.Address() + "\r\n";
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] {
      PostMessage(MainWindow(), WM_COMMAND, IDM_MACRO, 0);
      PostMessage(MainWindow(), WM_COMMAND, IDM_RUNMODE, 0);
    });
    fe.Then([&] {
      SelectEntries({"FILE0.PS", "FILE1.PS"});
      fe.Key(VK_RETURN);
    });
    fe.WhenBusy([&] {
      if (printer.Received().size() < 1000) return false;
      fe.Key('A', false, false, true);
      return true;
    });
    fe.Then([&] {  // About box, opened inside the writer's wait
      EXPECT_EQ(Caption(TopBox()), "About Pagelark");
      platform::WaitForEvents(300);
      fe.Key(VK_RETURN);
    });
    fe.WhenBusy([&] {
      if (ItemText(IDC_STATUS) != "Downloading font 2 of 2") return false;
      fe.Key(VK_ESCAPE);
      return true;
    });
    fe.Then([&] {  // the cancel box, answered with its Cancel
      EXPECT_EQ(Caption(TopBox()), "Cancel Downloading");
      platform::WaitForEvents(300);
      fe.Key(VK_ESCAPE);
    });
    fe.Then([&] {
      ASSERT_TRUE(printer.WaitForJobs(2));
      std::vector<pagelark::test::PrinterJob> jobs = printer.Jobs();
      ASSERT_EQ(jobs.size(), 2u);
      EXPECT_TRUE(jobs[0].bytes == files[0]);
      EXPECT_TRUE(jobs[1].bytes == files[1]);
      EXPECT_GT(printer.Status("xoff"), 0);
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, profile), 0);
  });
}

}  // namespace
