// The list box: sorted insertion, item data, selection by keys and mouse,
// notifications.
#include <algorithm>

#include "platform/kernel.h"
#include "support/wm/wm_fixture.h"

namespace pagelark::test {
namespace {

class ListBoxTest : public WmTest {
 protected:
  // The base set-up comes first, as MakeMain relies on the fixture. The focus goes to the list so
  // that injected keys reach it.
  void SetUp() override {
    WmTest::SetUp();
    main = MakeMain();
    list = GetDlgItem(main, kFontList);
    SetFocus(list);
  }
  // The texts are already in sorted order, so each index is its place here, from apple at 0 to
  // kiwi at 7. With four rows showing, paging and scrolling have something to move.
  void Fill() {
    for (const char *t : {"apple", "banana", "cherry", "date", "elder", "fig", "grape", "kiwi"})
      SendMessage(list, LB_ADDSTRING, 0, (LPARAM)t);
    platform::SetListVisibleRows(list, 4);
  }
  // For a multiple-selection list only, since a single-selection one answers LB_GETSELCOUNT with
  // LB_ERR. The buffer has one slot more than the capacity passed, filled with a marker that must
  // survive; with nothing selected that slot is all there is.
  std::vector<int> Selected() {
    int n = (int)SendMessage(list, LB_GETSELCOUNT, 0, 0);
    std::vector<int> raw(n + 1, -7);
    int got = (int)SendMessage(list, LB_GETSELITEMS, (WPARAM)n, (LPARAM)raw.data());
    EXPECT_EQ(raw[n], -7);  // never past the capacity given
    return std::vector<int>(raw.begin(), raw.begin() + got);
  }
  // Counts this list's selection changes alone, so double clicks and other controls' commands do
  // not add to it.
  int SelChanges() {
    int n = 0;
    for (const Seen &s : seen)
      if (s.message == WM_COMMAND && s.wParam == kFontList && HIWORD(s.lParam) == LBN_SELCHANGE)
        n++;
    return n;
  }
  HWND main = 0, list = 0;
};

TEST_F(ListBoxTest, SortedInsertReturnsTheIndexWithoutRegardToCase) {
  // Each index is the place at the moment of adding. When BETA comes, the list is Alpha, alpha2,
  // beta, gamma; it equals beta without regard to case and goes after it, to 3. The empty text
  // sorts before everything.
  struct {
    const char *text;
    int index;
  } adds[] = {{"beta", 0}, {"Alpha", 0}, {"gamma", 2}, {"alpha2", 1}, {"BETA", 3}, {"", 0}};
  for (const auto &a : adds)
    EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, (LPARAM)a.text), a.index) << a.text;
  std::vector<std::string> order;
  char buf[32];
  for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
    // The message returns the length without the terminating null, and LB_ERR for an index past
    // the end.
    LRESULT length = SendMessage(list, LB_GETTEXT, (WPARAM)i, (LPARAM)buf);
    EXPECT_EQ(length, (LRESULT)strlen(buf));
    order.push_back(buf);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"", "Alpha", "alpha2", "beta", "BETA", "gamma"}));
  EXPECT_EQ(SendMessage(list, LB_GETTEXT, 99, (LPARAM)buf), LB_ERR);
}

// Many entries, in an order that mixes cases and repeats texts, land where
// a stable sort without regard to case puts them, each with its item data,
// also after removals; indices past 65,535 reach their entries.
TEST_F(ListBoxTest, ManyEntriesSortAsAStableSortWouldAndKeepTheirData) {
  std::vector<std::pair<std::string, LPARAM>> expected;
  unsigned seed = 7;
  for (LPARAM n = 0; n < 70000; ++n) {
    // Unsigned arithmetic wraps, so the sequence is well defined and the same on every run.
    seed = seed * 1103515245 + 12345;
    // Four letters and 5000 numbers make at most 10,000 texts that differ without regard to case,
    // so 70,000 entries are bound to contain many equals.
    std::string text(1, "aAbB"[(seed >> 8) % 4]);
    text += std::to_string((seed >> 12) % 5000);
    LRESULT index = SendMessage(list, LB_ADDSTRING, 0, (LPARAM)text.c_str());
    ASSERT_GE(index, 0);
    // The running number marks each entry as unique. Equal texts can then be told apart, and a
    // wrong index from LB_ADDSTRING would show as data on the wrong entry.
    SendMessage(list, LB_SETITEMDATA, (WPARAM)index, n);
    expected.emplace_back(text, n);
  }
  auto caseless = [](const auto &a, const auto &b) {
    return lstrcmpi(a.first.c_str(), b.first.c_str()) < 0;
  };
  // Stability keeps equals in the order they were added, which is the list's own rule of placing a
  // new entry after its equals.
  std::stable_sort(expected.begin(), expected.end(), caseless);
  // Each index counts in the list as the earlier removals left it, so both sides must remove in
  // the same order. The first two take the last entry and one from the middle, the third takes the
  // very first.
  for (int removed : {69999, 40000, 0, 512, 1023}) {
    SendMessage(list, LB_DELETESTRING, (WPARAM)removed, 0);
    expected.erase(expected.begin() + removed);
  }
  ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), (LRESULT)expected.size());
  char buf[32];
  for (size_t i = 0; i < expected.size(); ++i) {
    SendMessage(list, LB_GETTEXT, (WPARAM)i, (LPARAM)buf);
    ASSERT_EQ(buf, expected[i].first) << i;
    ASSERT_EQ(SendMessage(list, LB_GETITEMDATA, (WPARAM)i, 0), expected[i].second) << i;
  }
}

