// The download scenarios that hold on every link, written once: each runs
// on the scripted port (exact bytes and driver calls) in pagelark_jobs_test
// and on the virtual printer in pagelark_jobs_printer_test.
#include "download_scenarios.h"

#include <unistd.h>

#include <algorithm>

#include "base/ids.h"
#include "base/state.h"
#include "platform/platform.h"

using namespace pagelark::test;

namespace {

using platform::HeadlessFrontEnd;

std::string FontJob(int index) {
  return ExpectedFontJob(kFonts[index].fileName);
}

bool Contains(const std::vector<std::string> &names, const std::string &name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

const char *ModeStatus(bool windowed) {
  return windowed ? "Run Windowed" : "Run Minimized";
}

void StayWindowed(HeadlessFrontEnd &fe) {
  fe.Then([] { PostMessage(MainWindow(), WM_COMMAND, IDM_RUNMODE, 0); });
}

// A cancel confirmed while the second of four fonts goes out: that font
// arrives whole, the other two stay selected, and OK sends exactly them.
TEST_P(DownloadModeScenarioTest, CancelDuringFileTwoOfFourFinishesItAndOkSendsExactlyTheRest) {
  const LINKCASE link = std::get<0>(GetParam());
  const bool windowed = std::get<1>(GetParam());
  InChild([&] {
    std::unique_ptr<JobLink> to = link.make({});
    EnterFontDirectory(4, to->Fonts());
    HeadlessFrontEnd fe(80, 30);
    if (windowed) StayWindowed(fe);
    fe.Then([&] {
      SelectFirst(4);
      fe.Key(VK_RETURN);
    });
    CancelDuringFileTwo(fe);
    fe.Then([&] {  // in the cancel box
      HWND box = TopBox();
      ASSERT_NE(box, 0);
      EXPECT_EQ(Caption(box), "Cancel Downloading");
      char note[256];
      GetDlgItemText(box, IDC_CANCELTEXT, note, sizeof(note));
      EXPECT_STREQ(note, "Downloading will be canceled after current font has been downloaded");
      fe.Key(VK_RETURN);  // OK
    });
    fe.WhenBusy([&] {
      EXPECT_EQ(ItemText(IDC_STATUS), "Download Canceled");
      EXPECT_EQ(ViewLocks(), (LOCKVIEW{MF_GRAYED, MF_GRAYED, 0, MF_GRAYED, false, false, false,
                                       false, IDCANCEL}))
          << Describe(ViewLocks());
      return true;
    });
    size_t firstRun = 0;
    fe.Then([&] {
      ASSERT_TRUE(to->WaitForJobs(2));
      std::string stream = to->Stream();
      firstRun = stream.size();
      bool framed = false;
      std::vector<std::string> jobs = SplitJobs(stream, &framed);
      EXPECT_TRUE(framed);
      ASSERT_EQ(jobs.size(), 2u);
      EXPECT_TRUE(jobs[0] == FontJob(0));
      EXPECT_TRUE(jobs[1] == FontJob(1));
      EXPECT_EQ(to->Jobs().size(), 2u);
      EXPECT_EQ(SelectedEntries(),
                (std::vector<std::string>{kFonts[2].fontName, kFonts[3].fontName}));
      EXPECT_EQ(ViewProgress(), (PROGRESS{"Pagelark", ModeStatus(windowed), "2"}));
      EXPECT_EQ(fe.beeps(), 1);
      EXPECT_EQ(AppState.cancelRequested, 0);
      fe.Key(VK_RETURN);  // minimised, this restores the icon: its hidden OK takes no key
    });
    if (!windowed) {
      fe.Then([&] {
        ASSERT_FALSE(IsIconic(MainWindow()));
        fe.Key(VK_RETURN);
      });
    }
    fe.Then([&] {
      ASSERT_TRUE(to->WaitForJobs(4));
      EXPECT_EQ(to->Jobs().size(), 4u);
      bool framed = false;
      std::vector<std::string> jobs = SplitJobs(to->Stream().substr(firstRun), &framed);
      EXPECT_TRUE(framed);
      ASSERT_EQ(jobs.size(), 2u);
      EXPECT_TRUE(jobs[0] == FontJob(2));
      EXPECT_TRUE(jobs[1] == FontJob(3));
      if (pagelark::test::VirtualPrinter *printer = to->Printer()) {
        std::vector<std::string> resident = printer->ResidentFonts();
        for (const FONTFILE &f : kFonts) EXPECT_TRUE(Contains(resident, f.fontName)) << f.fontName;
      }
      EXPECT_TRUE(SelectedEntries().empty());
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, to->Profile()), 0);
  });
}

// The failures before the first file: the message, nothing reaches the
// printer, and the window is as the user left it (a minimised one stays
// minimised) and fully usable again.
struct FAILURECASE {
  const char *name;
  const char *message;
  FAULT fault;
};

const FAILURECASE kFailureCases[] = {
    {"nothing selected", "No Fonts Selected", FAULT::None},
    {"port cannot be opened (printer switched off)", "Can't access printer", FAULT::CannotOpen},
    {"printer takes nothing (off line)", "Printer is not receiving characters",
     FAULT::TakesNothing},
    {"no memory for the index array", "Not enough memory", FAULT::NoMemory},
};

TEST_P(DownloadScenarioTest, FailuresBeforeTheFirstFileSendNothingAndGiveTheWindowBack) {
  for (const FAILURECASE &c : kFailureCases) {
    for (int files : {1, 2}) {
      if (c.fault == FAULT::None && files > 1) continue;
      const int selected = c.fault == FAULT::None ? 0 : files;
      InChild([&] {
        std::unique_ptr<JobLink> to = GetParam().make({true, 0, kShortTimeouts});
        EnterFontDirectory(2, to->Fonts());
        to->Fail(c.fault);
        // Wide enough for the box that names a target in a private directory.
        HeadlessFrontEnd fe(120, 30);
        ExpectFailedStart(fe, {c.name, c.message, selected, c.fault == FAULT::NoMemory,
                               c.fault == FAULT::TakesNothing});
        EXPECT_EQ(RunProgram(fe, to->Profile()), 0) << c.name;
        if (pagelark::test::CommScript *script = to->Script()) {
          const bool opens = c.fault == FAULT::CannotOpen || c.fault == FAULT::TakesNothing;
          EXPECT_EQ(script->Count(CommCallKind::Open), opens ? 1 : 0) << c.name;
          // The test character was handed to the port, which took nothing.
          EXPECT_EQ(script->Written(), c.fault == FAULT::TakesNothing ? "\x04" : "") << c.name;
          if (c.fault == FAULT::TakesNothing) {
            EXPECT_EQ(script->calls.back().kind, CommCallKind::Close) << c.name;
          }
        } else {
          EXPECT_EQ(to->Stream(), "") << c.name;
        }
      });
    }
  }
}

// A font deleted after the listing: nothing of it goes out, but its
// end-of-job character does, it is counted off like the others, and the
// batch's closing box names it.
TEST_P(DownloadScenarioTest, AFontDeletedAfterTheListingLeavesOnlyItsFrameAndIsCounted) {
  InChild([] {
    std::unique_ptr<JobLink> to = GetParam().make({});
    EnterFontDirectory(3, to->Fonts());
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] {
      ASSERT_EQ(unlink(kFonts[1].fileName), 0);
      SelectFirst(3);
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      ASSERT_TRUE(to->WaitForJobs(2));
      EXPECT_EQ(to->Jobs().size(), 2u);  // an empty run between two Ctrl-Ds is no job
      std::string stream = to->Stream();
      bool framed = false;
      std::vector<std::string> jobs = SplitJobs(stream, &framed);
      EXPECT_TRUE(framed);
      ASSERT_EQ(jobs.size(), 3u);
      EXPECT_TRUE(jobs[0] == FontJob(0));
      EXPECT_EQ(jobs[1], "");
      EXPECT_TRUE(jobs[2] == FontJob(2));
      EXPECT_EQ(std::count(stream.begin(), stream.end(), '\x04'), 4);
      EXPECT_NE(stream.find("\x04\x04"), std::string::npos);
      EXPECT_TRUE(SelectedEntries().empty());
      EXPECT_EQ(ItemText(IDC_COUNT), "0");
      EXPECT_EQ(fe.beeps(), 1);
      // The batch ends by saying which file was not sent, and why.
      fe.Refresh();
      EXPECT_TRUE(fe.Find("1 of 3 files were not sent:")) << fe.Screen();
      EXPECT_TRUE(fe.Find(std::string(kFonts[1].fileName) + ": cannot be opened")) << fe.Screen();
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, to->Profile()), 0);
  });
}

