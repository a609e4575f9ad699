// The whole screen of each main state of the real program, compared with
// its golden file (tests/e2e/golden), so that any change of the layout
// shows: the start (at 80 x 24 and in a larger terminal), each menu open,
// each box, a download in progress and the icon. After a change that is
// meant, the files are written anew by running the test with
// PAGELARK_UPDATE_GOLDEN=1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/tmux/session.h"

namespace {

using pagelark::test::Session;
using pagelark::test::StartOptions;
using pagelark::test::VirtualPrinter;

bool Updating() {
  const char *update = std::getenv("PAGELARK_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

std::string GoldenPath(const std::string &name) {
  return std::string(PAGELARK_SOURCE_DIR) + "/tests/e2e/golden/" + name + ".txt";
}

// Waits for the screen to show marker, then for it to equal the golden
// file (or, when updating, to stay still), and compares.
void ExpectGolden(const Session &s, const std::string &name, const std::string &marker) {
  ASSERT_TRUE(s.Shows(marker)) << name << "\n" << s.Screen();
  if (Updating()) {
    std::string screen;
    ASSERT_TRUE(pagelark::test::Eventually([&] {
      screen = s.Screen();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return s.Screen() == screen;
    }));
    std::ofstream(GoldenPath(name)) << screen;
    return;
  }
  std::string golden = pagelark::test::ReadFile(GoldenPath(name));
  ASSERT_FALSE(golden.empty()) << "no golden file " << GoldenPath(name);
  std::string screen;
  bool same = pagelark::test::Eventually(
      [&] {
        screen = s.Screen();
        return screen == golden;
      },
      5000);
  EXPECT_TRUE(same) << name << ": the screen differs from " << GoldenPath(name)
                    << " (PAGELARK_UPDATE_GOLDEN=1 writes it anew)\nscreen:\n"
                    << screen << "golden:\n"
                    << golden;
}

TEST(PagelarkGoldenScreenTest, TheStartInALargerTerminal) {
  StartOptions options;
  options.cols = 100;
  options.rows = 30;
  Session s(options);
  ExpectGolden(s, "start-100x30", "Fonts Selected:0");
  s.Keys({"Escape"});
  EXPECT_EQ(s.ExitCode(), 0);
}

TEST(PagelarkGoldenScreenTest, MenusBoxesADownloadAndTheIcon) {
  VirtualPrinter::Options slow;
  slow.rate = 20000;  // the first font takes several seconds
  slow.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(slow);
  pagelark::test::TempDir dir;
  StartOptions options;
  options.profile = pagelark::test::WriteProfile(dir, "LPT1:", printer.Address());
  Session s(options);
  ExpectGolden(s, "start", "Fonts Selected:0");
  s.Keys({"M-p"});
  ExpectGolden(s, "menu-printers", "\u2713 PostScript Printer on LPT1:");
  s.Keys({"Right"});
  ExpectGolden(s, "menu-jobs", "Download PS Header");
  s.Keys({"Escape", "Escape"});
  ASSERT_TRUE(s.Hides("Download PS Header"));
  s.Keys({"M-Space"});
  ExpectGolden(s, "menu-system", "Alt+F4");
  s.Keys({"Escape"});
  ASSERT_TRUE(s.Hides("Alt+F4"));
  s.Keys({"M-a"});
  ExpectGolden(s, "box-about", "About Pagelark");
  s.Keys({"Escape"});  // alone: an Escape with a key at once after it is Alt with the key
  ASSERT_TRUE(s.Hides("About Pagelark"));
  s.Keys({"Enter"});
  ExpectGolden(s, "box-message", "No Fonts Selected");
  s.Keys({"Enter"});
  ASSERT_TRUE(s.Hides("No Fonts Selected"));

  // Windowed, two fonts: the download, and the Cancel box that holds it.
  s.Keys({"M-s", "r"});
  ASSERT_TRUE(s.Shows("Run Windowed"));
  s.Keys({"Tab", "Tab", "Home", "S-Down"});
  ASSERT_TRUE(s.Shows("Fonts Selected:2"));
  s.Keys({"Enter"});
  ExpectGolden(s, "download", "Downloading font 1 of 2");
  s.Keys({"Escape"});
  ExpectGolden(s, "box-cancel", "Cancel Downloading");
  s.Keys({"Enter"});  // confirmed: the download ends after the first font
  ASSERT_TRUE(s.ShowsAll({"Run Windowed", "Fonts Selected:1"}, 60000)) << s.Screen();

  // Minimised by its box: the icon, and the status line with its keys.
  ASSERT_TRUE(s.Click("[\u25BC]"));
  ExpectGolden(s, "icon", "Enter Restore");
  s.Keys({"Escape"});
  EXPECT_EQ(s.ExitCode(), 0);
}

}  // namespace
