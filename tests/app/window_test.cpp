// The main window as a person uses it, through the headless front end: its
// contents, the keyboard, the two locks, the run mode, the About box, and
// the set-up and profile-change handling.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <functional>

#include "app/app.h"
#include "app/program.h"
#include "base/busy.h"
#include "base/ids.h"
#include "base/state.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "support/program/scenario.h"

using namespace pagelark::test;

namespace {

using platform::HeadlessFrontEnd;

// The window shows the first entry as its printer, "PostScript Printer on LPT1:". The two entries
// also fix the length of the Printers menu: two printers, a separator and the printer fonts item
// make 4.
const char kProfile[] = "[devices]\r\nPostScript Printer=PSCRIPT,LPT1:\r\nOther=DRV,LPT2:\r\n";

// A program run in a directory holding two of Debian's fonts.
class MainWindowTest : public ::testing::Test {
 protected:
  // Runs the whole program and returns only when it has ended, so each scene has to be queued with
  // fe.Then before this call, and checks written after it see what the ended program left behind.
  // It also changes the current directory of the process.
  void Start(HeadlessFrontEnd &fe, int expectedExit = 0) {
    std::string dir = MakeTempDir();
    // The copies get file names unlike the font names, so an entry that reads NimbusMonoPS-Bold
    // must have been taken from the content of nmb.pfb and not from its name.
    CopyFont("NimbusSans-Regular.pfb", dir, "nsr.pfb");
    CopyFont("NimbusMonoPS-Bold.pfb", dir, "nmb.pfb");
    // A failed ASSERT leaves only Start: the program is then not run, no queued scene executes,
    // and the calling test goes on after its Start line.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    EXPECT_EQ(RunProgram(fe, kProfile), expectedExit);
  }
};

// The flags decide how item is read: a place in the menu with MF_BYPOSITION, a command number with
// MF_BYCOMMAND. Text beyond 63 characters is cut off.
std::string MenuText(HMENU menu, UINT item, UINT flags) {
  char text[64];
  GetMenuString(menu, item, text, sizeof(text), flags);
  return text;
}

// A control as the main window shows it: kind, id, template text, place.
struct ShownControl {
  platform::ControlKind kind;
  // Not unique: labels without a number of their own have -1, and the path text shares IDC_PATH
  // with three group boxes.
  int id;
  std::string text;
  int x, y, cx, cy;
  // Compares every field, the place included, so a control moved by one unit makes the template
  // comparison fail.
  bool operator==(const ShownControl &) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it must stay in
// the namespace of ShownControl; without it the message would show raw bytes.
void PrintTo(const ShownControl &c, std::ostream *out) {
  *out << "{kind " << (int)c.kind << ", id " << c.id << ", \"" << c.text << "\", " << c.x << ","
       << c.y << " " << c.cx << "x" << c.cy << "}";
}

std::vector<ShownControl> ShownControls() {
  std::vector<ShownControl> out;
  for (const platform::ControlView &c : MainWindowView().controls) {
    // The texts the set-up fills in are looked at by name elsewhere.
    bool filled = c.id == IDC_STATUS || c.id == IDC_PRINTER || c.id == IDC_COUNT ||
                  (c.id == IDC_PATH && c.kind == platform::ControlKind::Text);
    // Of the controls numbered IDC_PATH only the text is blanked. The group boxes keep theirs, so
    // the comparison still proves that they are empty.
    out.push_back({c.kind, c.id, filled ? "" : c.text, c.x, c.y, c.cx, c.cy});
  }
  return out;
}

TEST_F(MainWindowTest, ShowsItsControlsTextsAndMenusThenEscapeEndsWithZero) {
  InChild([&] {
    HeadlessFrontEnd fe(80, 30);
    // Then only queues the scene. It runs once Start has the program going, which is why
    // MainWindow() may be used inside it but not beside it.
    fe.Then([&] {
      HWND hwnd = MainWindow();
      using platform::ControlKind;
      // The order counts as well as the content: the vectors are compared element by element, and
      // the look-up check below relies on the path text being element 6.
      const std::vector<ShownControl> kTemplate = {
          {ControlKind::DefPushButton, IDOK, "&Ok", 20, 151, 40, 14},
          {ControlKind::PushButton, IDCANCEL, "&Cancel", 99, 151, 40, 14},
          {ControlKind::ListBox, IDC_FONTLIST, "", 60, 56, 96, 93},
          {ControlKind::ListBox, IDC_DIRLIST, "", 6, 56, 44, 93},
          {ControlKind::Text, IDC_STATUS, "", 10, 12, 142, 8},
          {ControlKind::Text, IDC_PRINTER, "", 10, 26, 142, 8},
          {ControlKind::Text, IDC_PATH, "", 10, 40, 67, 8},
          {ControlKind::Text, -1, "Fonts Selected:", 86, 40, 56, 8},
          {ControlKind::Text, IDC_COUNT, "", 142, 40, 10, 8},
          {ControlKind::GroupBox, -1, "Status", 6, 2, 150, 21},
          {ControlKind::GroupBox, IDC_PATH, "", 6, 18, 150, 19},
          {ControlKind::GroupBox, IDC_PATH, "", 6, 33, 74, 19},
          {ControlKind::GroupBox, IDC_PATH, "", 80, 33, 76, 19},
      };
      // An ASSERT, because the next check indexes element 6, which is sure to exist and to be the
      // path text only if the whole list matched.
      ASSERT_EQ(ShownControls(), kTemplate);
      // The frames share the path's number; a look-up finds the path text.
      EXPECT_EQ(GetDlgItem(hwnd, IDC_PATH), MainWindowView().controls[6].hwnd);
      EXPECT_EQ(Caption(hwnd), "Pagelark");
      EXPECT_EQ(ItemText(IDC_STATUS), "Run Minimized");
      EXPECT_EQ(ItemText(IDC_COUNT), "0");
      EXPECT_EQ(ItemText(IDC_PRINTER), "PostScript Printer on LPT1:");
      HMENU bar = GetMenu(hwnd);
      EXPECT_EQ(GetMenuItemCount(bar), 3);
      EXPECT_EQ(MenuText(bar, MENUPOS_PRINTERS, MF_BYPOSITION), "&Printers");
      EXPECT_EQ(MenuText(bar, MENUPOS_SPECIAL, MF_BYPOSITION), "&Special");
      // A look-up by command also searches the popups below the bar, so the bar's handle is enough
      // for an item that sits inside Special.
      EXPECT_EQ(MenuText(bar, IDM_RUNMODE, MF_BYCOMMAND), "&Run Windowed");
      // The state is a set of flags, so it is masked to the check mark alone; other bits must not
      // decide the result.
      EXPECT_EQ(GetMenuState(bar, IDM_TYPE1, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
      // The two printers, a separator, and the item that asks the printer.
      HMENU printers = GetSubMenu(bar, MENUPOS_PRINTERS);
      EXPECT_EQ(GetMenuItemCount(printers), 4);
      EXPECT_EQ(MenuText(printers, 3, MF_BYPOSITION), "Printer &Fonts...");
      EXPECT_EQ(MenuText(bar, IDM_PRINTERFONTS, MF_BYCOMMAND), "Printer &Fonts...");
      // Sorted by font name, not by file name.
      EXPECT_EQ(SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETCOUNT, 0, 0), 2);
      EXPECT_EQ(EntryName(0), "NimbusMonoPS-Bold");
      // The screen has to be redrawn before Find reads it. The labels are then sought as drawn,
      // without the ampersand that marks the mnemonic in the template.
      fe.Refresh();
      for (const char *text : {"Fonts Selected:", "Status", "Ok", "Cancel", "Pagelark"})
        EXPECT_TRUE(fe.Find(text)) << text << "\n" << fe.Screen();
      EXPECT_EQ(FocusId(), IDOK);
      fe.Key(VK_ESCAPE);
    });
    Start(fe, 0);
  });
}

// The button that Enter presses now, as the window draws it.
int DefaultId() {
  for (const platform::ControlView &c : MainWindowView().controls)
    if (c.isDefault) return c.id;
  // No button is marked as default. 0 differs from both IDOK and IDCANCEL, so a missing default
  // shows up as a mismatch.
  return 0;
}

// Tab walks the tab stops in template order; a focused push button is the
// default for that time, otherwise OK is.
TEST_F(MainWindowTest, TabWalksTheTabStopsInTemplateOrder) {
  InChild([&] {
    HeadlessFrontEnd fe(80, 30);
    // Filled by the scenes through references and compared after Start, so it has to be declared
    // outside them.
    std::vector<std::pair<int, int>> seen;  // focus, default button
    auto record = [&] { seen.emplace_back(FocusId(), DefaultId()); };
    // Each scene records first and presses Tab afterwards, so the effect of a key appears in the
    // next record. Four rounds give OK, Cancel, font list and directory list; the fourth Tab wraps
    // round to OK, which the scene after the loop records.
    for (int i = 0; i < 4; ++i) {
      fe.Then([&] {
        record();
        fe.Key(VK_TAB);
      });
    }
    fe.Then([&] {
      record();
      // The second argument is Shift: going back from OK, the first stop, must wrap to the
      // directory list, the last one.
      fe.Key(VK_TAB, true);
    });
    fe.Then([&] {
      record();
      PostQuitMessage(0);
    });
    Start(fe, 0);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{IDOK, IDOK},
                                                      {IDCANCEL, IDCANCEL},
                                                      {IDC_FONTLIST, IDOK},
                                                      {IDC_DIRLIST, IDOK},
                                                      {IDOK, IDOK},
                                                      {IDC_DIRLIST, IDOK}}));
  });
}