// A printer that stops taking data in the middle of a font: after its
// retry time a box names the port and its target and offers Retry and
// Cancel while the port is still open; Cancel ends the job with the queue
// dropped, so that what reached the printer is a prefix of the font, the
// port is given back, the window is unlocked and idle again and the unsent
// fonts stay selected; once the printer takes data again, OK sends them
// whole, and a printer's error about the cut-off font is shown after them.
TEST_P(DownloadModeScenarioTest, APrinterThatStallsMidFileEndsTheJobAndOkResendsTheRest) {
  const LINKCASE link = std::get<0>(GetParam());
  const bool windowed = std::get<1>(GetParam());
  InChild([&] {
    std::unique_ptr<JobLink> to = link.make({true, 100000, kShortTimeouts});
    EnterFontDirectory(2, to->Fonts());
    // Well inside the first font, whatever its size.
    const size_t stallAt = std::min<size_t>(20000, FontJob(0).size() / 2);
    HeadlessFrontEnd fe(80, 30);
    if (windowed) StayWindowed(fe);
    fe.Then([&] {
      SelectFirst(2);
      fe.Key(VK_RETURN);
    });
    to->StallAfter(fe, stallAt);
    fe.Then([&] {
      fe.Refresh();
      EXPECT_TRUE(fe.Find("Printer is not receiving characters")) << fe.Screen();
      pagelark::test::VirtualPrinter *printer = to->Printer();
      EXPECT_TRUE(fe.Find(printer ? "COM1: at " + printer->Address() : "LPT1: at /dev/"))
          << fe.Screen();
      EXPECT_TRUE(fe.Find("Retry")) << fe.Screen();
      EXPECT_TRUE(fe.Find("Cancel")) << fe.Screen();
      if (pagelark::test::CommScript *script = to->Script()) {
        EXPECT_EQ(script->Count(CommCallKind::Close), 0);  // asked while the port is open
      }
      fe.Key(VK_ESCAPE);  // Cancel
    });
    fe.Then([&] {
      fe.Refresh();
      EXPECT_FALSE(fe.Find("Printer is not receiving characters")) << fe.Screen();
      if (pagelark::test::CommScript *script = to->Script()) {
        // The queue was dropped before the close: what was written is a
        // prefix of the batch.
        ASSERT_GE(script->calls.size(), 2u);
        EXPECT_EQ(script->calls.back().kind, CommCallKind::Close);
        EXPECT_EQ(script->calls[script->calls.size() - 2].kind, CommCallKind::Flush);
        const std::string whole = "\x04" + FontJob(0) + "\x04" + FontJob(1) + "\x04";
        const std::string written = script->Written();
        EXPECT_LT(written.size(), whole.size());
        EXPECT_TRUE(whole.compare(0, written.size(), written) == 0);
      }
      EXPECT_EQ(ViewLocks(), (LOCKVIEW{0, 0, 0, 0, true, true, true, true, IDOK}))
          << Describe(ViewLocks());
      EXPECT_EQ(ViewProgress().caption, "Pagelark");
      EXPECT_EQ(ViewProgress().status, ModeStatus(windowed));
      EXPECT_EQ(SelectedEntries(),
                (std::vector<std::string>{kFonts[0].fontName, kFonts[1].fontName}));
      EXPECT_EQ(fe.beeps(), 0);
      EXPECT_EQ(IsIconic(MainWindow()) != 0, !windowed);
      to->Resume();
      fe.Key(VK_RETURN);  // minimised, this restores the icon: its hidden OK takes no key
    });
    if (!windowed) {
      fe.Then([&] {
        ASSERT_FALSE(IsIconic(MainWindow()));
        fe.Key(VK_RETURN);
      });
    }
    if (to->Printer()) {
      fe.Then([&] {
        // The printer's answer to the cut-off font comes during the next
        // job, whose test character ended it.
        EXPECT_EQ(Caption(TopBox()), "PostScript Printer on COM1:");
        fe.Refresh();
        EXPECT_TRUE(fe.Find("Error: ioerror")) << fe.Screen();
        fe.Key(VK_RETURN);
      });
    }
    fe.Then([&] {
      EXPECT_EQ(TopBox(), 0);
      // The port was given back and opened again; the cut-off font, ended
      // by the next test character, is one job.
      ASSERT_TRUE(to->WaitForJobs(3));
      std::vector<std::string> jobs = to->Jobs();
      ASSERT_EQ(jobs.size(), 3u);
      // What reached the printer before the cancel is a prefix of the
      // font: the dropped queue leaves no hole.
      EXPECT_LT(jobs[0].size(), FontJob(0).size());
      EXPECT_TRUE(FontJob(0).compare(0, jobs[0].size(), jobs[0]) == 0);
      EXPECT_GE(jobs[0].size(), stallAt - 1);  // all but the opening test character
      EXPECT_TRUE(jobs[1] == FontJob(0));
      EXPECT_TRUE(jobs[2] == FontJob(1));
      if (pagelark::test::VirtualPrinter *printer = to->Printer()) {
        std::vector<std::string> resident = printer->ResidentFonts();
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(Contains(resident, kFonts[i].fontName)) << i;
      }
      EXPECT_TRUE(SelectedEntries().empty());
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, to->Profile()), 0);
  });
}

