// The jobs against the virtual printer (Ghostscript as a PostScript
// printer): what the printer holds and prints afterwards; and the download
// scenarios of every link on the virtual printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/ids.h"
#include "download_scenarios.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "support/print_server/print_server.h"
#include "support/printer/virtual_printer.h"
#include "support/program/jobs_fixture.h"

using namespace pagelark::test;

namespace {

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
                  const std::function<void()> &after) {
  fe.Then([&fe, fonts] {
    SelectFirst(fonts);
    fe.Key(VK_RETURN);
  });
  fe.Then([&printer, jobs, after] {
    ASSERT_TRUE(WaitForJobsBesideQuestions(printer, jobs));
    after();
  });
}

// Downloads three fonts with OK to the virtual printer, directly or through
// the server's raw queue, and checks what the printer holds and what the
// window showed.
void DownloadThreeFonts(PrintServer &server, bool viaServer) {
  EnterFontDirectory(3);
  VirtualPrinter printer;
  std::string target = printer.Address();
  if (viaServer) {
    ASSERT_TRUE(server.AddRawQueue("ps", target)) << server.Log();
    target = server.QueueUri("ps");
  }
  HeadlessFrontEnd fe(80, 30);
  std::vector<PROGRESS> seen;
  RecordProgress(fe, &seen);
  DownloadThen(fe, printer, 3, 3, [&, viaServer] {
    std::vector<pagelark::test::PrinterJob> jobs = JobsBesideQuestions(printer);
    ASSERT_EQ(jobs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(jobs[i].bytes == ExpectedFontJob(kFonts[i].fileName)) << i;
      EXPECT_EQ(jobs[i].end, "ok") << jobs[i].backChannel;
    }
    // Through the server each font is a job of its own, framed as the whole
    // download is.
    std::string received = ReceivedBesideQuestions(printer);
    EXPECT_EQ(received.front(), '\x04');
    EXPECT_EQ(received.back(), '\x04');
    EXPECT_EQ(std::count(received.begin(), received.end(), '\x04'), viaServer ? 6 : 4);
    std::vector<std::string> resident = printer.ResidentFonts();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Contains(resident, kFonts[i].fontName)) << i;
    EXPECT_TRUE(SelectedEntries().empty());
    EXPECT_EQ(ViewProgress(), (PROGRESS{"Pagelark", "Run Minimized", "0"}));
    EXPECT_EQ(ViewLocks(), (LOCKVIEW{0, 0, 0, 0, true, true, true, true, IDOK}));
    EXPECT_EQ(fe.beeps(), 1);
    PostQuitMessage(0);
  });
  EXPECT_EQ(RunProgram(fe, ProfileWithTarget(target)), 0);
  // While the port's test write waits, the window still shows its idle
  // texts; from then on caption and status name each file, and the count
  // falls once a file and its end-of-job character are out.
  while (!seen.empty() && seen.front().status == "Run Minimized") seen.erase(seen.begin());
  // After the last file the job waits for the printer with none left.
  ASSERT_EQ(seen.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    int file = i < 3 ? i : 2;
    EXPECT_EQ(seen[i].caption, std::string("Downloading ") + kFonts[file].fontName);
    std::string status = "Downloading font " + std::to_string(file + 1) + " of 3";
    // The server's name of the last file's job follows.
    if (viaServer && file > 0) {
      status += "; font " + std::to_string(file) + " queued as ps-" + std::to_string(file);
    }
    EXPECT_EQ(seen[i].status, status);
    if (i > 0) {
      EXPECT_EQ(seen[i].count, std::to_string(3 - i));
    }
  }
}

// Directly on the printer's socket, and through a print server's raw queue
// whose device is that socket.
TEST(PrinterTest, DownloadedFontsArriveFramedAndStayResident) {
  PrintServer server;  // the parent stops it: a run's child ends without destructors
  for (bool viaServer : {false, true}) {
    SCOPED_TRACE(viaServer ? "through a print server" : "on the printer's socket");
    if (viaServer && !server.Running()) GTEST_SKIP() << server.Failure();
    InChild([&server, viaServer] { DownloadThreeFonts(server, viaServer); });
  }
}

