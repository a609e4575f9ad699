// The download of selected files, end to end on the real program, with the
// port scripted so that every byte and driver call can be checked.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "app/ids.h"
#include "app/program.h"
#include "app/state.h"
#include "jobs_fixture.h"
#include "platform/platform.h"

namespace {

using platform::CommCallKind;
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

TEST(SelectedFilesDownloadTest, MacroFilesGoByteForByteUnderLowerCaseNames) {
  InChild([] {
    std::string dir = EnterFontDirectory(0);
    const std::string first("%!PS\r\n(a)\n\0\x04\xff end\r\n", 19);
    const std::string second = "%!\nshowpage\n";
    WriteFile(dir + "/ALPHA.PS", first);
    WriteFile(dir + "/beta.ps", second);
    auto script = InstallScript();
    HeadlessFrontEnd fe(80, 30);
    std::vector<PROGRESS> seen;
    fe.Then([&] { PostMessage(MainWindow(), WM_COMMAND, IDM_MACRO, 0); });
    fe.Then([&] {
      EXPECT_STREQ(fileSpec, "*.PS");
      SendDlgItemMessage(MainWindow(), IDC_FONTLIST, LB_SETSEL, 1, -1);
      fe.Key(VK_RETURN);
    });
    RecordProgress(fe, &seen);
    fe.Then([&] { PostQuitMessage(0); });
    EXPECT_EQ(RunProgram(fe, kProfile), 0);
    EXPECT_TRUE(script->Written() == "\x04" + first + "\x04" + second + "\x04");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().caption, "Downloading alpha.ps");
    EXPECT_EQ(seen.back().caption, "Downloading beta.ps");
    EXPECT_EQ(seen.back().status, "Downloading font 2 of 2");
  });
}

// Confirms the cancel box when the second of four files is being sent.
void CancelDuringFileTwo(HeadlessFrontEnd &fe) {
  fe.WhenBusy([&] {
    if (ItemText(IDC_STATUS) != "Downloading font 2 of 4") return false;
    fe.Key(VK_ESCAPE);  // the Cancel button, through the dialog keyboard
    return true;
  });
}

