// The directory list and the directory change: every entry the list shows
// leads into the directory it names, whatever its name holds.
#include <sys/stat.h>

#include <cstdlib>
#include <set>

#include "platform/headless.h"
#include "support/program/browser_fixture.h"

using namespace pagelark::test;

namespace {

class DirListTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    const char *home = getenv("HOME");
    savedHome_ = home ? home : "";
    fs::create_directories(dir_ / "home" / "user");
    setenv("HOME", (dir_ / "home" / "user").c_str(), 1);
  }
  void TearDown() override {
    setenv("HOME", savedHome_.c_str(), 1);
    BrowserTest::TearDown();
  }

  void ListDirectories() {
    lstrcpy(fileName, fileSpec);
    DlgDirList(window(), fileName, IDC_DIRLIST, IDC_PATH, AppState.dirListAttr);
  }
  std::set<std::string> DirEntries() const {
    std::set<std::string> texts;
    for (int i = 0; i < ListCount(IDC_DIRLIST); i++) texts.insert(ListText(IDC_DIRLIST, i));
    return texts;
  }
  // Double-clicks the entry as the list's notification does; false when
  // the list has no such entry.
  bool Open(const std::string &text) {
    for (int i = 0; i < ListCount(IDC_DIRLIST); i++) {
      if (ListText(IDC_DIRLIST, i) != text) continue;
      SendDlgItemMessage(window(), IDC_DIRLIST, LB_SETCURSEL, (WPARAM)i, 0);
      SendMessage(window(), WM_COMMAND, IDC_DIRLIST, MAKELPARAM(0, LBN_DBLCLK));
      return true;
    }
    return false;
  }
  static fs::path Here() { return fs::canonical(fs::current_path()); }

  std::string savedHome_;
};

const char *const kNames[] = {
    "fonts",
    "dir with blanks",
    "\u00fcnic\u00f6de",
    "latin1 \xe9t\xe9",
    "~tilde",
    "-x-",
    "dots..",
    "..dots",
    ".fonts",
    "x.pfb",
    "\x1b]0;title\x07\x1b[2J",
    "a*b?c",
    "back\\slash",
    "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL and the first very long directory name",
    "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL and the second very long directory name",
};

TEST_F(DirListTest, EveryDirectoryEntryLeadsIntoItsDirectory) {
  std::string font = ReadFile(DebianFonts().at(0));
  for (const char *name : kNames) {
    fs::create_directory(dir_ / name);
    Put(std::string(name) + "/font.pfb", font + name);
  }
  // A directory literally named like the first long name's alias.
  fs::create_directory(dir_ / "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL~1");
  Put("plain.pfb", font);
  fs::create_directory_symlink(dir_ / "fonts", dir_ / "linked");

  ListDirectories();
  std::set<std::string> entries = DirEntries();
  EXPECT_TRUE(entries.count("[..]"));
  EXPECT_TRUE(entries.count("[-/-]"));
  EXPECT_TRUE(entries.count("[-~-]"));
  EXPECT_TRUE(entries.count("[linked]"));
  EXPECT_FALSE(entries.count("[plain.pfb]"));
  EXPECT_FALSE(entries.count("[.]"));

  for (const char *name : kNames) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Open(std::string("[") + name + "]"));
    EXPECT_EQ(Here(), dir_ / name);
    EXPECT_LE(strlen(fileName), 64u);
    // The font list shows the new directory's font.
    ASSERT_EQ(ListCount(IDC_FONTLIST), 1);
    EXPECT_EQ(OpenByProgramName(EntryFile(0)), font + name);
    std::string path = DlgText(IDC_PATH);
    EXPECT_LE(path.size(), 16u);
    EXPECT_EQ(path.substr(0, 3), "...");
    EXPECT_EQ(Here().string().substr(Here().string().size() - (path.size() - 3)), path.substr(3));
    ASSERT_TRUE(Open("[..]"));
    EXPECT_EQ(Here(), dir_);
  }
  ASSERT_TRUE(Open("[LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL~1]"));
  EXPECT_EQ(Here(), dir_ / "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL~1");
  ASSERT_TRUE(Open("[..]"));
  ASSERT_TRUE(Open("[linked]"));
  EXPECT_EQ(Here(), dir_ / "fonts");
}

TEST_F(DirListTest, DrivesAreTheRootAndTheHomeDirectory) {
  ListDirectories();
  ASSERT_TRUE(Open("[-~-]"));
  EXPECT_EQ(Here(), dir_ / "home" / "user");
  EXPECT_EQ(DlgText(IDC_PATH), "~");
  ASSERT_TRUE(Open("[..]"));
  EXPECT_EQ(DlgText(IDC_PATH), ".../home");

  ASSERT_TRUE(Open("[-/-]"));
  EXPECT_EQ(Here(), fs::path("/"));
  EXPECT_EQ(DlgText(IDC_PATH), "/");
  EXPECT_FALSE(DirEntries().count("[..]")) << "the root has no parent";
  EXPECT_TRUE(DirEntries().count("[-~-]"));
}

