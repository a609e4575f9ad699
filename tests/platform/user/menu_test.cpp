// Menus: building and changing them, choosing by keys and mouse, grayed
// versus disabled, the system menu and Alt+F4.
#include "support/wm/wm_fixture.h"

namespace pagelark::test {
namespace {

// Injected keys and mouse presses drive the menus, and the results are read from Commands(), seen
// and desktop snapshots. SetUp puts a Printers popup with ids 39 and 40 in front of the resource's
// own items, which moves Special to bar position 1 and About to 2; the position numbers in the
// tests rest on that. It empties seen last, so messages from creating the window do not mix with a
// test's own. Tests pump after injecting input and before checking what it did.
class MenuTest : public WmTest {
 protected:
  void SetUp() override {
    WmTest::SetUp();
    main = MakeMain();
    bar = GetMenu(main);
    printers = CreatePopupMenu();
    AppendMenu(printers, MF_STRING, 39, "PostScript Printer on LPT1:");
    AppendMenu(printers, MF_STRING, 40, "Other on COM1:");
    ASSERT_TRUE(InsertMenu(bar, 0, MF_BYPOSITION | MF_POPUP, printers, "&Printers"));
    seen.clear();
  }
  // Injects a press and no release, so an item has to be chosen on the press alone. The index
  // counts bar items or popup rows from 0.
  void Mouse(platform::HitArea area, int index) {
    platform::MouseInput m{};
    m.action = platform::MouseAction::Down;
    m.area = area;
    m.window = main;
    m.index = index;
    platform::InjectMouse(m);
  }
  HWND main = 0;
  HMENU bar = 0, printers = 0;
};

TEST_F(MenuTest, BarFromResourceWithInsertedPopup) {
  std::vector<platform::MenuItemView> view = platform::SnapshotDesktop().windows[0].menuBar;
  ASSERT_EQ(view.size(), 3u);
  EXPECT_EQ(view[0].text, "&Printers");
  EXPECT_EQ(view[1].text, "&Special");
  EXPECT_EQ(view[2].text, "&About");
  EXPECT_TRUE(view[2].rightJustified);
  EXPECT_FALSE(view[1].rightJustified);
  HMENU special = GetSubMenu(bar, 1);
  EXPECT_EQ(GetMenuItemCount(special), 7);
  EXPECT_EQ(GetMenuState(special, 35, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(GetMenuState(special, 2, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  EXPECT_EQ(GetMenuItemID(bar, 2), 38);
  EXPECT_EQ(GetMenuState(bar, 99, MF_BYCOMMAND), 0xFFFF);
}

// A popup that shows 10 of its 62 items: Home, End, Page Up and Page Down
// move the highlight, and the view follows it.
TEST_F(MenuTest, LongPopupPagesAndScrollsToTheHighlight) {
  // Ids 41 to 100 add 60 items to the two from SetUp, so row n holds id 39 + n and the last row,
  // 61, holds id 100.
  for (UINT id = 41; id < 101; ++id) AppendMenu(printers, MF_STRING, id, "Printer");
  Key('P', 'p', false, false, true);
  Pump(main);
  platform::SetMenuVisibleRows(10);
  struct Step {
    UINT vk;
    int highlighted, top;
  };
  // Each step starts where the last one ended, so their order matters. The view moves no further
  // than it must: Page Down from row 0 reaches row 10, and ten rows ending there start at 10 - 10
  // + 1 = 1. Page Up stops at row 0, while Up from there wraps to 61.
  const Step steps[] = {{VK_NEXT, 10, 1},   {VK_NEXT, 20, 11}, {VK_END, 61, 52},
                        {VK_PRIOR, 51, 51}, {VK_UP, 50, 50},   {VK_HOME, 0, 0},
                        {VK_PRIOR, 0, 0},   {VK_UP, 61, 52},   {VK_DOWN, 0, 0}};
  for (const Step &step : steps) {
    Key(step.vk);
    Pump(main);
    platform::MenuTrackView view = platform::SnapshotDesktop().menu;
    EXPECT_EQ(view.highlighted, step.highlighted) << step.vk;
    EXPECT_EQ(view.topIndex, step.top) << step.vk;
  }
  Key(VK_END);
  Key(VK_RETURN, '\r');
  Pump(main);
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{100}));
}

TEST_F(MenuTest, ByCommandSearchesPopupsAndIgnoresUnknownIds) {
  // The return value is the state before the call. The search starts at the bar and still finds 40
  // inside a popup.
  EXPECT_EQ(CheckMenuItem(bar, 40, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(GetMenuState(printers, 40, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(bar, 35, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(CheckMenuItem(bar, 77, MF_BYCOMMAND | MF_CHECKED), -1);
  EXPECT_EQ(EnableMenuItem(bar, 77, MF_BYCOMMAND | MF_GRAYED), -1);
  EXPECT_TRUE(ModifyMenu(bar, 37, MF_BYCOMMAND | MF_STRING, 37, "Run Minimized"));
  // Six bytes hold five characters and the closing NUL, which the returned count leaves out.
  char buf[6];
  EXPECT_EQ(GetMenuString(bar, 37, buf, sizeof buf, MF_BYCOMMAND), 5);
  EXPECT_STREQ(buf, "Run M");
  EXPECT_EQ(GetMenuItemID(GetSubMenu(bar, 1), 6), 37);
  EXPECT_TRUE(DeleteMenu(printers, 39, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(printers), 1);
}

TEST_F(MenuTest, KeyboardChoosesFromThePopup) {
  Key(VK_MENU, 0, false, false, true);
  Key(VK_RIGHT);
  Key(VK_DOWN);  // opens Special on its first item
  Key(VK_DOWN);
  Key(VK_RETURN, '\r');
  Key('S', 's', false, false, true);  // Alt+S then the item's mnemonic
  Key('M', 'm');
  Pump(main);
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{33, 36}));
  EXPECT_FALSE(platform::SnapshotDesktop().menu.active);
}

struct LockCase {
  const char *name;
  UINT flags;
  bool looksGray;
};

// googletest finds this by argument type, so it must stay in the namespace of LockCase.
void PrintTo(const LockCase &c, std::ostream *out) {
  *out << c.name;
}

class MenuLocks : public MenuTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(MenuLocks, GrayedAndDisabledBothRefuse) {
  // Special is a popup and is addressed by position; About is a plain command and is found by its
  // id.
  EnableMenuItem(bar, 1, MF_BYPOSITION | GetParam().flags);
  EnableMenuItem(bar, 38, MF_BYCOMMAND | GetParam().flags);
  platform::MenuItemView special = platform::SnapshotDesktop().windows[0].menuBar[1];
  EXPECT_EQ(special.grayed, GetParam().looksGray);
  EXPECT_TRUE(special.disabled);
  Key('S', 's', false, false, true);
  Key(VK_DOWN);
  Key(VK_RETURN, '\r');
  Key(VK_ESCAPE, 0x1B);
  Key('A', 'a', false, false, true);  // the About item on the bar
  Mouse(platform::HitArea::MenuBarItem, 1);
  Mouse(platform::HitArea::PopupItem, 0);
  Mouse(platform::HitArea::MenuBarItem, 2);
  Pump(main);
  EXPECT_TRUE(Commands().empty());
  // With Special enabled again, the lock on item 33 is tested by itself. The refused press has to
  // leave the popup open, because the next press picks row 4 without reopening it.
  EnableMenuItem(bar, 1, MF_BYPOSITION | MF_ENABLED);
  EnableMenuItem(GetSubMenu(bar, 1), 33, MF_BYCOMMAND | GetParam().flags);
  Mouse(platform::HitArea::MenuBarItem, 1);
  Mouse(platform::HitArea::PopupItem, 1);  // item 33: refused
  Mouse(platform::HitArea::PopupItem, 4);  // item 36
  Pump(main);
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{36}));
}

INSTANTIATE_TEST_SUITE_P(Table, MenuLocks,
                         ::testing::Values(LockCase{"Grayed", MF_GRAYED, true},
                                           LockCase{"Disabled", MF_DISABLED, false}),
                         [](const ::testing::TestParamInfo<LockCase> &p) { return p.param.name; });

TEST_F(MenuTest, SystemMenuCloseAtPositionSixAndAltF4) {
  HMENU sys = GetSystemMenu(main, FALSE);
  EXPECT_EQ(GetMenuItemID(sys, 6), SC_CLOSE);
  EXPECT_EQ(GetMenuState(sys, 5, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  EnableMenuItem(sys, 6, MF_BYPOSITION | MF_GRAYED);
  Key(VK_F4, 0, false, false, true);
  Pump(main);
  EXPECT_TRUE(IsWindow(main));
  EnableMenuItem(sys, 6, MF_BYPOSITION | MF_ENABLED);
  Key(VK_F4, 0, false, false, true);
  Pump(main);
  EXPECT_FALSE(IsWindow(main));
  ASSERT_GE(seen.size(), 2u);
  // seen is not cleared between the two tries, so a message recorded during the grayed try would
  // come first and break this pair.
  EXPECT_EQ(seen[0].message, WM_SYSCOMMAND);
  EXPECT_EQ(seen[0].wParam, SC_CLOSE);
  EXPECT_EQ(seen[1].message, WM_CLOSE);
}

TEST_F(MenuTest, AltSpaceOpensTheSystemMenu) {
  Key(VK_SPACE, ' ', false, false, true);
  Key('N', 'n');  // Minimize
  Pump(main);
  EXPECT_TRUE(IsIconic(main));
  Mouse(platform::HitArea::SystemMenuBox, 0);
  Pump(main);
  platform::MenuTrackView track = platform::SnapshotDesktop().menu;
  ASSERT_TRUE(track.systemMenu);
  ASSERT_GE(track.items.size(), 7u);
  EXPECT_FALSE(track.items[0].grayed);  // Restore, now that the window is minimised
  Mouse(platform::HitArea::PopupItem, 0);
  Pump(main);
  EXPECT_FALSE(IsIconic(main));
}

TEST_F(MenuTest, WindowUnderAModalBoxTakesNoMenuInput) {
  // Puts the window in the state an owner has under a modal box, without opening one.
  EnableWindow(main, FALSE);
  Key(VK_MENU, 0, false, false, true);
  Mouse(platform::HitArea::MenuBarItem, 2);
  Pump(main);
  EXPECT_FALSE(platform::SnapshotDesktop().menu.active);
  EXPECT_TRUE(Commands().empty());
}

}  // namespace
}  // namespace pagelark::test
