// The mode switch, the selected count and the double click in the font list.
#include <set>

#include "support/program/browser_fixture.h"

using namespace pagelark::test;

namespace {

class ModesTest : public BrowserTest {
 protected:
  std::set<std::string> FontListTexts() const {
    std::set<std::string> texts;
    for (int i = 0; i < ListCount(IDC_FONTLIST); i++) texts.insert(ListText(IDC_FONTLIST, i));
    return texts;
  }
  void Command(UINT id, WORD notification = 0) {
    SendMessage(window(), WM_COMMAND, id, MAKELPARAM(0, notification));
  }
  // The mode is the checked one instead of other, with its pattern, and the
  // selected count is reset.
  void ExpectMode(UINT mode, UINT other, const char *pattern) const {
    EXPECT_EQ(AppState.fileMode, mode);
    EXPECT_TRUE(IsChecked(mode));
    EXPECT_FALSE(IsChecked(other));
    EXPECT_STREQ(fileSpec, pattern);
    EXPECT_EQ(DlgText(IDC_COUNT), "0");
  }
};

TEST_F(ModesTest, SwitchingModesListsMacroFilesByNameAndFontsByFontName) {
  std::string font = ReadFile(DebianFonts().at(0));
  std::string fontText = ExpectedEntryText(font, "");
  Put("font.pfb", font);
  Put("a.ps", "%!PS a\n");
  Put("A.PS", "%!PS A\n");
  Put("Mac.ps", "%!PS Mac\n");
  Put("B.PS", "%!PS b\n");
  Put("a long macro.ps", "%!PS long\n");
  Put("x.psx", "%!PS not a macro file\n");
  fs::create_directory(dir_ / "sub");
  DlgDirList(window(), fileSpec, IDC_DIRLIST, IDC_PATH, AppState.dirListAttr);
  int dirEntries = ListCount(IDC_DIRLIST);
  ListFonts();
  ASSERT_EQ(FontListTexts(), std::set<std::string>{fontText});

  SetDlgItemText(window(), IDC_COUNT, "1");
  SetDlgItemText(window(), IDC_PATH, "");
  Command(IDM_MACRO);
  ExpectMode(IDM_MACRO, IDM_TYPE1, "*.PS");
  EXPECT_EQ(DlgText(IDC_PATH), "..." + dir_.string().substr(dir_.string().size() - 13));
  EXPECT_EQ(ListCount(IDC_DIRLIST), dirEntries);
  // By the files' own names: each entry opens its own file, names that
  // differ only in case included.
  std::set<std::string> macros = FontListTexts();
  EXPECT_EQ(macros, (std::set<std::string>{"A.PS", "B.PS", "Mac.ps", "a long macro.ps", "a.ps"}));
  for (const std::string &name : macros) {
    EXPECT_EQ(OpenByProgramName(name), ReadFile(dir_ / name)) << name;
  }

  // The same mode again lists anew.
  fs::remove(dir_ / "B.PS");
  Command(IDM_MACRO);
  EXPECT_EQ(FontListTexts().size(), 4u);

  SetDlgItemText(window(), IDC_COUNT, "2");
  Command(IDM_TYPE1);
  ExpectMode(IDM_TYPE1, IDM_MACRO, "*.PFB");
  EXPECT_EQ(FontListTexts(), std::set<std::string>{fontText});
}

TEST_F(ModesTest, SelectedCountAndDoubleClick) {
  std::string font = ReadFile(DebianFonts().at(0));
  for (const char *name : {"a.pfb", "b.pfb", "c.pfb"}) Put(name, font);
  ListFonts();
  ASSERT_EQ(ListCount(IDC_FONTLIST), 3);
  EXPECT_EQ(DlgText(IDC_COUNT), "0");
  SendDlgItemMessage(window(), IDC_FONTLIST, LB_SETSEL, TRUE, 0);
  SendDlgItemMessage(window(), IDC_FONTLIST, LB_SETSEL, TRUE, 2);
  Command(IDC_FONTLIST, LBN_SELCHANGE);
  EXPECT_EQ(DlgText(IDC_COUNT), "2");

  // Other notifications of the font list are not handled.
  DispatchPending();
  Command(IDC_FONTLIST, 4);
  Command(IDC_FONTLIST, LBN_DBLCLK);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, window(), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_COMMAND);
  EXPECT_EQ(msg.wParam, IDOK);
  EXPECT_EQ(msg.lParam, 0);
  EXPECT_FALSE(PeekMessage(&msg, window(), 0, 0, PM_REMOVE));
  EXPECT_EQ(DlgText(IDC_COUNT), "2");
}

}  // namespace
