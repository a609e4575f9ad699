// The download of selected files, end to end on the real program, with the
// port scripted so that every byte and driver call can be checked; and the
// download scenarios of every link on the scripted port.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/program.h"
#include "base/ids.h"
#include "base/state.h"
#include "download_scenarios.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "support/program/jobs_fixture.h"

using namespace pagelark::test;

namespace {

using platform::HeadlessFrontEnd;

const char kProfile[] = "[devices]\r\nPostScript Printer=PSCRIPT,LPT1:\r\n";

std::string FontJob(int index) {
  return ExpectedFontJob(kFonts[index].fileName);
}

TEST(SelectedFilesDownloadTest, ThreeFontsAreFramedCountedOffAndTheWindowEndsIdle) {
  InChild([] {
    EnterFontDirectory(3, FONTS::Made);
    auto script = InstallScript();
    HeadlessFrontEnd fe(80, 30);
    std::vector<PROGRESS> seen;
    fe.Then([&] {
      SelectFirst(3);
      fe.Key(VK_RETURN);
    });
    RecordProgress(fe, &seen);
    fe.Then([&] {
      bool framed = false;
      std::vector<std::string> jobs = SplitJobs(script->Written(), &framed);
      EXPECT_TRUE(framed);
      ASSERT_EQ(jobs.size(), 3u);
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(jobs[i] == FontJob(i)) << "font " << i;
      EXPECT_EQ(script->Count(CommCallKind::Open), 1);
      EXPECT_EQ(script->calls.back().kind, CommCallKind::Close);
      EXPECT_TRUE(SelectedEntries().empty());
      EXPECT_EQ(ViewProgress(), (PROGRESS{"Pagelark", "Run Minimized", "0"}));
      EXPECT_EQ(fe.beeps(), 1);
      EXPECT_TRUE(IsIconic(MainWindow()));
      EXPECT_EQ(ViewLocks(), (LOCKVIEW{0, 0, 0, 0, true, true, true, true, IDOK}));
      EXPECT_EQ(AppState.downloadBusy, 0);
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, kProfile), 0);
    std::vector<PROGRESS> expected;
    for (int i = 0; i < 3; ++i) {
      std::string caption = std::string("Downloading ") + kFonts[i].fontName;
      std::string status = "Downloading font " + std::to_string(i + 1) + " of 3";
      expected.push_back({caption, status, i == 0 ? "3" : std::to_string(3 - i)});
    }
    // The job waits for the printer to take the last bytes with none left.
    expected.push_back({expected.back().caption, expected.back().status, "0"});
    // The count shown before the first file is whatever the list showed:
    // the selection was made without the list's notification.
    ASSERT_EQ(seen.size(), expected.size()) << seen.size();
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].caption, expected[i].caption);
      EXPECT_EQ(seen[i].status, expected[i].status);
      if (i > 0) {
        EXPECT_EQ(seen[i].count, expected[i].count);
      }
    }
  });
}

TEST(SelectedFilesDownloadTest, LocksFullyForOneFileAndKeepsCancelForSeveral) {
  for (int files : {1, 2}) {
    InChild([files] {
      EnterFontDirectory(2, FONTS::Made);
      auto script = InstallScript();
      HeadlessFrontEnd fe(80, 30);
      LOCKVIEW during{};
      fe.Then([&] {
        SelectFirst(files);
        fe.Key(VK_RETURN);
      });
      fe.WhenBusy([&] {
        during = ViewLocks();
        return true;
      });
      fe.Then([&] { PostQuitMessage(0); });
      EXPECT_EQ(RunProgram(fe, kProfile), 0);
      LOCKVIEW expected =
          files == 1
              ? LOCKVIEW{MF_GRAYED, MF_GRAYED, 0, MF_GRAYED, false, false, false, false, IDCANCEL}
              : LOCKVIEW{MF_DISABLED, MF_DISABLED, 0, 0, false, true, false, false, IDCANCEL};
      EXPECT_EQ(during, expected) << Describe(during);
    });
  }
}

