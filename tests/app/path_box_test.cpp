// The path line of the main window, through the headless front end: Ctrl+L
// and "/" open it on the current directory, Enter enters the typed one
// (relative or absolute) or says why it cannot, Escape closes it, and Tab
// completes the name at the end of the line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/ids.h"
#include "platform/headless.h"
#include "support/program/browser_fixture.h"
#include "support/program/scenario.h"

using namespace pagelark::test;
namespace fs = std::filesystem;

namespace {

using platform::HeadlessFrontEnd;

const char kProfile[] = "[devices]\r\nPostScript Printer=PSCRIPT,LPT1:\r\n";

std::string Here() {
  return fs::current_path().string();
}

// The character in cell col of a row as the screen shows it (UTF-8).
std::string CellAt(const std::string &row, int col) {
  size_t at = 0;
  for (int cell = 0; at < row.size(); ++cell) {
    size_t next = at + 1;
    while (next < row.size() && (row[next] & 0xC0) == 0x80) ++next;
    if (cell == col) return row.substr(at, next - at);
    at = next;
  }
  return "";
}

// The path line's text, "" when no path line is open.
std::string LineText() {
  HWND box = TopBox();
  if (!box || !GetDlgItem(box, IDC_PATHEDIT)) return "";
  return Caption(GetDlgItem(box, IDC_PATHEDIT));
}

TEST(PathLineTest, CtrlLOrSlashOpensItAndEnterEntersTheTypedDirectory) {
  InChild([] {
    std::string dir = fs::canonical(MakeTempDir()).string();
    fs::create_directories(dir + "/fonts/more");
    CopyFont("NimbusSans-Regular.pfb", dir + "/fonts", "nsr.pfb");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    HeadlessFrontEnd fe(80, 24);
    fe.Then([&] { fe.Key('L', false, true); });
    fe.Then([&] {
      fe.Refresh();
      EXPECT_TRUE(fe.Find("Change Directory")) << fe.Screen();
      // The current directory with its '/', the cursor after it.
      EXPECT_EQ(LineText(), dir + "/");
      int row, col;
      ASSERT_TRUE(fe.Cursor(&row, &col));
      EXPECT_EQ(CellAt(fe.Row(row), col - 1), "/") << fe.Screen();
      EXPECT_EQ(CellAt(fe.Row(row), col), " ");
      fe.Type("fonts");
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      EXPECT_EQ(TopBox(), 0);
      EXPECT_EQ(Here(), dir + "/fonts");
      EXPECT_EQ(EntryName(0), "NimbusSans-Regular");
      fe.Type("/");
    });
    fe.Then([&] {
      // "/" opens it too; a relative path goes from the current directory.
      EXPECT_EQ(LineText(), dir + "/fonts/");
      for (size_t i = 0; i < dir.size() + 7; ++i) fe.Key(VK_BACK);
      fe.Type("more/..");
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      EXPECT_EQ(Here(), dir + "/fonts");
      fe.Key('L', false, true);
    });
    fe.Then([&] {
      fe.Type("more");
      fe.Key(VK_ESCAPE);
    });
    fe.Then([&] {
      EXPECT_EQ(TopBox(), 0);
      EXPECT_EQ(Here(), dir + "/fonts") << "Escape changes nothing";
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, kProfile), 0);
  });
}

// A directory that cannot be entered is named with the system's reason;
// the line opens again with what was typed, and nothing changes.
TEST(PathLineTest, ADirectoryThatCannotBeEnteredSaysWhyAndTheLineComesBack) {
  InChild([] {
    std::string dir = fs::canonical(MakeTempDir()).string();
    fs::create_directory(dir + "/closed");
    fs::permissions(dir + "/closed", fs::perms::owner_read);
    WriteFile(dir + "/file.txt", "");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    FileModesApply modes;
    // The box wraps the long path: its words are looked for one by one.
    const struct {
      const char *typed;
      const char *reason;
    } cases[] = {
        {"closed", "Permission denied"},
        {"gone", "No such file or directory"},
        {"file.txt", "Not a directory"},
    };
    HeadlessFrontEnd fe(100, 30);
    for (const auto &c : cases) {
      fe.Then([&] { fe.Type("/"); });
      fe.Then([&] {
        fe.Type(c.typed);
        fe.Key(VK_RETURN);
      });
      fe.Then([&] {
        fe.Refresh();
        EXPECT_TRUE(fe.Find("Cannot enter")) << fe.Screen();
        EXPECT_TRUE(fe.Find(c.reason)) << fe.Screen();
        EXPECT_TRUE(fe.Find(dir.substr(0, 30))) << fe.Screen();
        fe.Key(VK_RETURN);
      });
      fe.Then([&] {
        EXPECT_EQ(LineText(), dir + "/" + c.typed);
        fe.Key(VK_ESCAPE);
      });
      fe.Then([&] {
        EXPECT_EQ(TopBox(), 0);
        EXPECT_EQ(Here(), dir);
      });
    }
    fe.Then([] { PostQuitMessage(0); });
    EXPECT_EQ(RunProgram(fe, kProfile), 0);
    fs::permissions(dir + "/closed", fs::perms::owner_all);
  });
}

// Tab: the longest beginning the matching subdirectories share, a '/'
// after the only one; hidden ones only for a name typed with its '.';
// files never; a beep when the line cannot grow.
TEST(PathLineTest, TabCompletesTheSubdirectoryNameAtTheEnd) {
  InChild([] {
    std::string dir = fs::canonical(MakeTempDir()).string();
    for (const char *name : {"alpha1", "alpha2", "beta", ".hidden", "beta/inner"})
      fs::create_directory(dir + "/" + name);
    WriteFile(dir + "/alphabet.txt", "");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const struct {
      std::string line, completed;
      bool beeps;
    } cases[] = {
        {dir + "/al", dir + "/alpha", false},
        {dir + "/alpha", dir + "/alpha", true},
        {dir + "/alpha1", dir + "/alpha1/", false},
        {dir + "/b", dir + "/beta/", false},
        {dir + "/beta/", dir + "/beta/inner/", false},
        {dir + "/.", dir + "/.hidden/", false},
        {dir + "/", dir + "/", true},
        {dir + "/x", dir + "/x", true},
        {"be", "beta/", false},
        {"alphab", "alphab", true},
    };
    HeadlessFrontEnd fe(80, 24);
    fe.Then([&] { fe.Key('L', false, true); });
    int beeps = 0;
    for (const auto &c : cases) {
      fe.Then([&] {
        SetWindowText(GetDlgItem(TopBox(), IDC_PATHEDIT), c.line.c_str());
        beeps = fe.beeps();
        fe.Key(VK_TAB);
      });
      fe.Then([&] {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(LineText(), c.completed);
        EXPECT_EQ(fe.beeps() - beeps, c.beeps ? 1 : 0);
        LRESULT end = (LRESULT)c.completed.size();
        EXPECT_EQ(SendDlgItemMessage(TopBox(), IDC_PATHEDIT, EM_GETSEL, 0, 0), MAKELONG(end, end));
      });
    }
    fe.Then([&] { fe.Key(VK_ESCAPE); });
    fe.Then([] { PostQuitMessage(0); });
    EXPECT_EQ(RunProgram(fe, kProfile), 0);
  });
}

}  // namespace