// The profile's exitserver password against a printer that has one of its
// own: only the right one makes the font resident; a wrong one (or none,
// which is 0) is refused by the printer and nothing of the font stays.
// On a serial line the printer's flow control keeps the program within its
// buffers of the printer, so the printer's answer to the preamble is in
// before the job ends: a wrong password is shown in a box named by printer.
// Special > Print Sample: each selected font is downloaded, then a job of
// its own prints its page: the font's name, file (as named on disk, not by
// its 8.3 alias) and kind above lines set in it; the selection and the idle
// texts end as after a download.
TEST(PrinterTest, PrintSampleDownloadsEachFontThenPrintsItsPage) {
  InChild([] {
    EnterFontDirectory(2);
    WriteFile("DejaVuSans.ttf", ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    VirtualPrinter printer;
    HeadlessFrontEnd fe(80, 30);
    // In the order of the font names: C059-Roman, DejaVuSans,
    // NimbusMonoPS-Bold.
    const char *const names[] = {"C059-Roman", "DejaVuSans", "NimbusMonoPS-Bold"};
    const char *const files[] = {"ROMAN.PFB", "DejaVuSans.ttf", "MONO.PFB"};
    const char *const kinds[] = {"Type 1 PFB", "TrueType", "Type 1 PFB"};
    fe.Then([&] {
      SelectEntries({names[0], names[1], names[2]});
      PostMessage(MainWindow(), WM_COMMAND, IDM_SAMPLE, 0);
    });
    fe.Then([&] {
      ASSERT_TRUE(WaitForJobsBesideQuestions(printer, 6));
      std::vector<pagelark::test::PrinterJob> jobs = JobsBesideQuestions(printer);
      ASSERT_EQ(jobs.size(), 6u);
      EXPECT_TRUE(jobs[0].bytes == ExpectedFontJob(files[0]));
      for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(jobs[2 * i].end, "ok") << jobs[2 * i].backChannel;
        const pagelark::test::PrinterJob &sample = jobs[2 * i + 1];
        EXPECT_EQ(sample.end, "ok") << sample.backChannel;
        ASSERT_EQ(sample.pages.size(), 1u);
        std::vector<pagelark::test::PageString> strings =
            pagelark::test::ParseTextPage(ReadFile(sample.pages[0]));
        ASSERT_GE(strings.size(), 10u);
        EXPECT_EQ(strings[0].text, names[i]);
        EXPECT_EQ(strings[1].text, files[i]);
        EXPECT_EQ(strings[2].text, kinds[i]);
        int setInFont = 0;
        for (const pagelark::test::PageString &s : strings) setInFont += s.font == names[i];
        EXPECT_EQ(setInFont, 9) << "six sizes of the line, the alphabets and the digits";
      }
      EXPECT_TRUE(SelectedEntries().empty());
      EXPECT_EQ(ViewProgress(), (PROGRESS{"Pagelark", "Run Minimized", "0"}));
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, PrinterProfile(printer)), 0);
  });
}