// A font whose name is longer than the caption holds after "Downloading ":
// the caption is cut, the font goes out whole (and is resident under its
// full name), and the caption is the program's again afterwards.
TEST_P(DownloadScenarioTest, ALongFontNameIsCutInTheCaptionButTheFontArrivesWhole) {
  InChild([] {
    std::unique_ptr<JobLink> to = GetParam().make({});
    std::string dir = EnterFontDirectory(0);
    // The longest name the list shows: 39 characters.
    const std::string name = "NimbusSans-Regular-With-A-Long-Name-039";
    WriteFile(dir + "/LONG.PFB",
              to->Fonts() == FONTS::Made
                  ? pagelark::test::MadeFont(name)
                  : pagelark::test::RenamedFont(
                        ReadFile("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb"),
                        "NimbusSans-Regular", name));
    HeadlessFrontEnd fe(80, 30);
    std::string caption;
    fe.Then([&] {
      SelectEntries({name});
      fe.Key(VK_RETURN);
    });
    fe.WhenBusy([&] {
      caption = Caption(MainWindow());
      return ItemText(IDC_STATUS) == "Downloading font 1 of 1";
    });
    fe.Then([&] {
      ASSERT_TRUE(to->WaitForJobs(1));
      ASSERT_EQ(to->Jobs().size(), 1u);
      EXPECT_TRUE(to->Jobs()[0] == ExpectedFontJob(dir + "/LONG.PFB"));
      if (pagelark::test::VirtualPrinter *printer = to->Printer()) {
        EXPECT_EQ(printer->Jobs()[0].end, "ok") << printer->Jobs()[0].backChannel;
        EXPECT_TRUE(Contains(printer->ResidentFonts(), name));
      }
      EXPECT_EQ(Caption(MainWindow()), "Pagelark");
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, to->Profile()), 0);
    EXPECT_EQ(caption, ("Downloading " + name).substr(0, 49));
  });
}

}  // namespace

std::string LinkName(const ::testing::TestParamInfo<LINKCASE> &info) {
  return info.param.name;
}

std::string LinkModeName(const ::testing::TestParamInfo<std::tuple<LINKCASE, bool>> &info) {
  return std::string(std::get<0>(info.param).name) +
         (std::get<1>(info.param) ? "Windowed" : "Minimized");
}
