// The dialog keyboard and mouse on the main window, modal boxes and the
// message box.
#include "support/wm/wm_fixture.h"

namespace pagelark::test {
namespace {

// The fields stand in the order in which Key takes them.
struct KeyStep {
  UINT vk;
  char ch;
  bool shift, ctrl, alt;
};

// The commands are compared whole and in order, so an empty list means that the keys must press
// nothing, not that the outcome is ignored.
struct KeyCase {
  const char *name;
  int startFocus;  // control id given the focus first
  int disabled;    // control id disabled first, 0 for none
  std::vector<KeyStep> keys;
  int focusAfter;  // control id with the focus afterwards
  std::vector<WPARAM> commands;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const KeyCase &c, std::ostream *out) {
  *out << c.name;
}

class DialogKeys : public WmTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeys, MoveFocusAndPressButtons) {
  const KeyCase &c = GetParam();
  HWND main = MakeMain();
  SendDlgItemMessage(main, kFontList, LB_ADDSTRING, 0, (LPARAM) "one");
  SetFocus(GetDlgItem(main, c.startFocus));
  // The control is disabled after the focus is placed, and the record is cleared after both, so
  // that messages caused by this preparation are not taken for results of the keys.
  if (c.disabled) EnableWindow(GetDlgItem(main, c.disabled), FALSE);
  seen.clear();
  // All the keys are queued before the one Pump, so each is handled with the focus that the keys
  // before it left behind.
  for (const KeyStep &k : c.keys) Key(k.vk, k.ch, k.shift, k.ctrl, k.alt);
  Pump(main);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focusAfter);
  EXPECT_EQ(Commands(), c.commands);
}

// Both carry the same character; only the shift flag turns the direction round.
const KeyStep kTab{VK_TAB, '\t', false, false, false};
const KeyStep kBackTab{VK_TAB, '\t', true, false, false};

// Together the Tab cases fix a ring of four: OK, Cancel, font list, directory list, and back to
// OK. With Cancel disabled, one Tab from OK therefore lands on the font list. Enter presses the
// focused button if there is one and otherwise the default, OK. A plain C presses Cancel while a
// button has the focus, but in a list it belongs to the list, where the mnemonic needs Alt.
// Pressing Cancel by its mnemonic or by Escape leaves the focus where it was.
INSTANTIATE_TEST_SUITE_P(
    Table, DialogKeys,
    ::testing::Values(
        KeyCase{"TabOrder", IDOK, 0, {kTab}, IDCANCEL, {}},
        KeyCase{"TabWraps", IDOK, 0, {kTab, kTab, kTab, kTab}, IDOK, {}},
        KeyCase{"ShiftTabBack", IDOK, 0, {kBackTab}, kDirList, {}},
        KeyCase{"TabSkipsDisabled", IDOK, IDCANCEL, {kTab}, kFontList, {}},
        KeyCase{"ArrowInGroup", IDCANCEL, 0, {{VK_DOWN, 0, false, false, false}}, kFontList, {}},
        KeyCase{"EnterDefault",
                kFontList,
                0,
                {{VK_RETURN, '\r', false, false, false}},
                kFontList,
                {IDOK}},
        KeyCase{"EnterFocusedButton",
                IDCANCEL,
                0,
                {{VK_RETURN, '\r', false, false, false}},
                IDCANCEL,
                {IDCANCEL}},
        KeyCase{"EnterDisabledDefault",
                kFontList,
                IDOK,
                {{VK_RETURN, '\r', false, false, false}},
                kFontList,
                {}},
        KeyCase{"Escape",
                kFontList,
                0,
                {{VK_ESCAPE, 0x1B, false, false, false}},
                kFontList,
                {IDCANCEL}},
        KeyCase{"EscapeDisabledCancel",
                kFontList,
                IDCANCEL,
                {{VK_ESCAPE, 0x1B, false, false, false}},
                kFontList,
                {}},
        KeyCase{
            "AltMnemonic", kFontList, 0, {{'C', 'c', false, false, true}}, kFontList, {IDCANCEL}},
        KeyCase{"AltMnemonicDisabled",
                kFontList,
                IDCANCEL,
                {{'C', 'c', false, false, true}},
                kFontList,
                {}},
        KeyCase{"LetterOnButton", IDOK, 0, {{'C', 'c', false, false, false}}, IDOK, {IDCANCEL}},
        KeyCase{"LetterInListIsTypeAhead",
                kFontList,
                0,
                {{'C', 'c', false, false, false}},
                kFontList,
                {}},
        KeyCase{"SpaceOnButton",
                IDCANCEL,
                0,
                {{VK_SPACE, ' ', false, false, false}},
                IDCANCEL,
                {IDCANCEL}}),
    [](const ::testing::TestParamInfo<KeyCase> &p) { return p.param.name; });

class DialogTest : public WmTest {};

