// A job's progress and outcome as the desktop shows them: a change reaches
// the front end only when what it shows would change, so that a transfer
// reporting every burst costs no repaint for each; an outcome stays until
// the next input.
#include "support/wm/wm_fixture.h"

namespace {

using pagelark::test::WmTest;

class ProgressTest : public WmTest {};

TEST_F(ProgressTest, OnlyAChangeThatShowsReachesTheDesktop) {
  HWND main = MakeMain();
  unsigned long generation = platform::DesktopGeneration();
  auto changed = [&] {
    bool c = platform::DesktopGeneration() != generation;
    generation = platform::DesktopGeneration();
    return c;
  };
  const struct {
    DWORD done, total;
    bool shows;
  } steps[] = {
      {0, 100000, true},       // a progress begins
      {500, 100000, false},    // under a per cent more, within the second
      {999, 100000, false},    //
      {1000, 100000, true},    // a whole per cent
      {1000, 100000, false},   // the same again
      {100000, 100000, true},  // the end
      {0, 50000, true},        // the next file begins anew
      {0, 0, true},            // cleared
      {0, 0, false},           // cleared again: nothing to show
  };
  for (const auto &s : steps) {
    SetProgress(main, s.done, s.total);
    EXPECT_EQ(changed(), s.shows) << s.done << " of " << s.total;
  }
  platform::ProgressView view = platform::SnapshotDesktop().progress;
  EXPECT_EQ(view.total, 0u);

  SetProgressText(main, "3 fonts sent to PostScript Printer on LPT1:");
  EXPECT_TRUE(changed());
  EXPECT_EQ(platform::SnapshotDesktop().progress.text,
            "3 fonts sent to PostScript Printer on LPT1:");
  SetProgressText(main, "3 fonts sent to PostScript Printer on LPT1:");
  EXPECT_FALSE(changed());
  Key(VK_TAB);  // the user goes on: the outcome goes
  EXPECT_EQ(platform::SnapshotDesktop().progress.text, "");
  SetProgress(main, 0, 1000);
  SetProgressText(main, "Canceled after C059-Bold");
  SetProgress(main, 0, 2000);  // a new progress replaces the line
  EXPECT_EQ(platform::SnapshotDesktop().progress.text, "");
}

}  // namespace
