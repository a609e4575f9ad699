// The main window as a person uses it, through the headless front end: its
// contents, the keyboard, the two locks, the run mode, the About box, and
// the set-up and profile-change handling.
#include <gtest/gtest.h>
#include <signal.h>

#include "app/app.h"
#include "app/busy.h"
#include "app/ids.h"
#include "app/program.h"
#include "app/state.h"
#include "platform/platform.h"
#include "scenario.h"

namespace {

using platform::HeadlessFrontEnd;

const char kProfile[] =
    "[devices]\r\nPostScript Printer=PSCRIPT,LPT1:\r\nOther=DRV,LPT2:\r\n";

// A program run in a directory holding two of Debian's fonts.
class MainWindowTest : public ::testing::Test {
 protected:
  void Start(HeadlessFrontEnd &fe, int expectedExit = 0) {
    std::string dir = MakeTempDir();
    CopyFont("NimbusSans-Regular.pfb", dir, "nsr.pfb");
    CopyFont("NimbusMonoPS-Bold.pfb", dir, "nmb.pfb");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(RunProgram(fe, kProfile), expectedExit);
  }
};

std::string MenuText(HMENU menu, UINT item, UINT flags) {
  char text[64];
  GetMenuString(menu, item, text, sizeof(text), flags);
  return text;
}

TEST_F(MainWindowTest, ShowsItsControlsTextsAndMenusThenEscapeEndsWithZero) {
  InChild([&] {
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] {
      HWND hwnd = MainWindow();
      EXPECT_EQ(Caption(hwnd), "Pagelark");
      EXPECT_EQ(ItemText(IDC_STATUS), "Run Minimized");
      EXPECT_EQ(ItemText(IDC_COUNT), "0");
      EXPECT_EQ(ItemText(IDC_PRINTER), "PostScript Printer on LPT1:");
      HMENU bar = GetMenu(hwnd);
      EXPECT_EQ(GetMenuItemCount(bar), 3);
      EXPECT_EQ(MenuText(bar, MENUPOS_PRINTERS, MF_BYPOSITION), "&Printers");
      EXPECT_EQ(MenuText(bar, MENUPOS_SPECIAL, MF_BYPOSITION), "&Special");
      EXPECT_EQ(MenuText(bar, IDM_RUNMODE, MF_BYCOMMAND), "&Run Windowed");
      EXPECT_EQ(GetMenuState(bar, IDM_TYPE1, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
      EXPECT_EQ(GetMenuItemCount(GetSubMenu(bar, MENUPOS_PRINTERS)), 2);
      // Sorted by font name, not by file name.
      EXPECT_EQ(SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETCOUNT, 0, 0), 2);
      char first[64];
      SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETTEXT, 0, (LPARAM)first);
      EXPECT_STREQ(first, "NimbusMonoPS-Bold");
      fe.Refresh();
      for (const char *text : {"Fonts Selected:", "Status", "Ok", "Cancel", "Pagelark"})
        EXPECT_TRUE(fe.Find(text)) << text << "\n" << fe.Screen();
      EXPECT_EQ(FocusId(), IDOK);
      fe.Key(VK_ESCAPE);
    });
    Start(fe, 0);
  });
}

TEST_F(MainWindowTest, TabWalksTheTabStopsInTemplateOrder) {
  InChild([&] {
    HeadlessFrontEnd fe(80, 30);
    std::vector<int> seen;
    fe.Then([&] {
      seen.push_back(FocusId());
      fe.Key(VK_TAB);
    });
    for (int i = 0; i < 3; ++i) {
      fe.Then([&] {
        seen.push_back(FocusId());
        fe.Key(VK_TAB);
      });
    }
    fe.Then([&] {
      seen.push_back(FocusId());
      fe.Key(VK_TAB, true);
    });
    fe.Then([&] {
      seen.push_back(FocusId());
      PostQuitMessage(0);
    });
    Start(fe, 0);
    EXPECT_EQ(seen, (std::vector<int>{IDOK, IDCANCEL, IDC_FONTLIST, IDC_DIRLIST, IDOK, IDC_DIRLIST}));
  });
}