TEST_F(DialogTest, EscapeWithoutCancelControlStillSendsCancel) {
  HWND main = MakeMain();
  // A missing Cancel differs from a disabled one: in the EscapeDisabledCancel case above the
  // disabled button swallows Escape, while here, with no such control, the command is sent all the
  // same.
  DestroyWindow(GetDlgItem(main, IDCANCEL));
  seen.clear();
  Key(VK_ESCAPE, 0x1B);
  EXPECT_EQ(RunLoop(main), 0);  // the class procedure quits on IDCANCEL
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{IDCANCEL}));
}

TEST_F(DialogTest, DisabledButtonRefusesTheMouse) {
  HWND main = MakeMain();
  HWND ok = GetDlgItem(main, IDOK);
  seen.clear();
  EnableWindow(ok, FALSE);
  Click(main, ok);
  Pump(main);
  EXPECT_TRUE(Commands().empty());
  // The same click is repeated on the enabled button to show that it was aimed right and that only
  // the disabling stopped it. The record is not cleared in between, so a size of 1 covers both
  // clicks.
  EnableWindow(ok, TRUE);
  Click(main, ok);
  Pump(main);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].wParam, IDOK);
  // The low word of lParam names the control that sent the command and the high word holds its
  // notification code.
  EXPECT_EQ(LOWORD(seen[0].lParam), ok);
  EXPECT_EQ(HIWORD(seen[0].lParam), BN_CLICKED);
}

// The result tells the buttons apart: OK ends the box with 1, Cancel with 0. FALSE leaves a
// message to the dialog manager's default handling, while TRUE for WM_INITDIALOG lets it place the
// first focus itself.
BOOL BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    SetWindowText(box, "Initialised");
    return TRUE;
  }
  if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
    EndDialog(box, wParam == IDOK ? 1 : 0);
    return TRUE;
  }
  return FALSE;
}

TEST_F(DialogTest, DialogBoxHoldsItsOwnerAndGivesBackFocus) {
  HWND main = MakeMain();
  HWND list = GetDlgItem(main, kFontList);
  SetFocus(list);
  // Compared as a difference, since other instances may already be counted when the test begins.
  long before = platform::GetMemoryCounters().procInstances;
  DIALOGPROC proc = MakeProcInstance(BoxProc, kInstance);
  EXPECT_EQ(platform::GetMemoryCounters().procInstances, before + 1);
  // DialogBox returns only when the box has ended, so whatever must be checked or typed while it
  // is open is handed over beforehand as a step. In the snapshot the owner is window 0 and the box
  // window 1.
  fe.Step([&] {
    platform::DesktopView v = platform::SnapshotDesktop();
    ASSERT_EQ(v.windows.size(), 2u);
    EXPECT_EQ(v.windows[1].caption, "Initialised");
    EXPECT_TRUE(v.windows[1].active);
    EXPECT_FALSE(v.windows[0].enabled);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDOK);
    Click(main, list);  // the owner takes no input meanwhile
    // Tab moves from OK to Cancel, so Enter must end the box with 0. A result of 1 would mean that
    // Tab was lost or that Enter took the default button instead of the focused one.
    Key(VK_TAB, '\t');
    Key(VK_RETURN, '\r');  // the focused Cancel button
  });
  EXPECT_EQ(DialogBox(kInstance, "TestBox", main, proc), 0);
  // Freed only after DialogBox has returned, because the box calls its procedure through this
  // instance until it ends.
  FreeProcInstance(proc);
  EXPECT_EQ(platform::GetMemoryCounters().procInstances, before);
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(GetFocus(), list);
  EXPECT_EQ(platform::SnapshotDesktop().windows.size(), 1u);
  // A template that does not exist gives -1, which neither button of BoxProc can return. The owner
  // must not be left disabled by the failed attempt.
  EXPECT_EQ(DialogBox(kInstance, "NoSuchBox", main, BoxProc), -1);
  EXPECT_TRUE(IsWindowEnabled(main));
}

TEST_F(DialogTest, EscapeClosesABoxThroughItsCancel) {
  HWND main = MakeMain();
  // Escape becomes IDCANCEL, which BoxProc turns into the result 0.
  fe.Step([&] { Key(VK_ESCAPE, 0x1B); });
  EXPECT_EQ(DialogBox(kInstance, "TestBox", main, BoxProc), 0);
}

TEST_F(DialogTest, MessageBoxShowsIconTextAndOk) {
  HWND main = MakeMain();
  fe.Step([&] {
    platform::DesktopView v = platform::SnapshotDesktop();
    ASSERT_EQ(v.windows.size(), 2u);
    const platform::WindowView &box = v.windows[1];
    EXPECT_TRUE(box.messageBox);
    EXPECT_EQ(box.caption, "Pagelark");
    // The three controls are the icon, shown as a character, then the text, then the button.
    ASSERT_EQ(box.controls.size(), 3u);
    EXPECT_EQ(box.controls[0].text, "!");
    EXPECT_EQ(box.controls[1].text, "Can't access printer");
    EXPECT_EQ(box.controls[2].kind, platform::ControlKind::DefPushButton);
    EXPECT_FALSE(v.windows[0].enabled);
    Key(VK_RETURN, '\r');
  });
  EXPECT_EQ(MessageBox(main, "Can't access printer", "Pagelark", MB_OK | MB_ICONEXCLAMATION), IDOK);
  EXPECT_TRUE(IsWindowEnabled(main));
}