TEST(SelectedFilesDownloadTest, CancelDuringFileTwoOfFourFinishesItAndOkSendsExactlyTheRest) {
  InChild([] {
    EnterFontDirectory(4, FONTS::Made);
    auto script = InstallScript();
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] {
      PostMessage(MainWindow(), WM_COMMAND, IDM_RUNMODE, 0);  // stay windowed
    });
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
    fe.Then([&] {
      bool framed = false;
      std::vector<std::string> jobs = SplitJobs(script->Written(), &framed);
      EXPECT_TRUE(framed);
      ASSERT_EQ(jobs.size(), 2u);
      EXPECT_TRUE(jobs[0] == FontJob(0));
      EXPECT_TRUE(jobs[1] == FontJob(1));
      EXPECT_EQ(SelectedEntries(),
                (std::vector<std::string>{kFonts[2].fontName, kFonts[3].fontName}));
      EXPECT_EQ(ViewProgress(), (PROGRESS{"Pagelark", "Run Windowed", "2"}));
      EXPECT_EQ(fe.beeps(), 1);
      EXPECT_EQ(AppState.cancelRequested, 0);
      script->calls.clear();
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      bool framed = false;
      std::vector<std::string> jobs = SplitJobs(script->Written(), &framed);
      ASSERT_EQ(jobs.size(), 2u);
      EXPECT_TRUE(jobs[0] == FontJob(2));
      EXPECT_TRUE(jobs[1] == FontJob(3));
      EXPECT_TRUE(SelectedEntries().empty());
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, kProfile), 0);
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

// The failures before anything is sent: the message, and the window as the
// user left it or fully usable again.
struct FailureCase {
  const char *name;
  const char *message;
  int16_t openError;
  bool printerTakesNothing;
  bool noMemory;
};

const FailureCase kFailureCases[] = {
    {"port cannot be opened", "Can't access printer", IE_OPEN, false, false},
    {"printer takes nothing", "Printer is not receiving characters", 0, true, false},
    {"no memory for the index array", "Not enough memory", 0, false, true},
};

TEST(SelectedFilesDownloadTest, FailuresBeforeTheFirstFileReportAndLeaveTheWindowUsable) {
  for (const FailureCase &c : kFailureCases) {
    for (int files : {1, 2}) {
      InChild([&c, files] {
        EnterFontDirectory(2, FONTS::Made);
        auto script = InstallScript();
        script->openError = c.openError;
        if (c.printerTakesNothing) script->writeResults.push_back(0);
        HeadlessFrontEnd fe(80, 30);
        ExpectFailedStart(fe, {c.name, c.message, files, c.noMemory, c.printerTakesNothing});
        EXPECT_EQ(RunProgram(fe, kProfile), 0);
        EXPECT_EQ(script->Count(CommCallKind::Open), c.noMemory ? 0 : 1) << c.name;
        EXPECT_EQ(script->Written(), c.printerTakesNothing ? "\x04" : "") << c.name;
        if (c.printerTakesNothing) {
          EXPECT_EQ(script->calls.back().kind, CommCallKind::Close);
        }
      });
    }
  }
}

TEST(SelectedFilesDownloadTest, AFontDeletedAfterTheListingIsFramedDeselectedAndCounted) {
  InChild([] {
    EnterFontDirectory(3, FONTS::Made);
    auto script = InstallScript();
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] {
      ASSERT_EQ(unlink(kFonts[1].fileName), 0);
      SelectFirst(3);
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      bool framed = false;
      std::vector<std::string> jobs = SplitJobs(script->Written(), &framed);
      ASSERT_EQ(jobs.size(), 3u);
      EXPECT_TRUE(jobs[0] == FontJob(0));
      EXPECT_EQ(jobs[1], "");
      EXPECT_TRUE(jobs[2] == FontJob(2));
      EXPECT_TRUE(SelectedEntries().empty());
      EXPECT_EQ(ItemText(IDC_COUNT), "0");
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, kProfile), 0);
  });
}

// A printer that stops taking data in the middle of a file ends the job:
// the message, the port closed, the window unlocked and idle again.
TEST(SelectedFilesDownloadTest, APrinterThatStallsMidFileEndsTheJobWithTheNotReceivingMessage) {
  InChild([] {
    EnterFontDirectory(2, FONTS::Made);
    auto script = InstallScript();
    StallAfterStatusReads(script.get(), 200);
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] {
      SelectFirst(2);
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      fe.Refresh();
      EXPECT_TRUE(fe.Find("Printer is not receiving characters")) << fe.Screen();
      EXPECT_EQ(script->Count(CommCallKind::Close), 0);  // reported while the port is open
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      EXPECT_EQ(script->calls.back().kind, CommCallKind::Close);
      EXPECT_EQ(ViewLocks(), (LOCKVIEW{0, 0, 0, 0, true, true, true, true, IDOK}))
          << Describe(ViewLocks());
      EXPECT_EQ(ViewProgress().caption, "Pagelark");
      EXPECT_EQ(ViewProgress().status, "Run Minimized");
      EXPECT_EQ(SelectedEntries().size(), 2u);
      EXPECT_EQ(fe.beeps(), 0);
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, kProfile), 0);
  });
}

TEST(SelectedFilesDownloadTest, ALongFontNameIsCutInTheCaption) {
  InChild([] {
    std::string dir = EnterFontDirectory(0);
    std::string name(39, 'L');
    WriteFile(dir + "/LONG.PFB", pagelark::test::MadeFont(name));
    auto script = InstallScript();
    HeadlessFrontEnd fe(80, 30);
    std::string caption;
    fe.Then([&] {
      SelectEntries({name});
      fe.Key(VK_RETURN);
    });
    fe.WhenBusy([&] {
      caption = Caption(MainWindow());
      return true;
    });
    fe.Then([&] { PostQuitMessage(0); });
    EXPECT_EQ(RunProgram(fe, kProfile), 0);
    EXPECT_EQ(caption, ("Downloading " + name).substr(0, 49));
  });
}

}  // namespace
