// Another start of Pagelark while one runs: the second copy activates the
// first, and `pagelark --command N` hands a command to it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "app/app.h"
#include "app/program.h"
#include "platform/desktop.h"
#include "platform/platform.h"
#include "scenario.h"

extern char **environ;

namespace {

using platform::HeadlessFrontEnd;

const char kProfile[] = "[devices]\r\nPostScript Printer=PSCRIPT,LPT1:\r\n";

// Runs the pagelark command with args; returns its pid.
pid_t Spawn(const std::vector<std::string> &args) {
  std::string binary = std::string(PAGELARK_BINARY_DIR) + "/app/pagelark";
  std::vector<char *> argv{(char *)binary.c_str()};
  for (const std::string &a : args) argv.push_back((char *)a.c_str());
  argv.push_back(nullptr);
  // No terminal: a copy that tried to take one would fail to start.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Serves the program's wait sources (the one-copy channel among them) until
// the child exits; returns its exit code, or -1 when it did not end in time.
int ServeUntilExit(pid_t pid) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    platform::WaitForEvents(20);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST(SecondCopyTest, ASecondStartActivatesTheRunningCopyAndEndsWithZero) {
  for (bool minimised : {true, false}) {
    InChild([minimised] {
      ASSERT_EQ(chdir(MakeTempDir().c_str()), 0);
      HeadlessFrontEnd fe(80, 30);
      pid_t pid = -1;
      fe.Then([&] {
        if (minimised) CloseWindow(MainWindow());
        ASSERT_EQ(IsIconic(MainWindow()) != 0, minimised);
        pid = Spawn({});
        EXPECT_EQ(ServeUntilExit(pid), 0) << (minimised ? "minimised" : "windowed");
      });
      fe.Then([&] {
        EXPECT_FALSE(IsIconic(MainWindow()));
        bool active = false;
        for (const platform::WindowView &w : platform::SnapshotDesktop().windows)
          if (w.hwnd == MainWindow()) active = w.active;
        EXPECT_TRUE(active);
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
    fe.Then([&] { pid = Spawn({"--command", "38"}); });
    fe.Then([&] { EXPECT_EQ(ServeUntilExit(pid), 0); });
    fe.Then([&] {  // the About box the command opened
      EXPECT_EQ(Caption(TopBox()), "About Pagelark");
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      pid = Spawn({"--command", "2"});  // Cancel while idle: the program ends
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
    EXPECT_EQ(WEXITSTATUS(status), EXIT_NOCOPY);
    EXPECT_NE(ReadFile(errors).find("no copy of Pagelark is running"), std::string::npos);
  });
}

}  // namespace