TEST_F(ListBoxTest, ItemDataIsPointerSizedAndMovesWithItsEntry) {
  static char name[] = "NIMBUS~1.PFB";
  LRESULT i = SendMessage(list, LB_ADDSTRING, 0, (LPARAM) "m");
  SendMessage(list, LB_SETITEMDATA, (WPARAM)i, (LPARAM)name);
  // The new entry takes index 0 and pushes "m" to 1. The pointer must move along with it, and the
  // newcomer must start with 0 instead of inheriting the data.
  SendMessage(list, LB_ADDSTRING, 0, (LPARAM) "a");  // sorts before it
  EXPECT_EQ((char *)SendMessage(list, LB_GETITEMDATA, 1, 0), name);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 0, 0), 0);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 0, 0), LB_ERR);
}

// The caret is checked apart from the selection because Ctrl with an arrow moves one without the
// other.
struct SelCase {
  const char *name;
  std::vector<platform::KeyInput> keys;
  std::vector<int> selected;
  int caret;
};

void PrintTo(const SelCase &c, std::ostream *out) {
  *out << c.name;
}

class ListKeys : public ListBoxTest, public ::testing::WithParamInterface<SelCase> {};

TEST_P(ListKeys, ExtendedSelectionFromKeys) {
  Fill();
  // The list starts with nothing selected and the caret on entry 0, so a first Down selects entry
  // 1.
  for (const platform::KeyInput &k : GetParam().keys) platform::InjectKey(k);
  Pump(main);
  EXPECT_EQ(Selected(), GetParam().selected);
  EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), GetParam().caret);
}

const platform::KeyInput kDown{VK_DOWN, 0, false, false, false};
const platform::KeyInput kShiftDown{VK_DOWN, 0, true, false, false};
const platform::KeyInput kCtrlDown{VK_DOWN, 0, false, true, false};
const platform::KeyInput kSpace{VK_SPACE, ' ', false, false, false};
const platform::KeyInput kCtrlSpace{VK_SPACE, 0, false, true, false};
const platform::KeyInput kCtrlA{'A', 1, false, true, false};

// In CtrlSpaceToggles, Down selects 1, Ctrl+Space clears it, Ctrl+Down moves the caret to 2 and
// Ctrl+Space selects that, leaving {2}. Plain Space adds without clearing: after Down and two
// Ctrl+Down it gives {1, 3}. Shift extends from the anchor that the last plain move set, so going
// back up from 3 leaves {1, 2}. PageDown goes to 3, the last of the four rows showing.
INSTANTIATE_TEST_SUITE_P(
    Table, ListKeys,
    ::testing::Values(
        SelCase{"Down", {kDown, kDown}, {2}, 2},
        SelCase{"ShiftExtendsFromAnchor", {kDown, kShiftDown, kShiftDown}, {1, 2, 3}, 3},
        SelCase{"ShiftBackShrinks",
                {kDown, kShiftDown, kShiftDown, {VK_UP, 0, true, false, false}},
                {1, 2},
                2},
        SelCase{"CtrlMovesWithoutSelecting", {kDown, kCtrlDown, kCtrlDown, kSpace}, {1, 3}, 3},
        SelCase{"SpaceSelects", {kSpace, kSpace}, {0}, 0},
        SelCase{"SpaceKeepsWhatTheArrowSelected", {kDown, kSpace}, {1}, 1},
        SelCase{"CtrlSpaceToggles", {kDown, kCtrlSpace, kCtrlDown, kCtrlSpace}, {2}, 2},
        SelCase{"CtrlASelectsEveryEntry", {kDown, kCtrlA}, {0, 1, 2, 3, 4, 5, 6, 7}, 1},
        SelCase{"End", {{VK_END, 0, false, false, false}}, {7}, 7},
        SelCase{"PageDown", {{VK_NEXT, 0, false, false, false}}, {3}, 3},
        SelCase{"HomeAfterEnd",
                {{VK_END, 0, false, false, false}, {VK_HOME, 0, false, false, false}},
                {0},
                0},
        SelCase{"TypeAhead", {{'G', 'g', false, false, false}}, {6}, 6},
        SelCase{"TypeAheadIgnoresCase", {{'K', 'K', true, false, false}}, {7}, 7}),
    [](const ::testing::TestParamInfo<SelCase> &p) { return p.param.name; });