TEST_F(MainWindowTest, EnterRunsOkWhichReportsThatNothingIsSelected) {
  InChild([&] {
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] { fe.Key(VK_RETURN); });
    fe.Then([&] {  // inside the message box
      HWND box = TopBox();
      ASSERT_NE(box, 0);
      EXPECT_EQ(Caption(box), "Pagelark");
      fe.Refresh();
      EXPECT_TRUE(fe.Find("No Fonts Selected")) << fe.Screen();
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      EXPECT_EQ(TopBox(), 0);
      EXPECT_EQ(ViewLocks(), (LOCKVIEW{0, 0, 0, 0, true, true, true, true, IDOK}));
      fe.Key(VK_ESCAPE);
    });
    Start(fe, 0);
  });
}

// The states the locks give, element by element, and the unlock.
struct LockCase {
  const char *name;
  void (*lock)(HWND, BOOL);
  BOOL downloadBusy;
  LOCKVIEW locked;
};

const LOCKVIEW kUnlocked{0, 0, 0, 0, true, true, true, true, IDOK};

const LockCase kLockCases[] = {
    {"full lock, built-in job", SetUiEnabled, 0,
     {MF_GRAYED, MF_GRAYED, 0, MF_GRAYED, false, false, false, false, IDOK}},
    {"full lock, download", SetUiEnabled, 1,
     {MF_GRAYED, MF_GRAYED, 0, MF_GRAYED, false, false, false, false, IDCANCEL}},
    {"keep-cancel lock", SetUiEnabledKeepCancel, 1,
     {MF_DISABLED, MF_DISABLED, 0, 0, false, true, false, false, IDCANCEL}},
};

TEST_F(MainWindowTest, LocksGiveTheirStatesAndTheUnlockRestoresAll) {
  InChild([&] {
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] {
      HWND hwnd = MainWindow();
      for (const LockCase &c : kLockCases) {
        AppState.downloadBusy = c.downloadBusy;
        c.lock(hwnd, 0);
        EXPECT_EQ(ViewLocks(), c.locked) << c.name << ": " << Describe(ViewLocks());
        AppState.downloadBusy = 0;
        SetUiEnabled(hwnd, 1);
        EXPECT_EQ(ViewLocks(), kUnlocked) << c.name << " unlocked: " << Describe(ViewLocks());
      }
      fe.Key(VK_ESCAPE);
    });
    Start(fe, 0);
  });
}

TEST_F(MainWindowTest, RunModeToggleNamesTheOtherModeInTheMenuAndTheModeInForce) {
  InChild([&] {
    HeadlessFrontEnd fe(80, 30);
    std::vector<std::pair<std::string, std::string>> seen;
    auto toggle = [&] {
      fe.Key('S', false, false, true);
      fe.Key('R');
    };
    auto record = [&] {
      seen.emplace_back(MenuText(GetMenu(MainWindow()), IDM_RUNMODE, MF_BYCOMMAND),
                        ItemText(IDC_STATUS));
    };
    fe.Then(toggle);
    fe.Then([&] {
      record();
      EXPECT_EQ(AppState.runMinimized, 0);
      toggle();
    });
    fe.Then([&] {
      record();
      EXPECT_EQ(AppState.runMinimized, 1);
      fe.Key(VK_ESCAPE);
    });
    Start(fe, 0);
    using Texts = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(seen, (Texts{{"Run Minimized", "Run Windowed"}, {"Run Windowed", "Run Minimized"}}));
  });
}

