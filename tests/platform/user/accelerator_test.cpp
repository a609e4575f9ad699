// Accelerator tables: the keys they name become commands of the window,
// and no other key does; a disabled window takes none.
#include "support/wm/wm_fixture.h"

namespace pagelark::test {
namespace {

// Two table entries share the path command, so a test can tell which command came but not which of
// those keys gave it.
constexpr WORD kPathCommand = 24, kHelpCommand = 25;

class AcceleratorTest : public WmTest {
 protected:
  // Runs the main loop's order for what is queued: the table first, then
  // the dialog keys.
  void PumpWithTable(HWND main, HACCEL table) {
    // Each message stops at the first step that takes it: one the table turns into a command
    // reaches neither the dialog keys nor dispatch. PeekMessage does not wait, so the loop ends
    // once the queue is empty.
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      if (TranslateAccelerator(main, table, &msg)) continue;
      if (!IsDialogMessage(main, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
  }
  // Repeats and order are kept, so a key that gave its command twice would fail the comparison.
  std::vector<LPARAM> AcceleratorCommands() {
    std::vector<LPARAM> out;
    for (const Seen &s : seen)
      if (s.message == WM_COMMAND && HIWORD(s.lParam) == 1) out.push_back((LPARAM)s.wParam);
    return out;
  }
};

TEST_F(AcceleratorTest, NamedKeysGiveTheirCommandsOnly) {
  // The slash has no FVIRTKEY, so it is matched as a typed character. The other two match the key
  // and the exact modifiers: Ctrl+Shift+L and Shift+F1 give nothing.
  const ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'L', kPathCommand},
                        {0, '/', kPathCommand},
                        {FVIRTKEY, VK_F1, kHelpCommand}};
  HACCEL table = CreateAcceleratorTable(keys, 3);
  ASSERT_NE(table, 0);
  HWND main = MakeMain();
  SetFocus(GetDlgItem(main, kDirList));
  const struct {
    const char *name;
    platform::KeyInput key;
    std::vector<LPARAM> commands;
  } cases[] = {
      {"Ctrl+L", {'L', 0x0C, false, true, false}, {kPathCommand}},
      {"a slash typed", {0, '/', false, false, false}, {kPathCommand}},
      {"F1", {VK_F1, 0, false, false, false}, {kHelpCommand}},
      {"L alone", {'L', 'l', false, false, false}, {}},
      {"Ctrl+Shift+L", {'L', 0x0C, true, true, false}, {}},
      {"Shift+F1", {VK_F1, 0, true, false, false}, {}},
      {"Alt+/", {0, '/', false, false, true}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    seen.clear();
    platform::InjectKey(c.key);
    PumpWithTable(main, table);
    EXPECT_EQ(AcceleratorCommands(), c.commands);
  }

  EnableWindow(main, FALSE);
  seen.clear();
  // Built by hand, so the refusal tested is TranslateAccelerator's own and not the input queue's.
  MSG msg{GetDlgItem(main, kDirList), WM_CHAR, '/', 0, 0, {}};
  EXPECT_FALSE(TranslateAccelerator(main, table, &msg));
  EXPECT_TRUE(AcceleratorCommands().empty());
  // Enabled again so that the last check can fail only because the table is gone.
  EnableWindow(main, TRUE);

  EXPECT_TRUE(DestroyAcceleratorTable(table));
  EXPECT_FALSE(DestroyAcceleratorTable(table));
  EXPECT_FALSE(TranslateAccelerator(main, table, &msg));
}

}  // namespace
}  // namespace pagelark::test
