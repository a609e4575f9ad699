// The edit control in a dialog: keys at the caret, what never goes in,
// the selection and the limit, the keys it keeps from the dialog manager,
// subclassing, and how it shows (a password as '*', the cursor, scrolling).
#include <string>
#include <vector>

#include "platform/headless.h"
#include "support/wm/wm_fixture.h"

namespace pagelark::test {
namespace {

constexpr HINSTANCE kEditInstance = 8;
constexpr int kLine = 40, kSecret = 41, kShort = 42;

// 48 units are 12 cells: with the brackets, 10 characters show.
const DIALOGITEMRESOURCE kEditItems[] = {
    {"EDIT", "", kLine, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 8, 48, 12},
    {"EDIT", "", kSecret, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 24, 48, 12},
    {"EDIT", "", kShort, WS_TABSTOP, 8, 40, 24, 12},
    {"BUTTON", "&Ok", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 56, 40, 14},
};
const DIALOGRESOURCE kEditDialogs[] = {
    {"EditBox", WS_VISIBLE | WS_CAPTION | DS_ABSALIGN, 10, 10, 120, 80, nullptr, nullptr, "Edits",
     "Helv", 8, kEditItems, 4},
};
const RESOURCETABLE kEditTable = {nullptr, 0, nullptr, 0, kEditDialogs, 1, nullptr, 0, nullptr, 0};

std::vector<std::pair<WPARAM, WORD>> commands;  // (id, notification)

BOOL EditBoxProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND) return FALSE;
  commands.emplace_back(wParam, HIWORD(lParam));
  return TRUE;
}

class EditTest : public WmTest {
 protected:
  void SetUp() override {
    WmTest::SetUp();
    commands.clear();
    SetInstanceResources(kEditInstance, &kEditTable);
    box = CreateDialog(kEditInstance, "EditBox", 0, EditBoxProc);
    ASSERT_NE(box, 0);
    line = GetDlgItem(box, kLine);
    ASSERT_EQ(GetFocus(), line);
  }
  void Type(const std::string &text) {
    for (char c : text) Key(0, c);
  }
  std::string Text(HWND edit) {
    char buffer[256];
    GetWindowText(edit, buffer, sizeof buffer);
    return buffer;
  }
  int Changes(int id) {
    int n = 0;
    for (const auto &[command, code] : commands) n += command == (WPARAM)id && code == EN_CHANGE;
    return n;
  }
  HWND box = 0, line = 0;
};

struct EditKey {
  UINT vk;
  char ch;
};

TEST_F(EditTest, KeysEditAtTheCaret) {
  const struct {
    const char *name;
    const char *start;
    std::vector<EditKey> keys;
    const char *text;
    DWORD caret;
    int changes;  // EN_CHANGE: one for each change of the text, none for a move
  } cases[] = {
      {"typing", "", {{0, 'h'}, {0, 'i'}, {VK_SPACE, ' '}, {0, '!'}}, "hi !", 4, 4},
      {"in the middle", "hello", {{VK_LEFT, 0}, {VK_LEFT, 0}, {0, 'X'}}, "helXlo", 4, 1},
      {"home and delete", "hello", {{VK_HOME, 0}, {VK_DELETE, 0}}, "ello", 0, 1},
      {"end and backspace", "hello", {{VK_HOME, 0}, {VK_END, 0}, {VK_BACK, 0x08}}, "hell", 4, 1},
      {"backspace at the start", "ab", {{VK_HOME, 0}, {VK_BACK, 0x08}}, "ab", 0, 0},
      {"delete at the end", "ab", {{VK_DELETE, 0}}, "ab", 2, 0},
      {"right stops at the end",
       "ab",
       {{VK_HOME, 0}, {VK_RIGHT, 0}, {VK_RIGHT, 0}, {VK_RIGHT, 0}},
       "ab",
       2,
       0},
      {"left stops at the start",
       "ab",
       {{VK_LEFT, 0}, {VK_LEFT, 0}, {VK_LEFT, 0}, {0, '>'}},
       ">ab",
       1,
       1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SetWindowText(line, c.start);
    commands.clear();
    for (const EditKey &k : c.keys) Key(k.vk, k.ch);
    Pump(box);
    EXPECT_EQ(Text(line), c.text);
    EXPECT_EQ(SendMessage(line, WM_GETTEXTLENGTH, 0, 0), (LRESULT)strlen(c.text));
    EXPECT_EQ(SendMessage(line, EM_GETSEL, 0, 0), MAKELONG(c.caret, c.caret));
    EXPECT_EQ(Changes(kLine), c.changes);
    EXPECT_EQ(GetFocus(), line) << "the arrows stay in the edit";
  }
}

// Control characters, typed or with Ctrl, and the bytes code page 1252
// leaves undefined never go in; the printable ones beyond ASCII do.
TEST_F(EditTest, ControlCharactersNeverGoIn) {
  for (int c = 1; c < 0x20; ++c) Key(0, (char)c);
  for (char c : {'\x7F', '\x81', '\x8D', '\x8F', '\x90', '\x9D'}) Key(0, c);
  Key('A', 0x01, false, true);
  Key('U', 0x15, false, true);
  Pump(box);
  EXPECT_EQ(Text(line), "");
  EXPECT_EQ(Changes(kLine), 0);
  Type("\xE9t\xE9 \x80");
  Pump(box);
  EXPECT_EQ(Text(line), "\xE9t\xE9 \x80");
}

TEST_F(EditTest, TypingReplacesTheSelectionAndTheLimitHolds) {
  SetWindowText(line, "abcdef");
  SendMessage(line, EM_SETSEL, 0, MAKELPARAM(1, 4));
  EXPECT_EQ(SendMessage(line, EM_GETSEL, 0, 0), MAKELONG(1, 4));
  Type("Z");
  Pump(box);
  EXPECT_EQ(Text(line), "aZef");
  SendMessage(line, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));  // past the end: all of it
  Key(VK_DELETE);
  Pump(box);
  EXPECT_EQ(Text(line), "");

  SendMessage(line, EM_LIMITTEXT, 4, 0);
  Type("abcdef");
  Pump(box);
  EXPECT_EQ(Text(line), "abcd");
  EXPECT_EQ(fe.beeps, 2);
  // The program's own text is not held to the limit.
  SetWindowText(line, "a longer text");
  EXPECT_EQ(Text(line), "a longer text");

  // Without ES_AUTOHSCROLL the text stays as long as the edit shows, with
  // the caret after it: 6 cells, 5 characters.
  HWND shortEdit = GetDlgItem(box, kShort);
  SetFocus(shortEdit);
  Type("1234567");
  Pump(box);
  EXPECT_EQ(Text(shortEdit), "12345");
}