TEST_F(MainWindowTest, EnterRunsOkWhichReportsThatNothingIsSelected) {
  InChild([&] {
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] { fe.Key(VK_RETURN); });
    // The box holds up the Enter press that opened it until it is closed, yet queued scenes go on
    // running while it is open. This one must close it, or the scene after it would still find a
    // box.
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
  // Has to be set before lock is called: the same SetUiEnabled leaves IDOK as the default button
  // when it is 0 and IDCANCEL when it is 1.
  BOOL downloadBusy;
  LOCKVIEW locked;
};

// Four menu states, where 0 means neither grayed nor disabled, then four enabled flags, then the
// number of the default button.
const LOCKVIEW kUnlocked{0, 0, 0, 0, true, true, true, true, IDOK};

// The full lock grays three menu states and clears all four flags. The lock that keeps Cancel uses
// MF_DISABLED on two states, leaves the other two at 0 and keeps one flag set.
const LockCase kLockCases[] = {
    {"full lock, built-in job",
     SetUiEnabled,
     0,
     {MF_GRAYED, MF_GRAYED, 0, MF_GRAYED, false, false, false, false, IDOK}},
    {"full lock, download",
     SetUiEnabled,
     1,
     {MF_GRAYED, MF_GRAYED, 0, MF_GRAYED, false, false, false, false, IDCANCEL}},
    {"keep-cancel lock",
     SetUiEnabledKeepCancel,
     1,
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
        // SetUiEnabled with 1 undoes either lock, the one set by SetUiEnabledKeepCancel too. Each
        // round thus ends in the state from which the next one starts.
        SetUiEnabled(hwnd, 1);
        EXPECT_EQ(ViewLocks(), kUnlocked) << c.name << " unlocked: " << Describe(ViewLocks());
      }
      fe.Key(VK_ESCAPE);
    });
    Start(fe, 0);
  });
}