TEST(SelectedFilesDownloadTest, MacroFilesGoByteForByteUnderTheirOwnNames) {
  InChild([] {
    std::string dir = EnterFontDirectory(0);
    const std::string first("%!PS\r\n(a)\n\0\x04\xff end\r\n", 19);
    const std::string second = "%!\nshowpage\n";
    WriteFile(dir + "/ALPHA.PS", first);
    WriteFile(dir + "/beta.ps", second);
    WriteFile(dir + "/Alpha.ps", "%!PS not selected\n");
    auto script = InstallScript();
    HeadlessFrontEnd fe(80, 30);
    std::vector<PROGRESS> seen;
    fe.Then([&] { PostMessage(MainWindow(), WM_COMMAND, IDM_MACRO, 0); });
    fe.Then([&] {
      EXPECT_STREQ(fileSpec, "*.PS");
      // ALPHA.PS and beta.ps, not Alpha.ps beside them.
      ASSERT_EQ(SendDlgItemMessage(MainWindow(), IDC_FONTLIST, LB_GETCOUNT, 0, 0), 3);
      SendDlgItemMessage(MainWindow(), IDC_FONTLIST, LB_SETSEL, 1, 0);
      SendDlgItemMessage(MainWindow(), IDC_FONTLIST, LB_SETSEL, 1, 2);
      fe.Key(VK_RETURN);
    });
    RecordProgress(fe, &seen);
    fe.Then([&] { PostQuitMessage(0); });
    EXPECT_EQ(RunProgram(fe, kProfile), 0);
    EXPECT_TRUE(script->Written() == "\x04" + first + "\x04" + second + "\x04");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().caption, "Downloading ALPHA.PS");
    EXPECT_EQ(seen.back().caption, "Downloading beta.ps");
    EXPECT_EQ(seen.back().status, "Downloading font 2 of 2");
  });
}

TEST(SelectedFilesDownloadTest, AnsweringTheCancelBoxWithCancelChangesNothing) {
  InChild([] {
    EnterFontDirectory(4, FONTS::Made);
    auto script = InstallScript();
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] { PostMessage(MainWindow(), WM_COMMAND, IDM_RUNMODE, 0); });
    fe.Then([&] {
      SelectFirst(4);
      fe.Key(VK_RETURN);
    });
    CancelDuringFileTwo(fe);
    fe.Then([&] { fe.Key(VK_ESCAPE); });  // the box's Cancel
    fe.WhenBusy([&] {
      EXPECT_EQ(ItemText(IDC_STATUS), "Downloading font 2 of 4");
      EXPECT_EQ(AppState.cancelRequested, 0);
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(MainWindow(), IDCANCEL)));
      return true;
    });
    fe.Then([&] {
      bool framed = false;
      EXPECT_EQ(SplitJobs(script->Written(), &framed).size(), 4u);
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, kProfile), 0);
  });
}

// Closing the window while several files go out is a confirmed cancel that
// also ends the program once the file being sent is done and the port is
// closed. While Close is grayed (one file) Alt+F4 does nothing, but a signal
// still ends the program once the download is done.
enum class CloseBy { SystemMenu, AltF4, Signal };

struct CloseCase {
  const char *name;
  int files;
  CloseBy by;
  size_t jobsSent;  // parts between end-of-job characters
  bool ends;        // the program ends after the download
};

const CloseCase kCloseCases[] = {
    {"Close from the system menu, 3 files", 3, CloseBy::SystemMenu, 2, true},
    {"Alt+F4, 3 files", 3, CloseBy::AltF4, 2, true},
    {"SIGTERM, 3 files", 3, CloseBy::Signal, 2, true},
    {"SIGTERM, 1 file", 1, CloseBy::Signal, 1, true},
    {"Alt+F4, 1 file", 1, CloseBy::AltF4, 1, false},
};