TEST(PrinterTest, OnlyThePrintersPasswordMakesTheFontResident) {
  const struct {
    const char *profile;  // the [Pagelark] section, if any
    const char *token;    // what the font's preamble gives exitserver
    bool resident;
  } cases[] = {
      {"[Pagelark]\r\nPassword=12345\r\n", "12345", true},
      {"[Pagelark]\r\nPassword=(12345)\r\n", "(12345)", true},
      {"[Pagelark]\r\nPassword=54321\r\n", "54321", false},
      {"", "0", false},
  };
  for (const auto &c : cases) {
    InChild([&c] {
      SCOPED_TRACE(c.token);
      EnterFontDirectory(1);
      VirtualPrinter printer({.link = VirtualPrinter::Link::Pty, .password = "12345"});
      HeadlessFrontEnd fe(80, 30);
      fe.Then([&] {
        SelectFirst(1);
        fe.Key(VK_RETURN);
      });
      if (!c.resident) {
        fe.Then([&] {
          EXPECT_EQ(Caption(TopBox()), "PostScript Printer on COM1:");
          fe.Refresh();
          EXPECT_TRUE(fe.Find("Error: invalidaccess; OffendingCommand: exitserver")) << fe.Screen();
          EXPECT_TRUE(fe.Find("Flushing: rest of job (to end-of-file) will be ignored"))
              << fe.Screen();
          fe.Key(VK_RETURN);
        });
        // The refused font is not sent, with the printer's error as why.
        fe.Then([&] {
          fe.Refresh();
          EXPECT_TRUE(fe.Find("1 of 1 files were not sent")) << fe.Screen();
          EXPECT_EQ(platform::SnapshotDesktop().progress.text,
                    std::string("0 of 1 files sent to PostScript Printer on COM1:; ") +
                        kFonts[0].fileName +
                        ": %%[ Error: invalidaccess; OffendingCommand: exitserver ]%%");
          fe.Key(VK_RETURN);
        });
      }
      fe.Then([&] {
        EXPECT_EQ(TopBox(), 0);
        ASSERT_TRUE(WaitForJobsBesideQuestions(printer, 1));
        pagelark::test::PrinterJob job = JobsBesideQuestions(printer)[0];
        EXPECT_TRUE(job.bytes == ExpectedFontJob(kFonts[0].fileName, c.token));
        EXPECT_EQ(Contains(printer.ResidentFonts(), kFonts[0].fontName), c.resident);
        EXPECT_EQ(job.end, c.resident ? "ok" : "error") << job.backChannel;
        EXPECT_EQ(
            job.backChannel.find("%%[ Error: invalidaccess; OffendingCommand: exitserver ]%%") !=
                std::string::npos,
            !c.resident)
            << job.backChannel;
        // A font the printer took is counted sent, and only then.
        std::string outcome = platform::SnapshotDesktop().progress.text;
        if (c.resident) {
          EXPECT_EQ(outcome.find("1 font sent to "), 0u) << outcome;
        }
        PostQuitMessage(0);
      });
      EXPECT_EQ(RunProgram(fe, SerialProfile(printer.Address(), c.profile)), 0);
    });
  }
}

TEST(PrinterTest, TheHeaderStaysResidentForLaterJobsAndInitDropsEverything) {
  InChild([] {
    std::string dir = EnterFontDirectory(1);
    WriteFile(dir + "/CHECK.PS",
              "%!\r\n/Win33Dict where {pop Win33Dict /bd known Win33Dict /CB known and} {false} "
              "ifelse\r\n"
              "{(HEADER-RESIDENT) print flush} {(HEADER-MISSING) print flush} ifelse\r\n");
    VirtualPrinter printer;
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] { PostMessage(MainWindow(), WM_COMMAND, IDM_PSHEADER, 0); });
    fe.Then([&] {
      ASSERT_TRUE(WaitForJobsBesideQuestions(printer, 1));
      EXPECT_EQ(JobsBesideQuestions(printer)[0].end, "ok")
          << JobsBesideQuestions(printer)[0].backChannel;
      // A built-in job tells its outcome on the status line too.
      EXPECT_EQ(platform::SnapshotDesktop().progress.text,
                "PS header sent to PostScript Printer on LPT1:");
    });
    DownloadThen(fe, printer, 1, 2, [&] {
      EXPECT_TRUE(Contains(printer.ResidentFonts(), kFonts[0].fontName));
      PostMessage(MainWindow(), WM_COMMAND, IDM_MACRO, 0);
    });
    fe.Then([&] {
      SelectEntries({"CHECK.PS"});
      fe.Key(VK_RETURN);  // restores the icon the download left
    });
    fe.Then([&] { fe.Key(VK_RETURN); });
    fe.Then([&] {
      ASSERT_TRUE(WaitForJobsBesideQuestions(printer, 3));
      EXPECT_NE(JobsBesideQuestions(printer)[2].backChannel.find("HEADER-RESIDENT"),
                std::string::npos)
          << JobsBesideQuestions(printer)[2].backChannel;
      PostMessage(MainWindow(), WM_COMMAND, IDM_INITPRINTER, 0);
    });
    fe.Then([&] {
      ASSERT_TRUE(WaitForJobsBesideQuestions(printer, 4));
      EXPECT_EQ(JobsBesideQuestions(printer)[3].end, "quit");
      EXPECT_EQ(platform::SnapshotDesktop().progress.text,
                "Printer initialized: PostScript Printer on LPT1:");
      SelectEntries({"CHECK.PS"});  // the check again, on the restarted printer
      fe.Key(VK_RETURN);            // restores the icon the last download left
    });
    fe.Then([&] { fe.Key(VK_RETURN); });
    fe.Then([&] {
      ASSERT_TRUE(WaitForJobsBesideQuestions(printer, 5));
      EXPECT_NE(JobsBesideQuestions(printer)[4].backChannel.find("HEADER-MISSING"),
                std::string::npos)
          << JobsBesideQuestions(printer)[4].backChannel;
      EXPECT_FALSE(Contains(printer.ResidentFonts(), kFonts[0].fontName));
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, PrinterProfile(printer)), 0);
  });
}