// Clicks the first place on screen that shows text.
void ClickOn(HeadlessFrontEnd &fe, const char *text) {
  fe.Refresh();
  int row = 0, col = 0;
  // If the text is not on screen, this returns from ClickOn alone: no click is made and the
  // calling scene carries on.
  ASSERT_TRUE(fe.Find(text, &row, &col)) << text << "\n" << fe.Screen();
  fe.Click(row, col);
}

// What a person may try on a locked window. Each would, if it got through,
// open a box, quit, toggle the run mode, open a popup, select or move the
// focus; fullOnly marks those that the lock keeping Cancel lets through.
struct Attempt {
  const char *name;
  // True for attempts that may reach Cancel or close the window. Enter is one of them because the
  // lock that keeps Cancel makes IDCANCEL the default button.
  bool fullOnly;
  std::function<void(HeadlessFrontEnd &)> act;
};

// Nine attempts apply to every lock and six to the full lock only, so a full lock is tried 15
// times and the lock that keeps Cancel 9 times.
const Attempt kAttempts[] = {
    {"click Ok", false, [](HeadlessFrontEnd &fe) { ClickOn(fe, "Ok"); }},
    {"Alt+O", false, [](HeadlessFrontEnd &fe) { fe.Key('O', false, false, true); }},
    {"Alt+P", false, [](HeadlessFrontEnd &fe) { fe.Key('P', false, false, true); }},
    {"Alt+S R", false,
     [](HeadlessFrontEnd &fe) {
       fe.Key('S', false, false, true);
       fe.Key('R');
     }},
    {"F10 Enter", false,
     [](HeadlessFrontEnd &fe) {
       fe.Key(VK_F10);
       fe.Key(VK_RETURN);
     }},
    {"click Printers", false, [](HeadlessFrontEnd &fe) { ClickOn(fe, "Printers"); }},
    {"click Special", false, [](HeadlessFrontEnd &fe) { ClickOn(fe, "Special"); }},
    {"click a font", false, [](HeadlessFrontEnd &fe) { ClickOn(fe, "NimbusMonoPS-Bold"); }},
    {"Tab Down", false,
     [](HeadlessFrontEnd &fe) {
       fe.Key(VK_TAB);
       fe.Key(VK_DOWN);
     }},
    {"Enter", true, [](HeadlessFrontEnd &fe) { fe.Key(VK_RETURN); }},
    {"Tab Space", true,
     [](HeadlessFrontEnd &fe) {
       fe.Key(VK_TAB);
       fe.Key(VK_SPACE);
     }},
    {"click Cancel", true, [](HeadlessFrontEnd &fe) { ClickOn(fe, "Cancel"); }},
    {"Escape", true, [](HeadlessFrontEnd &fe) { fe.Key(VK_ESCAPE); }},
    {"Alt+C", true, [](HeadlessFrontEnd &fe) { fe.Key('C', false, false, true); }},
    {"Alt+F4", true, [](HeadlessFrontEnd &fe) { fe.Key(VK_F4, false, false, true); }},
};