// A directory that cannot be entered (gone, or not to be read or searched
// by this user) leaves the current one and its lists, and a box says why.
TEST_F(DirListTest, ADirectoryThatCannotBeEnteredSaysWhyAndChangesNothing) {
  const struct {
    const char *name;
    fs::perms mode;
    const char *says;
  } cases[] = {
      {"gone", fs::perms::all, "Cannot enter gone: No such file or directory"},
      {"unreadable", fs::perms::owner_exec, "Cannot enter unreadable: Permission denied"},
      {"closed", fs::perms::owner_read, "Cannot enter closed: Permission denied"},
  };
  Put("here.pfb", ReadFile(DebianFonts().at(0)));
  for (const auto &c : cases) fs::create_directory(dir_ / c.name);
  ListDirectories();
  ListFonts();
  fs::remove(dir_ / "gone");
  for (const auto &c : cases)
    if (c.mode != fs::perms::all) fs::permissions(dir_ / c.name, c.mode);
  platform::HeadlessFrontEnd fe(80, 30);
  platform::SetFrontEnd(&fe);
  {
    FileModesApply modes;
    for (const auto &c : cases) {
      bool shown = false;
      fe.Then([&] {
        fe.Refresh();
        shown = fe.Find(c.says);
        EXPECT_TRUE(shown) << fe.Screen();
        fe.Key(VK_RETURN);
      });
      ASSERT_TRUE(Open(std::string("[") + c.name + "]"));
      EXPECT_TRUE(shown) << c.name;
      EXPECT_EQ(Here(), dir_) << c.name;
      EXPECT_TRUE(DirEntries().count(std::string("[") + c.name + "]")) << c.name;
      EXPECT_EQ(ListCount(IDC_FONTLIST), 1) << c.name;
    }
  }
  platform::SetFrontEnd(nullptr);
  for (const auto &c : cases)
    if (c.mode != fs::perms::all) fs::permissions(dir_ / c.name, fs::perms::owner_all);
}

// A file pattern with a directory makes the directory current and keeps
// only the pattern in the buffer; a pattern naming only a directory lists
// it.
TEST_F(DirListTest, PatternsWithADirectoryMakeItCurrent) {
  fs::create_directories(dir_ / "a" / "b");
  Put("a/b/m.ps", "%!\n");
  char pattern[64] = "a/b/*.PS";
  EXPECT_TRUE(DlgDirList(window(), pattern, IDC_FONTLIST, IDC_PATH, 0));
  EXPECT_STREQ(pattern, "*.PS");
  EXPECT_EQ(Here(), dir_ / "a" / "b");
  ASSERT_EQ(ListCount(IDC_FONTLIST), 1);
  EXPECT_EQ(ListText(IDC_FONTLIST, 0), "m.ps");  // by its own name
  char parent[8] = "..";
  EXPECT_TRUE(DlgDirList(window(), parent, IDC_DIRLIST, 0, AppState.dirListAttr));
  EXPECT_EQ(Here(), dir_ / "a");
  EXPECT_TRUE(DirEntries().count("[b]"));
  char missing[16] = "nowhere/*.PS";
  EXPECT_FALSE(DlgDirList(window(), missing, IDC_DIRLIST, 0, AppState.dirListAttr));
  EXPECT_TRUE(DirEntries().count("[b]"));
}

// A name the directory search handed out before a directory change is
// taken as the new current directory names its files: there the same
// alias is another file's.
TEST_F(DirListTest, NamesFoundBeforeADirectoryChangeAreTakenInTheNewDirectory) {
  fs::create_directories(dir_ / "a");
  fs::create_directories(dir_ / "b");
  Put("a/Long font name.pfb", "a: long font name");
  Put("b/Long font earlier.pfb", "b: long font earlier");
  Put("b/Long font name.pfb", "b: long font name");
  auto read = [](const char *name) {
    char text[32] = {};
    HFILE file = _lopen(name, READ);
    if (file == HFILE_ERROR) return std::string("(cannot open)");
    _lread(file, text, sizeof text - 1);
    _lclose(file);
    return std::string(text);
  };
  char into[16] = "a/*.PFB";
  ASSERT_TRUE(DlgDirList(window(), into, IDC_DIRLIST, IDC_PATH, AppState.dirListAttr));
  find_t found{};
  ASSERT_EQ(_dos_findfirst("*.PFB", _A_NORMAL, &found), 0u);
  EXPECT_STREQ(found.name, "LONGFO~1.PFB");
  EXPECT_EQ(read("LONGFO~1.PFB"), "a: long font name");
  char over[16] = "../b/*.PFB";
  ASSERT_TRUE(DlgDirList(window(), over, IDC_DIRLIST, IDC_PATH, AppState.dirListAttr));
  EXPECT_EQ(read("LONGFO~1.PFB"), "b: long font earlier");
  EXPECT_EQ(read("LONGFO~2.PFB"), "b: long font name");
}

}  // namespace