// Tab and Enter stay the dialog's; a subclass that asks for Tab
// (DLGC_WANTTAB) gets it, and passes the rest to the edit's procedure.
WINDOWPROC editProc;
int tabs;
LRESULT TabTaker(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE)
    return CallWindowProc(editProc, hwnd, message, wParam, lParam) | DLGC_WANTTAB;
  if (message == WM_KEYDOWN && wParam == VK_TAB) {
    ++tabs;
    return 0;
  }
  return CallWindowProc(editProc, hwnd, message, wParam, lParam);
}

TEST_F(EditTest, TheDialogKeepsTabAndEnterUnlessASubclassAsks) {
  Key(VK_TAB, '\t');
  Pump(box);
  EXPECT_EQ(GetFocus(), GetDlgItem(box, kSecret));
  Key(VK_RETURN, '\r');
  Pump(box);
  EXPECT_EQ(commands.back().first, (WPARAM)IDOK);

  SetFocus(line);
  editProc = (WINDOWPROC)GetWindowLongPtr(line, GWLP_WNDPROC);
  EXPECT_EQ(SetWindowLongPtr(line, GWLP_WNDPROC, (LONG_PTR)TabTaker), (LONG_PTR)editProc);
  tabs = 0;
  Key(VK_TAB, '\t');
  Type("x");
  Pump(box);
  EXPECT_EQ(tabs, 1);
  EXPECT_EQ(GetFocus(), line);
  EXPECT_EQ(Text(line), "x") << "the tab character does not go in";
}

// What the screen shows: a password only as '*', the cursor at the caret
// of the focused edit, and the text scrolled to keep the caret in view,
// with an arrow where more of it lies beyond an end.
TEST_F(EditTest, TheScreenShowsStarsForAPasswordAndTheCursorAtTheCaret) {
  platform::HeadlessFrontEnd screen(80, 24);
  Type("0123456789abcde");
  Pump(box);
  screen.Refresh();
  int row, col, cursorRow, cursorCol;
  ASSERT_TRUE(screen.Find("\u25C46789abcde ]", &row, &col)) << screen.Screen();
  ASSERT_TRUE(screen.Cursor(&cursorRow, &cursorCol));
  EXPECT_EQ(cursorRow, row);
  EXPECT_EQ(cursorCol, col + 10) << "after the last character, in the last cell";
  Key(VK_HOME);
  Pump(box);
  screen.Refresh();
  ASSERT_TRUE(screen.Find("[0123456789\u25BA", &row, &col)) << screen.Screen();
  ASSERT_TRUE(screen.Cursor(&cursorRow, &cursorCol));
  EXPECT_EQ(cursorCol, col + 1);

  HWND secret = GetDlgItem(box, kSecret);
  SetFocus(secret);
  Type("s3cret");
  Pump(box);
  screen.Refresh();
  EXPECT_EQ(Text(secret), "s3cret");
  EXPECT_TRUE(screen.Find("[******    ]", &row, &col)) << screen.Screen();
  EXPECT_EQ(screen.Screen().find("s3cret"), std::string::npos);
  ASSERT_TRUE(screen.Cursor(&cursorRow, &cursorCol));
  EXPECT_EQ(cursorRow, row);
  EXPECT_EQ(cursorCol, col + 7);
  // The desktop's view, which every front end draws from, never holds it.
  for (const platform::WindowView &w : platform::SnapshotDesktop().windows)
    for (const platform::ControlView &c : w.controls) EXPECT_NE(c.text, "s3cret");

  SetFocus(GetDlgItem(box, IDOK));
  screen.Refresh();
  EXPECT_FALSE(screen.Cursor(&cursorRow, &cursorCol)) << "no edit has the focus";
}

}  // namespace
}  // namespace pagelark::test