TEST_F(MainWindowTest, LockedElementsRefuseTheMouseAndTheKeys) {
  for (const LockCase &c : kLockCases) {
    InChild([&] {
      HeadlessFrontEnd fe(80, 30);
      // attempts counts while the scenes are queued, tried while they run. Comparing the two after
      // Start shows whether the program ended early and dropped the remaining scenes.
      int tried = 0, attempts = 0;
      fe.Then([&] {
        AppState.downloadBusy = c.downloadBusy;
        c.lock(MainWindow(), 0);
        fe.Refresh();
        int row = 0, col = 0;
        ASSERT_TRUE(fe.Find("Special", &row, &col));
        // Grayed looks gray; disabled alone keeps the normal look.
        EXPECT_EQ(fe.IsGray(row, col), c.locked.special == MF_GRAYED) << c.name;
      });
      for (const Attempt &a : kAttempts) {
        if (a.fullOnly && c.lock != SetUiEnabled) continue;
        ++attempts;
        // The act and its check are separate scenes, so the program handles the input in between.
        // The reference a still holds when they run, since it names an element of the constant
        // table.
        fe.Then([&] { a.act(fe); });
        fe.Then([&] {
          std::string where = std::string(c.name) + ", " + a.name;
          ++tried;
          ASSERT_NE(MainWindow(), 0) << where;
          EXPECT_EQ(TopBox(), 0) << where;
          // A key may highlight the menu bar even while locked; only an open popup counts as
          // getting through.
          platform::MenuTrackView menu = platform::SnapshotDesktop().menu;
          EXPECT_FALSE(menu.popupOpen) << where;
          EXPECT_EQ(AppState.runMinimized, 1) << where;
          EXPECT_TRUE(SelectedEntries().empty()) << where;
          EXPECT_EQ(ViewLocks(), c.locked) << where << ": " << Describe(ViewLocks());
          // Without this the keys of the next attempt would go to the menu bar and not to the
          // window.
          if (menu.active) fe.Key(VK_F10);  // leaves the highlighted menu bar
        });
      }
      // The full lock refuses Escape, so the window must be unlocked first or the program could
      // not be ended this way.
      fe.Then([&] {
        AppState.downloadBusy = 0;
        SetUiEnabled(MainWindow(), 1);
        fe.Key(VK_ESCAPE);
      });
      Start(fe, 0);
      EXPECT_EQ(tried, attempts) << c.name << ": the program ended before the last attempt";
    });
  }
}

