// Another start of Pagelark while one runs: the second copy activates the
// first, and `pagelark --command N` hands a command to it.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/app.h"
#include "app/program.h"
#include "platform/desktop.h"
#include "platform/platform.h"
#include "support/program/scenario.h"

using namespace pagelark::test;

namespace {

using platform::HeadlessFrontEnd;

// Runs the program on a headless screen in a child process and starts further copies of the binary
// beside it. Steps queued with Then run in order once RunProgram is called, so the first copy is
// up when a step spawns the second, and a later step checks what that one changed. The steps
// capture by reference, so pid and the front end have to live until RunProgram returns.
const char kProfile[] = "[devices]\r\nPostScript Printer=PSCRIPT,LPT1:\r\n";

TEST(SecondCopyTest, ASecondStartActivatesTheRunningCopyAndEndsWithZero) {
  for (bool minimised : {true, false}) {
    InChild([minimised] {
      ASSERT_EQ(chdir(MakeTempDir().c_str()), 0);
      HeadlessFrontEnd fe(80, 30);
      pid_t pid = -1;
      fe.Then([&] {
        if (minimised) CloseWindow(MainWindow());
        ASSERT_EQ(IsIconic(MainWindow()) != 0, minimised);
        pid = SpawnPagelark({});
        EXPECT_EQ(ServeUntilExit(pid), 0) << (minimised ? "minimised" : "windowed");
      });
      fe.Then([&] {
        // The windowed round has to pass this too: the second start may neither minimise the first
        // copy nor leave it inactive.
        EXPECT_FALSE(IsIconic(MainWindow()));
        EXPECT_TRUE(MainWindowView().active);
        fe.Key(VK_ESCAPE);
      });
      EXPECT_EQ(RunProgram(fe, kProfile), 0);
    });
  }
}

TEST(CommandTest, CommandPostsToTheRunningCopyWhichRunsItWhenIdle) {
  InChild([] {
    ASSERT_EQ(chdir(MakeTempDir().c_str()), 0);
    HeadlessFrontEnd fe(80, 30);
    pid_t pid = -1;
    fe.Then([&] { pid = SpawnPagelark({"--command", "38"}); });
    fe.Then([&] { EXPECT_EQ(ServeUntilExit(pid), 0); });
    fe.Then([&] {  // the About box the command opened
      EXPECT_EQ(Caption(TopBox()), "About Pagelark");
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      pid = SpawnPagelark({"--command", "2"});  // Cancel while idle: the program ends
      EXPECT_EQ(ServeUntilExit(pid), 0);
    });
    EXPECT_EQ(RunProgram(fe, kProfile), 0);
  });
}

TEST(CommandTest, CommandWithoutARunningCopyFailsAndSaysSo) {
  InChild([] {
    std::string errors = MakeTempDir() + "/stderr";
    std::string binary = std::string(PAGELARK_BINARY_DIR) + "/app/pagelark";
    std::string command = binary + " --command 34 2>" + errors;
    int status = system(command.c_str());
    // system returns a wait status, from which WEXITSTATUS takes the exit code that the shell
    // passes on from pagelark.
    EXPECT_EQ(WEXITSTATUS(status), EXIT_NOCOPY);
    EXPECT_NE(ReadFile(errors).find("no copy of Pagelark is running"), std::string::npos);
  });
}

}  // namespace