// The font list read back from the printed page: every name in order, down
// the first column at x 90 and on down the second at x 310, from y 696 in
// steps of 9, and the memory line 27 points below the last name.
struct FontListCase {
  const char *name;
  int diskFonts;  // files on the printer's disk, beside the resident fonts
};

const FontListCase kFontListCases[] = {
    {"one column", 1},
    {"two columns", 80},
};

TEST(PrinterTest, TheFontListJobPrintsTheResidentAndDiskFontsSortedWithTheMemoryLine) {
  for (const FontListCase &c : kFontListCases) {
    InChild([&c] {
      EnterFontDirectory(2);
      VirtualPrinter::Options options;
      for (int i = 0; i < c.diskFonts; ++i) {
        std::string name = std::string("Disk-Font-") + (char)('0' + i / 10) + (char)('0' + i % 10);
        options.diskFonts.push_back({name, "/usr/share/fonts/X11/Type1/URWGothic-Book.pfb"});
      }
      VirtualPrinter printer(options);
      HeadlessFrontEnd fe(80, 30);
      DownloadThen(fe, printer, 2, 2, [&] {
        PostMessage(MainWindow(), WM_COMMAND, IDM_FONTLIST, 0);  // no menu item offers it
      });
      fe.Then([&] {
        ASSERT_TRUE(WaitForJobsBesideQuestions(printer, 3));
        EXPECT_EQ(JobsBesideQuestions(printer)[2].end, "ok")
            << JobsBesideQuestions(printer)[2].backChannel;
        PostQuitMessage(0);
      });
      EXPECT_EQ(RunProgram(fe, PrinterProfile(printer)), 0);

      std::vector<pagelark::test::PrintedPage> pages = printer.Pages();
      ASSERT_EQ(pages.size(), 1u) << c.name;
      std::vector<std::string> names;
      bool title = false;
      const pagelark::test::PageString *memory = nullptr;
      std::string memoryLine;
      double lastX = 0, lastY = 0;
      for (const auto &s : pages[0].strings) {
        if (s.text.find("Fonts Resident in Printer") != std::string::npos) {
          title =
              std::fabs(s.x - 90) < 1 && std::fabs(s.y - 720) < 1 && std::fabs(s.size - 11) < 0.5;
        } else if (s.text.find("Remaining usable memory:") != std::string::npos) {
          memory = &s;
          memoryLine = s.text;
        } else if (memory && std::fabs(s.y - memory->y) < 0.5) {
          memoryLine += s.text;
        } else {
          size_t k = names.size();
          EXPECT_NEAR(s.x, k < 75 ? 90 : 310, 0.5) << c.name << ": " << s.text;
          EXPECT_NEAR(s.y, 696 - 9.0 * (double)(k % 75), 0.5) << c.name << ": " << s.text;
          EXPECT_NEAR(s.size, 9, 0.5) << s.text;
          // A disk name ends in four zero bytes, which the text device
          // writes as character references.
          std::string name = s.text;
          for (size_t at; (at = name.find("&#x0;")) != std::string::npos;) name.erase(at, 5);
          names.push_back(name);
          lastX = s.x;
          lastY = s.y;
        }
      }
      EXPECT_TRUE(title) << c.name;
      EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << c.name;
      EXPECT_TRUE(Contains(names, kFonts[0].fontName));
      EXPECT_TRUE(Contains(names, kFonts[1].fontName));
      EXPECT_EQ(std::count_if(names.begin(), names.end(),
                              [](const std::string &n) { return n.ends_with("/D"); }),
                c.diskFonts);
      EXPECT_TRUE(Contains(names, "Disk-Font-00/D"));
      EXPECT_EQ(names.size() > 75, c.diskFonts > 75) << c.name;
      ASSERT_NE(memory, nullptr);
      EXPECT_NEAR(memory->x, lastX, 0.5) << c.name;
      EXPECT_NEAR(memory->y, lastY - 27, 0.5) << c.name;
      EXPECT_TRUE(memoryLine.find("  bytes.") != std::string::npos &&
                  memoryLine.find_first_of("0123456789") != std::string::npos)
          << memoryLine;
    });
  }
}