TEST(SelectedFilesDownloadTest, ClosingDuringADownloadEndsTheProgramAfterTheFileBeingSent) {
  for (const CloseCase &c : kCloseCases) {
    InChild([&c] {
      EnterFontDirectory(3, FONTS::Made);
      auto script = InstallScript();
      HeadlessFrontEnd fe(80, 30);
      fe.Then([&] {
        SelectFirst(c.files);
        fe.Key(VK_RETURN);
      });
      bool canceledShown = false;
      fe.WhenBusy([&] {
        if (c.files > 1 && ItemText(IDC_STATUS) != "Downloading font 2 of 3") return false;
        if (c.by == CloseBy::Signal) {
          raise(SIGTERM);
          platform::WaitForEvents(100);  // the signal becomes a WM_CLOSE
        } else if (c.by == CloseBy::AltF4) {
          fe.Key(VK_F4, false, false, true);
        } else {
          SendMessage(MainWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return true;
      });
      fe.WhenBusy([&] {
        canceledShown = ItemText(IDC_STATUS) == "Download Canceled";
        EXPECT_NE(AppState.WorkBuffers, (HLOCAL)NULL);
        return true;
      });
      bool stillRunning = false;
      fe.Then([&] {
        stillRunning = true;
        EXPECT_EQ(ViewProgress(), (PROGRESS{"Pagelark", "Run Minimized", "0"}));
        PostQuitMessage(0);
      });
      EXPECT_EQ(RunProgram(fe, kProfile), 0) << c.name;
      EXPECT_EQ(canceledShown, c.files > 1) << c.name;
      EXPECT_EQ(stillRunning, !c.ends) << c.name;
      bool framed = false;
      std::vector<std::string> jobs = SplitJobs(script->Written(), &framed);
      EXPECT_TRUE(framed) << c.name;
      EXPECT_EQ(jobs.size(), c.jobsSent) << c.name;
      EXPECT_EQ(script->calls.back().kind, CommCallKind::Close) << c.name;
      if (c.ends) {
        EXPECT_EQ(MainWindow(), 0) << c.name;
        EXPECT_EQ(AppState.WorkBuffers, (HLOCAL)NULL) << c.name;
      }
    });
  }
}

TEST(SelectedFilesDownloadTest, NothingSelectedReportsItInEitherMode) {
  for (UINT mode : {IDM_TYPE1, IDM_MACRO}) {
    InChild([mode] {
      EnterFontDirectory(1, FONTS::Made);
      auto script = InstallScript();
      HeadlessFrontEnd fe(80, 30);
      fe.Then([&] { PostMessage(MainWindow(), WM_COMMAND, mode, 0); });
      fe.Then([&] { fe.Key(VK_RETURN); });
      fe.Then([&] {
        fe.Refresh();
        EXPECT_TRUE(fe.Find("No Fonts Selected")) << fe.Screen();
        fe.Key(VK_RETURN);
      });
      fe.Then([&] { PostQuitMessage(0); });
      EXPECT_EQ(RunProgram(fe, kProfile), 0);
      EXPECT_EQ(script->Count(CommCallKind::Open), 0);
    });
  }
}

// A printer that stands still mid-file: a box names the port and offers
// Retry (the default) and Cancel. Retry waits again with everything still
// queued, and the batch arrives whole. (Cancel is the stall scenario's.)
TEST(SelectedFilesDownloadTest, APrinterThatStandsStillIsWaitedForOnRetry) {
  InChild([] {
    EnterFontDirectory(2, FONTS::Made);
    auto script = InstallScript();
    bool standsStill = true;
    script->status = [&standsStill, reads = 0](const pagelark::test::CommScript &) mutable {
      return ++reads > 2 && standsStill ? pagelark::test::CommStatus{CE_PTO, 512}
                                        : pagelark::test::CommStatus{0, 0};
    };
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] {
      SelectFirst(2);
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      fe.Refresh();
      EXPECT_TRUE(fe.Find("Printer is not receiving characters")) << fe.Screen();
      EXPECT_TRUE(fe.Find("LPT1: at /dev/")) << fe.Screen();
      EXPECT_TRUE(fe.Find("Retry")) << fe.Screen();
      EXPECT_TRUE(fe.Find("Cancel")) << fe.Screen();
      EXPECT_EQ(script->Count(CommCallKind::Close), 0);  // asked while the port is open
      standsStill = false;
      fe.Key(VK_RETURN);  // Retry
    });
    fe.Then([&] {
      fe.Refresh();
      EXPECT_FALSE(fe.Find("Printer is not receiving characters")) << fe.Screen();
      EXPECT_EQ(script->calls.back().kind, CommCallKind::Close);
      EXPECT_EQ(ViewLocks(), (LOCKVIEW{0, 0, 0, 0, true, true, true, true, IDOK}))
          << Describe(ViewLocks());
      EXPECT_EQ(ViewProgress().caption, "Pagelark");
      EXPECT_EQ(ViewProgress().status, "Run Minimized");
      EXPECT_TRUE(SelectedEntries().empty());
      EXPECT_EQ(fe.beeps(), 1);
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, kProfile), 0);
    EXPECT_TRUE(script->Written() == "\x04" + FontJob(0) + "\x04" + FontJob(1) + "\x04");
  });
}

INSTANTIATE_TEST_SUITE_P(Link, DownloadScenarioTest, ::testing::Values(kScriptedLink), LinkName);
INSTANTIATE_TEST_SUITE_P(Link, DownloadModeScenarioTest,
                         ::testing::Combine(::testing::Values(kScriptedLink), ::testing::Bool()),
                         LinkModeName);

}  // namespace