TEST_F(MainWindowTest, RunModeToggleNamesTheOtherModeInTheMenuAndTheModeInForce) {
  InChild([&] {
    HeadlessFrontEnd fe(80, 30);
    std::vector<std::pair<std::string, std::string>> seen;
    // Takes the menu text and the status text as a pair, since they must differ: after the first
    // toggle the menu offers "Run Minimized" while the status says "Run Windowed".
    auto record = [&] {
      seen.emplace_back(MenuText(GetMenu(MainWindow()), IDM_RUNMODE, MF_BYCOMMAND),
                        ItemText(IDC_STATUS));
    };
    fe.Then([&] {  // by the mnemonic of the resource's "&Run Windowed"
      fe.Key('S', false, false, true);
      fe.Key('R');
    });
    fe.Then([&] {
      record();
      EXPECT_EQ(AppState.runMinimized, 0);
      // The new text has no mnemonic: the item is the last of the popup.
      fe.Key('S', false, false, true);
      // Up in a popup just opened goes round to its last item.
      fe.Key(VK_UP);
      fe.Key(VK_RETURN);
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
      // closeKey is captured by value: the loop variable is gone by the time the scene runs, when
      // Start is called after the loop.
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
        // Back at 0, the counter shows that the procedure instance made for the box was freed,
        // whichever key closed it.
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
      // The handle alone would not reveal a second set-up that allocated something else, so the
      // number of local blocks is compared too, and the menu bar must still have 3 items.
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
      // Set-up runs again on this show only because the buffers were freed just before. The call
      // does not return until the message box is closed, which the next scene does.
      SendMessage(MainWindow(), WM_SHOWWINDOW, 1, 0);
    });
    fe.Then([&] {  // the message box
      fe.Refresh();
      EXPECT_TRUE(fe.Find("Not enough memory")) << fe.Screen();
      // Ends the forced failure before the box closes, so that it does not reach into the
      // program's way out.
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
  // "Devices" must not rebuild although "devices" does: the section name is compared with case.
  // NULL names no section, so the printers may have changed and are rebuilt.
  const ProfileChangeCase cases[] = {
      {"windows", false}, {"Devices", false}, {"devices", true}, {NULL, true}};
  for (const ProfileChangeCase &c : cases) {
    InChild([&] {
      HeadlessFrontEnd fe(80, 30);
      fe.Then([&] {
        // The new profile differs in both name and port and is in place before the message, so a
        // rebuild and a skipped one give different texts.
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

// What a command could change in the idle window, as one text.
std::string IdleView() {
  // Joins all the watched values into one string, so a single comparison covers them and a failure
  // prints both states in full.
  HMENU bar = GetMenu(MainWindow());
  return Describe(ViewLocks()) + " | " + Caption(MainWindow()) + " | " + ItemText(IDC_STATUS) +
         " | " + ItemText(IDC_PRINTER) + " | " + ItemText(IDC_PATH) + " | " + ItemText(IDC_COUNT) +
         " | " + MenuText(bar, IDM_RUNMODE, MF_BYCOMMAND) + " | " +
         std::to_string(GetMenuItemCount(GetSubMenu(bar, MENUPOS_PRINTERS))) + " | " +
         std::to_string(AppState.fileMode) + std::to_string(AppState.runMinimized) +
         std::to_string(AppState.printerCmd) + " | " + std::to_string(TopBox());
}

TEST_F(MainWindowTest, CommandNumbersWithoutAHandlerChangeNothing) {
  InChild([&] {
    HeadlessFrontEnd fe(80, 30);
    std::string before;
    fe.Then([&] {
      before = IdleView();
      HWND hwnd = MainWindow();
      // The command number travels in wParam and the notification code in the high word of lParam.
      // OK and Cancel are skipped because they do act, which leaves 30 of the 32 numbers.
      for (WPARAM command = 0; command <= 31; ++command) {
        if (command == IDOK || command == IDCANCEL) continue;
        // The lists' numbers with notifications they do not act on.
        LPARAM notification = command == IDC_DIRLIST ? MAKELPARAM(0, LBN_SELCHANGE) : 0;
        EXPECT_EQ(SendMessage(hwnd, WM_COMMAND, command, notification), 0) << command;
        // Compared with the one view taken before the loop, so a change is caught at the command
        // that causes it.
        EXPECT_EQ(IdleView(), before) << "command " << command;
      }
      fe.Key(VK_ESCAPE);
    });
    Start(fe, 0);
  });
}

TEST_F(MainWindowTest, SignalWhileIdleClosesTheWindowAndEndsWithZero) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    InChild([&] {
      HeadlessFrontEnd fe(80, 30);
      fe.Then([&] { raise(signal); });
      // Waits for the signal to be acted on and presses no key, so the end of the program can only
      // come from the signal.
      fe.Then([&] { platform::WaitForEvents(1000); });
      Start(fe, 0);
      EXPECT_EQ(MainWindow(), 0) << strsignal(signal);
      // The window's end must also release the work buffers and clear their handle.
      EXPECT_EQ(AppState.WorkBuffers, (HLOCAL)NULL) << strsignal(signal);
    });
  }
}

TEST_F(MainWindowTest, SignalWhileTheAboutBoxIsOpenEndsTheBoxAndTheProgram) {
  InChild([&] {
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] { fe.Key('A', false, false, true); });
    fe.Then([&] {
      // Makes sure that the signal meets an open box; otherwise this would merely repeat the idle
      // case.
      ASSERT_NE(TopBox(), 0);
      raise(SIGTERM);
      platform::WaitForEvents(1000);
    });
    Start(fe, 0);
    EXPECT_EQ(MainWindow(), 0);
    // The box's procedure instance must be freed even when a signal, not a key, ends the box.
    EXPECT_EQ(platform::GetMemoryCounters().procInstances, 0);
  });
}

}  // namespace
