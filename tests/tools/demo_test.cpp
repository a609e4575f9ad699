// tools/demo started while a demo runs: it says so and leaves the running
// one alone (its profile and its printer untouched).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"
#include "support/tmux/tmux.h"

namespace {

TEST(DemoTest, ASecondDemoLeavesTheRunningOneAlone) {
  pagelark::test::TempDir state;
  std::string dir = state.Path() + "/pagelark-demo";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  std::string profile = state.Write("pagelark-demo/win.ini", "the running demo's profile\n");
  state.Write("pagelark-demo/printer.pid", "1\n");
  // The running demo holds the lock.
  int lock = open((dir + "/demo.lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  int status = 0;
  std::string out = pagelark::test::RunProgram(
      {"env", "XDG_STATE_HOME=" + state.Path(), PAGELARK_SOURCE_DIR "/tools/demo"}, &status);
  close(lock);
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_NE(out.find("A Pagelark demo is already running"), std::string::npos) << out;
  EXPECT_EQ(pagelark::test::ReadFile(profile), "the running demo's profile\n");
  EXPECT_EQ(pagelark::test::ReadFile(dir + "/printer.pid"), "1\n");
}

}  // namespace
