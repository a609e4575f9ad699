// The Printers menu follows edits of the profile file while the window runs.
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "support/eventually.h"
#include "support/program/main_window_fixture.h"
#include "support/temp_dir.h"

using namespace pagelark::test;

namespace {

namespace fs = std::filesystem;

class ProfileWatchTest : public MainWindowTest {
 protected:
  void SetUp() override {
    profile_ = dir_ + "/win.ini";
    Save("[windows]\nload=\n[devices]\nA=drv,LPT1:\n");
    here_.emplace(dir_);
    std::string error;
    ASSERT_TRUE(platform::UseProfile({ProfileName(), "", "", ""}, &error)) << error;
    MainWindowTest::SetUp();
    SendMessage(window(), WM_WININICHANGE, 0, 0);
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    here_.reset();
  }

  // The profile as the program is told it, from the directory it starts in.
  virtual std::string ProfileName() const { return profile_; }
  // Saves as editors do: a new file renamed over the old one.
  void Save(const std::string &text) {
    std::string temp = dir_ + "/win.ini.new";
    std::ofstream(temp, std::ios::binary) << text;
    fs::rename(temp, profile_);
  }
  // Runs the message loop until the condition holds, for at most ten seconds.
  bool RunUntil(const std::function<bool()> &condition) {
    return pagelark::test::Eventually(
        condition, 10000,
        [this](int ms) {
          DispatchPending();
          platform::WaitForEvents(ms);
        },
        100);
  }
  bool Received(const std::string &section) const {
    for (const std::string &s : iniChanges)
      if (s == section) return true;
    return false;
  }

  pagelark::test::TempDir temp_;
  std::string dir_ = temp_.Path();
  std::string profile_;
  std::optional<pagelark::test::CurrentDir> here_;
};

class RelativeProfileWatchTest : public ProfileWatchTest {
 protected:
  std::string ProfileName() const override { return "win.ini"; }
};

TEST_F(ProfileWatchTest, EditingDevicesRebuildsTheMenuAndOtherSectionsDoNot) {
  ASSERT_EQ(PrinterItems(), std::vector<std::string>{"39 A on LPT1:"});

  Save("[windows]\nload=clock\n[devices]\nA=drv,LPT1:\n");
  ASSERT_TRUE(RunUntil([&] { return Received("windows"); }));
  EXPECT_FALSE(Received("devices"));
  EXPECT_EQ(PrinterItems(), std::vector<std::string>{"39 A on LPT1:"});

  Save("[windows]\nload=clock\n[devices]\nA=drv,LPT1:\nPostScript B=pscript,COM2:\n");
  ASSERT_TRUE(RunUntil([&] { return Received("devices"); }));
  EXPECT_EQ(PrinterItems(),
            (std::vector<std::string>{"40 PostScript B on COM2:", "39 A on LPT1:"}));
  EXPECT_EQ(std::string(portName, 6), std::string("COM2:\0", 6));

  // Written in place this time.
  std::ofstream(profile_, std::ios::binary | std::ios::trunc) << "[devices]\n";
  ASSERT_TRUE(RunUntil([&] { return GetMenuItemCount(printersPopup()) == 0; }));
  EXPECT_EQ(std::string(portName, 6), std::string(6, '\0'));

  // A section header written in other letters is the same section.
  Save("[DEVICES]\nPostScript C=pscript,LPT3:\n");
  ASSERT_TRUE(RunUntil([&] { return GetMenuItemCount(printersPopup()) == 1; }));
  EXPECT_EQ(PrinterItems(), std::vector<std::string>{"39 PostScript C on LPT3:"});
  EXPECT_EQ(std::string(portName, 6), std::string("LPT3:\0", 6));
}

// A profile named relative to the start directory is still the one read
// when the browser has made another directory current.
TEST_F(RelativeProfileWatchTest, EditsAreSeenAfterADirectoryChange) {
  fs::create_directory(dir_ + "/fonts");
  char pattern[32] = "fonts/*.PFB";
  ASSERT_TRUE(DlgDirList(window(), pattern, IDC_DIRLIST, IDC_PATH, 0xC010));
  ASSERT_EQ(fs::current_path(), fs::path(dir_) / "fonts");

  Save("[devices]\nPostScript B=pscript,COM2:\n");
  ASSERT_TRUE(RunUntil([&] { return Received("devices"); }));
  EXPECT_EQ(PrinterItems(), std::vector<std::string>{"39 PostScript B on COM2:"});
}

}  // namespace