TEST_F(MainWindowTest, AboutBoxShowsItsTextsAndClosesWithEnterOrEscape) {
  InChild([&] {
    HeadlessFrontEnd fe(80, 30);
    for (UINT closeKey : {VK_RETURN, VK_ESCAPE}) {
      fe.Then([&] { fe.Key('A', false, false, true); });
      fe.Then([&, closeKey] {
        HWND box = TopBox();
        ASSERT_NE(box, 0);
        EXPECT_EQ(Caption(box), "About Pagelark");
        char text[256];
        GetDlgItemText(box, IDC_ABOUTTEXT, text, sizeof(text));
        EXPECT_STREQ(text,
                     "Pagelark is a\nSoft Font Downloader\nfor Postscript Printers\n\nv1.0 -- "
                     "March 1992");
        fe.Key(closeKey);
      });
      fe.Then([&] {
        EXPECT_EQ(TopBox(), 0);
        EXPECT_EQ(platform::GetMemoryCounters().procInstances, 0);
        EXPECT_EQ(FocusId(), IDOK);
      });
    }
    fe.Then([&] { fe.Key(VK_ESCAPE); });
    Start(fe, 0);
  });
}

TEST_F(MainWindowTest, ASecondShowDoesNotSetUpAgain) {
  InChild([&] {
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] {
      HLOCAL buffers = AppState.WorkBuffers;
      long blocks = platform::GetMemoryCounters().localBlocks;
      SendMessage(MainWindow(), WM_SHOWWINDOW, 1, 0);
      EXPECT_EQ(AppState.WorkBuffers, buffers);
      EXPECT_EQ(platform::GetMemoryCounters().localBlocks, blocks);
      EXPECT_EQ(GetMenuItemCount(GetMenu(MainWindow())), 3);
      fe.Key(VK_ESCAPE);
    });
    Start(fe, 0);
  });
}

TEST_F(MainWindowTest, WorkBuffersThatCannotBeHadEndTheProgramWithAMessage) {
  InChild([&] {
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] {
      // The first show again, this time with no memory to be had.
      FreeWorkBuffers();
      platform::FailNextAllocations(1);
      SendMessage(MainWindow(), WM_SHOWWINDOW, 1, 0);
    });
    fe.Then([&] {  // the message box
      fe.Refresh();
      EXPECT_TRUE(fe.Find("Not enough memory")) << fe.Screen();
      platform::FailNextAllocations(0);
      fe.Key(VK_RETURN);
    });
    Start(fe, EXIT_STARTFAILED);
  });
}

struct ProfileChangeCase {
  const char *section;  // NULL: no section named
  bool rebuilds;
};

TEST_F(MainWindowTest, ProfileChangeRebuildsThePrintersOnlyForTheDevicesSection) {
  const ProfileChangeCase cases[] = {{"windows", false}, {"Devices", false}, {"devices", true},
                                     {NULL, true}};
  for (const ProfileChangeCase &c : cases) {
    InChild([&] {
      HeadlessFrontEnd fe(80, 30);
      fe.Then([&] {
        platform::UseProfileText("[devices]\r\nPostScript Laser=PSCRIPT,COM2:\r\n");
        SendMessage(MainWindow(), WM_WININICHANGE, 0, (LPARAM)c.section);
        EXPECT_EQ(ItemText(IDC_PRINTER),
                  c.rebuilds ? "PostScript Laser on COM2:" : "PostScript Printer on LPT1:")
            << (c.section ? c.section : "(none)");
        EXPECT_STREQ(portName, c.rebuilds ? "COM2:" : "LPT1:");
        fe.Key(VK_ESCAPE);
      });
      Start(fe, 0);
    });
  }
}

TEST_F(MainWindowTest, SignalWhileIdleClosesTheWindowAndEndsWithZero) {
  InChild([&] {
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] { raise(SIGTERM); });
    fe.Then([&] { platform::WaitForEvents(1000); });
    Start(fe, 0);
    EXPECT_EQ(AppState.WorkBuffers, (HLOCAL)NULL);
  });
}

TEST_F(MainWindowTest, SignalWhileTheAboutBoxIsOpenEndsTheBoxAndTheProgram) {
  InChild([&] {
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] { fe.Key('A', false, false, true); });
    fe.Then([&] {
      ASSERT_NE(TopBox(), 0);
      raise(SIGTERM);
      platform::WaitForEvents(1000);
    });
    Start(fe, 0);
    EXPECT_EQ(MainWindow(), 0);
    EXPECT_EQ(platform::GetMemoryCounters().procInstances, 0);
  });
}

}  // namespace