TEST_F(ListBoxTest, MouseSelectsExtendsTogglesAndDoubleClicks) {
  Fill();
  seen.clear();
  Click(main, list, 2);  // row 0 is the border: row 2 is "banana"
  Pump(main);
  EXPECT_EQ(Selected(), (std::vector<int>{1}));
  // Shift extends from banana to row 4, which is entry 3; the Ctrl click on row 3 then takes entry
  // 2 out again. Each of the three clicks notifies once.
  Click(main, list, 4, true);
  Pump(main);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
  Click(main, list, 3, false, true);
  Pump(main);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 3}));
  EXPECT_EQ(SelChanges(), 3);
  // A double click selects its entry alone, dropping entry 1, and its notification is the last to
  // arrive.
  Click(main, list, 4, false, false, platform::MouseAction::DoubleClick);
  Pump(main);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(HIWORD(seen.back().lParam), LBN_DBLCLK);
  EXPECT_EQ(Selected(), (std::vector<int>{3}));
  Click(main, list, 1, false, false, platform::MouseAction::WheelDown);
  Pump(main);
  // One wheel step scrolls three rows. With eight entries and four showing, the top could go to 4,
  // so 3 is the step and not the end of the list.
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 3);
}

TEST_F(ListBoxTest, DisabledListTakesNoInput) {
  Fill();
  EnableWindow(list, FALSE);
  seen.clear();
  // On an enabled list, either the click or the key would select banana.
  Click(main, list, 2);
  platform::InjectKey(kDown);
  Pump(main);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(SelChanges(), 0);
}

TEST_F(ListBoxTest, ProgramSelectionDoesNotNotify) {
  Fill();
  seen.clear();
  // An index of -1 addresses all eight entries at once, while 8, one past the last, is refused.
  SendMessage(list, LB_SETSEL, TRUE, -1);
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 8);
  SendMessage(list, LB_SETSEL, FALSE, 2);
  EXPECT_EQ(SendMessage(list, LB_GETSEL, 2, 0), 0);
  EXPECT_EQ(SendMessage(list, LB_SETSEL, TRUE, 8), LB_ERR);
  EXPECT_EQ(SelChanges(), 0);
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  // The redraw state is part of the snapshot, so a front end can see that the list is not to be
  // redrawn.
  EXPECT_FALSE(platform::SnapshotDesktop().windows[0].controls[2].redraw);
}

// Letters typed together are one prefix, looked for from the caret on; a
// letter typed again goes on to the next entry it starts.
TEST_F(ListBoxTest, TypeAheadTakesTheLettersTypedTogetherAsOnePrefix) {
  HWND dirs = GetDlgItem(main, kDirList);
  for (const char *t : {"[..]", "[sbin]", "[share]", "[src]", "[-/-]"})
    SendMessage(dirs, LB_ADDSTRING, 0, (LPARAM)t);
  SetFocus(dirs);
  // Leading brackets and dashes do not count in the match: "s" reaches [sbin] and "/" reaches
  // [-/-]. "sh" must give [share], as a prefix of two letters, while "ss" matches no entry as a
  // prefix and instead steps from [sbin] to [share].
  struct {
    const char *typed;
    const char *reached;
  } cases[] = {
      {"sh", "[share]"}, {"s", "[sbin]"}, {"ss", "[share]"}, {"sr", "[src]"}, {"/", "[-/-]"}};
  for (const auto &c : cases) {
    SendMessage(dirs, LB_SETCURSEL, 0, 0);
    // A key of another kind in between ends the prefix typed before.
    platform::InjectKey({VK_HOME, 0, false, false, false});
    for (const char *k = c.typed; *k; ++k) platform::InjectKey({0, *k, false, false, false});
    Pump(main);
    // Starts empty, so that a failed lookup shows as an empty text in the comparison.
    char text[32] = "";
    SendMessage(dirs, LB_GETTEXT, (WPARAM)SendMessage(dirs, LB_GETCURSEL, 0, 0), (LPARAM)text);
    EXPECT_STREQ(text, c.reached) << c.typed;
  }
}

TEST_F(ListBoxTest, SingleSelectionListNotifiesOnKeys) {
  HWND dirs = GetDlgItem(main, kDirList);
  for (const char *t : {"[..]", "[fonts]", "[-a-]"}) SendMessage(dirs, LB_ADDSTRING, 0, (LPARAM)t);
  SetFocus(dirs);
  seen.clear();
  platform::InjectKey(kDown);
  // Each Down moves the single selection one entry and sends one command, so two of them end on
  // index 2, the last.
  platform::InjectKey(kDown);
  Pump(main);
  EXPECT_EQ(SendMessage(dirs, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessage(dirs, LB_GETSELCOUNT, 0, 0), LB_ERR);
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{kDirList, kDirList}));
}

}  // namespace
}  // namespace pagelark::test