// A slow serial printer (a pty with XON/XOFF): the About box and the
// cancel box opened while the writer waits hold the transfer, and when they
// close it goes on with not a byte lost. The printer starts off line
// (holding XOFF), so that the job waits for it whatever the pty buffers.
TEST(PrinterTest, BoxesOpenedDuringASlowSerialTransferLoseNoByte) {
  InChild([] {
    std::string dir = EnterFontDirectory(0);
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
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] {
      PostMessage(MainWindow(), WM_COMMAND, IDM_MACRO, 0);
      PostMessage(MainWindow(), WM_COMMAND, IDM_RUNMODE, 0);
    });
    fe.Then([&] {
      EXPECT_TRUE(printer.SetOnline(false));
      SelectEntries({"FILE0.PS", "FILE1.PS"});
      fe.Key(VK_RETURN);
    });
    fe.WhenBusy([&] {
      if (ItemText(IDC_STATUS) != "Downloading font 1 of 2") return false;
      fe.Key('A', false, false, true);
      return true;
    });
    fe.Then([&] {  // About box, opened inside the writer's wait
      EXPECT_EQ(Caption(TopBox()), "About Pagelark");
      EXPECT_TRUE(printer.SetOnline(true));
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
      ASSERT_TRUE(WaitForJobsBesideQuestions(printer, 2));
      std::vector<pagelark::test::PrinterJob> jobs = JobsBesideQuestions(printer);
      ASSERT_EQ(jobs.size(), 2u);
      EXPECT_TRUE(jobs[0].bytes == files[0]);
      EXPECT_TRUE(jobs[1].bytes == files[1]);
      EXPECT_GT(printer.Status("xoff"), 0);
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, SerialProfile(printer.Address())), 0);
  });
}

// `pagelark --command 34` from another process while a download runs: the
// running copy takes the command only once the download is over and it is
// idle again, so the font list comes after the fonts and lists them.
TEST(PrinterTest, AFontListCommandFromAnotherProcessWaitsForTheDownloadToEnd) {
  InChild([] {
    EnterFontDirectory(2);
    VirtualPrinter printer;
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] {
      SelectFirst(2);
      fe.Key(VK_RETURN);
    });
    std::string statusWhenPosted;
    fe.WhenBusy([&] {
      if (ItemText(IDC_STATUS) != "Downloading font 1 of 2") return false;
      EXPECT_EQ(ServeUntilExit(SpawnPagelark({"--command", "34"})), 0);
      statusWhenPosted = ItemText(IDC_STATUS);
      return true;
    });
    fe.WhenBusy([&] {  // still the download, not the font list
      EXPECT_NE(ItemText(IDC_STATUS), "Printing Printer Font List");
      return ItemText(IDC_STATUS) == "Downloading font 2 of 2";
    });
    fe.Then([&] {
      ASSERT_TRUE(WaitForJobsBesideQuestions(printer, 3));
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, PrinterProfile(printer)), 0);
    EXPECT_EQ(statusWhenPosted, "Downloading font 1 of 2");
    std::vector<pagelark::test::PrinterJob> jobs = JobsBesideQuestions(printer);
    ASSERT_EQ(jobs.size(), 3u);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(jobs[i].bytes == ExpectedFontJob(kFonts[i].fileName));
    EXPECT_NE(jobs[2].bytes.find("FontsSort&Print"), std::string::npos);
    std::vector<pagelark::test::PrintedPage> pages = printer.Pages();
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> printed;
    for (const auto &s : pages[0].strings) printed.push_back(s.text);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(Contains(printed, kFonts[i].fontName)) << i;
  });
}

INSTANTIATE_TEST_SUITE_P(Link, DownloadScenarioTest, ::testing::Values(kPrinterLink), LinkName);
INSTANTIATE_TEST_SUITE_P(Link, DownloadModeScenarioTest,
                         ::testing::Combine(::testing::Values(kPrinterLink), ::testing::Bool()),
                         LinkModeName);

}  // namespace