namespace {

// Direct writes that the queue cannot take whole: the preamble taken in
// part and the end-of-job character after the font not taken at all. Each
// waits for room, pumping, and goes again, so the stream has every byte;
// the close waits until the queue is empty; a close that reports dropped
// bytes ends the batch with a box instead of the beep.
TEST(SelectedFilesDownloadTest, DirectWritesWaitForRoomAndTheCloseWaitsForThePrinter) {
  for (int closeResult : {0, -1}) {
    InChild([closeResult] {
      EnterFontDirectory(1, FONTS::Made);
      auto script = InstallScript();
      script->closeResult = closeResult;
      const std::string preamble = "serverdict begin 0 exitserver";
      const size_t fontBytes = FontJob(0).size() - preamble.size();
      script->writeResults = {1, 10, (int)preamble.size() - 10};
      script->writeResults.insert(script->writeResults.end(), fontBytes, 1);
      script->writeResults.push_back(0);  // the end-of-job character after the font
      // Once every byte is handed over, the queue empties in three reads.
      size_t writes = 0;
      int left = 3;
      script->onCall = [&writes](const pagelark::test::CommCall &call) {
        writes += call.kind == CommCallKind::Write;
      };
      script->status = [&writes, &left, fontBytes](const pagelark::test::CommScript &) {
        bool all = writes >= fontBytes + 5;
        UINT queued = all && left > 0 ? 100 * left-- : 0;
        return pagelark::test::CommStatus{0, queued};
      };
      HeadlessFrontEnd fe(80, 30);
      fe.Then([&] {
        SelectFirst(1);
        fe.Key(VK_RETURN);
      });
      fe.Then([&] {
        fe.Refresh();
        EXPECT_EQ(fe.Find("Not every byte reached the printer"), closeResult < 0) << fe.Screen();
        EXPECT_EQ(fe.beeps(), closeResult < 0 ? 0 : 1);
        PostQuitMessage(0);
      });
      EXPECT_EQ(RunProgram(fe, kProfile), 0);
      EXPECT_TRUE(script->Taken() == "\x04" + FontJob(0) + "\x04");
      // The rest of the preamble follows a wait, as does the end-of-job
      // character; the close follows the read of an empty queue.
      const std::vector<pagelark::test::CommCall> &calls = script->calls;
      size_t close = calls.size() - 1;
      ASSERT_EQ(calls[close].kind, CommCallKind::Close);
      ASSERT_EQ(calls[close - 1].kind, CommCallKind::GetError);
      EXPECT_EQ(calls[close - 1].arg, 0);
      EXPECT_EQ(calls[close - 2].arg, 100);
      std::vector<std::string> retried;
      for (size_t i = 1; i < calls.size(); ++i) {
        if (calls[i].kind == CommCallKind::Write && calls[i - 1].kind == CommCallKind::GetError &&
            i >= 2 && calls[i - 2].kind == CommCallKind::Write &&
            calls[i - 2].result < calls[i - 2].arg)
          retried.push_back(calls[i].bytes);
      }
      EXPECT_EQ(retried, (std::vector<std::string>{preamble.substr(10), "\x04"}));
    });
  }
}

// Files spoiled after the listing are not sent; the batch ends with one
// box that counts them and names each with its reason. A batch that sent
// nothing does not beep.
TEST(SelectedFilesDownloadTest, FilesNotSentAreCountedNamedAndExplainedInOneBox) {
  for (int fonts : {4, 3}) {
    InChild([fonts] {
      EnterFontDirectory(fonts, FONTS::Made);
      auto script = InstallScript();
      HeadlessFrontEnd fe(80, 30);
      fe.Then([&] {
        WriteFile(kFonts[0].fileName, "%!PS-AdobeFont-1.0: not in segments\n");
        ASSERT_EQ(unlink(kFonts[1].fileName), 0);
        ASSERT_EQ(unlink(kFonts[2].fileName), 0);
        ASSERT_EQ(mkdir(kFonts[2].fileName, 0700), 0);
        SelectFirst(fonts);
        fe.Key(VK_RETURN);
      });
      fe.Then([&] {
        fe.Refresh();
        std::string counted = "3 of " + std::to_string(fonts) + " files were not sent:";
        EXPECT_TRUE(fe.Find(counted)) << fe.Screen();
        EXPECT_TRUE(fe.Find(std::string(kFonts[0].fileName) + ": not a Type 1 font"))
            << fe.Screen();
        EXPECT_TRUE(fe.Find(std::string(kFonts[1].fileName) + ": cannot be opened")) << fe.Screen();
        EXPECT_TRUE(fe.Find(std::string(kFonts[2].fileName) + ": cannot be opened")) << fe.Screen();
        EXPECT_EQ(fe.beeps(), fonts == 4 ? 1 : 0);
        EXPECT_TRUE(SelectedEntries().empty());
        PostQuitMessage(0);
      });
      EXPECT_EQ(RunProgram(fe, kProfile), 0);
      std::string expected = "\x04\x04\x04\x04";
      if (fonts == 4) expected += FontJob(3) + "\x04";
      EXPECT_TRUE(script->Written() == expected);
    });
  }
}

}  // namespace