// A line longer than a box may be breaks at its last blank that fits, or,
// with none, in the word: the box stays narrower than an 80-column terminal.
TEST_F(DialogTest, MessageBoxTextIsWrappedToFitATerminal) {
  // A shown line holds at most 64 characters. The slash and 63 of the 70 letters fill the first
  // line and the other 7 go to the second. In the case before it, the text up to "far out of" is
  // exactly 64 long, so the break replaces the blank before "reach". A newline already in the text
  // stays and starts the count afresh.
  const std::string path(70, 'p');
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"Can't access printer", "Can't access printer"},
      {"Can't access printer\nsocket://127.0.0.1:1: Connection refused by a printer far out of "
       "reach",
       "Can't access printer\nsocket://127.0.0.1:1: Connection refused by a printer far out of\n"
       "reach"},
      {"/" + path, "/" + path.substr(0, 63) + "\n" + path.substr(63)},
  };
  HWND main = MakeMain();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // The step captures the case by reference, which holds because it runs during the MessageBox
    // call below, within the same turn of the loop.
    fe.Step([&] {
      platform::DesktopView v = platform::SnapshotDesktop();
      ASSERT_EQ(v.windows.size(), 2u);
      EXPECT_EQ(v.windows[1].controls[1].text, c.shown);
      // The width is in dialog units, four to a column, so the check allows up to 78 columns for
      // cx and two more beside them.
      EXPECT_LE(v.windows[1].cx / 4 + 2, 80);
      Key(VK_RETURN, '\r');
    });
    EXPECT_EQ(MessageBox(main, c.text.c_str(), "Pagelark", MB_OK | MB_ICONEXCLAMATION), IDOK);
  }
}

// A Retry/Cancel box: Retry is the default, so Enter retries; Escape and
// the Cancel button cancel; either way the owner is enabled again.
TEST_F(DialogTest, RetryCancelBoxAnswersWithTheButtonChosen) {
  // The answer is given the box's handle because one case posts a command straight to it, while
  // the others go through the keyboard.
  struct Case {
    const char *name;
    std::function<void(HWND box)> answer;
    int result;
  };
  const Case cases[] = {
      {"Enter", [&](HWND) { Key(VK_RETURN, '\r'); }, IDRETRY},
      {"Escape", [&](HWND) { Key(VK_ESCAPE, 0x1B); }, IDCANCEL},
      {"the Cancel button", [](HWND box) { PostMessage(box, WM_COMMAND, IDCANCEL, 0); }, IDCANCEL},
  };
  HWND main = MakeMain();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fe.Step([&] {
      platform::DesktopView v = platform::SnapshotDesktop();
      ASSERT_EQ(v.windows.size(), 2u);
      const platform::WindowView &box = v.windows[1];
      EXPECT_TRUE(box.messageBox);
      // One control more than a box with OK alone: icon, text, Retry, Cancel. Only Retry may be a
      // default button, otherwise Enter would have no single meaning.
      ASSERT_EQ(box.controls.size(), 4u);
      EXPECT_EQ(box.controls[1].text, "Printer is not receiving characters\nLPT1: at /dev/lp0");
      EXPECT_EQ(box.controls[2].text, "&Retry");
      EXPECT_EQ(box.controls[2].kind, platform::ControlKind::DefPushButton);
      EXPECT_EQ(box.controls[3].text, "Cancel");
      EXPECT_NE(box.controls[3].kind, platform::ControlKind::DefPushButton);
      // Comes after the checks, since the answer is what ends the box and lets MessageBox return.
      c.answer(box.hwnd);
    });
    EXPECT_EQ(MessageBox(main, "Printer is not receiving characters\nLPT1: at /dev/lp0", "Pagelark",
                         MB_RETRYCANCEL | MB_ICONEXCLAMATION),
              c.result);
    EXPECT_TRUE(IsWindowEnabled(main));
  }
}

TEST_F(DialogTest, CloseMinimiseAndRestore) {
  HWND main = MakeMain();
  EXPECT_FALSE(IsIconic(main));
  // CloseWindow only minimises, despite its name; the window lives on and OpenIcon restores it.
  // The system commands then show the difference: SC_MINIMIZE leaves a window, SC_CLOSE destroys
  // it, after which its handle is no longer valid.
  CloseWindow(main);
  EXPECT_TRUE(IsIconic(main));
  OpenIcon(main);
  EXPECT_FALSE(IsIconic(main));
  SendMessage(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(main));
  SendMessage(main, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(main));
}

}  // namespace
}  // namespace pagelark::test
