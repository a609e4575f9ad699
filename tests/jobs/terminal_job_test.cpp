// The jobs through the real terminal: the pagelark command under tmux on
// the virtual printer, driven by keys as a person would, and the font list
// asked for from another process with `pagelark --command 34`.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "jobs_fixture.h"
#include "virtual_printer.h"

extern char **environ;

namespace {

using pagelark::test::TempDir;
using pagelark::test::VirtualPrinter;

const std::string kPagelark = std::string(PAGELARK_BINARY_DIR) + "/app/pagelark";

// Runs a program without a shell and returns its exit code, its output
// (standard output and error together) in *output when asked.
int RunCommand(const std::vector<std::string> &args, std::string *output = nullptr) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, (size_t)n);
  close(out[0]);
  int status = -1;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A private tmux server with one pane that stays after its command ends.
class Terminal {
 public:
  explicit Terminal(const TempDir &dir)
      : socket_("pagelark-jobs-" + std::to_string(getpid())),
        conf_(dir.Write("tmux.conf",
                        "set -g remain-on-exit on\nset -g escape-time 0\nset -g status off\n")) {}
  ~Terminal() { Tmux({"kill-server"}); }

  void Start(const std::string &command) {
    Tmux({"-f", conf_, "new-session", "-d", "-x", "100", "-y", "32", "sh", "-c", command});
  }
  void Keys(const std::string &key) { Tmux({"send-keys", "-t", "0", key}); }
  std::string Screen() {
    std::string text;
    Tmux({"capture-pane", "-p", "-t", "0", "-S", "-100"}, &text);
    return text;
  }
  // Waits a bounded time for the text to show.
  bool WaitFor(const std::string &text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Screen().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

 private:
  void Tmux(std::vector<std::string> args, std::string *output = nullptr) {
    args.insert(args.begin(), {"tmux", "-L", socket_});
    RunCommand(args, output);
  }
  std::string socket_;
  std::string conf_;
};

TEST(TerminalJobTest, KeysDownloadAFontAndTheCommandPrintsTheFontList) {
  TempDir dir;
  std::string fonts = dir.Path() + "/fonts";
  std::string runtime = dir.Path() + "/run";
  ASSERT_EQ(mkdir(fonts.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  for (int i = 0; i < 2; ++i) CopyFont(kFonts[i].debianFile, fonts, kFonts[i].fileName);
  VirtualPrinter printer;
  std::string profile = WriteProfile(dir, "LPT1:", printer.Address());
  // The one-copy channel of this run only, for the program and the command.
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  Terminal terminal(dir);
  terminal.Start("cd '" + fonts + "' && env XDG_RUNTIME_DIR='" + runtime +
                 "' TERM=xterm-256color '" + kPagelark + "' --profile '" + profile +
                 "'; echo pagelark-exit=$?");
  ASSERT_TRUE(terminal.WaitFor("Fonts Selected:0")) << terminal.Screen();
  terminal.Keys("Tab");
  terminal.Keys("Tab");  // the font list
  terminal.Keys("Space");
  ASSERT_TRUE(terminal.WaitFor("Fonts Selected:1")) << terminal.Screen();
  terminal.Keys("Enter");
  ASSERT_TRUE(printer.WaitForJobs(1)) << terminal.Screen();
  EXPECT_TRUE(printer.Jobs()[0].bytes == ExpectedFontJob(fonts + "/" + kFonts[0].fileName));

  std::string said;
  EXPECT_EQ(RunCommand({kPagelark, "--command", "34"}, &said), 0) << said;
  EXPECT_EQ(said, "");
  ASSERT_TRUE(printer.WaitForJobs(2)) << terminal.Screen();
  std::vector<pagelark::test::PrintedPage> pages = printer.Pages();
  ASSERT_EQ(pages.size(), 1u);
  bool listed = false;
  for (const auto &s : pages[0].strings) listed = listed || s.text == kFonts[0].fontName;
  EXPECT_TRUE(listed);

  terminal.Keys("Escape");
  EXPECT_TRUE(terminal.WaitFor("pagelark-exit=0")) << terminal.Screen();
  // With no copy running, the command says so and fails.
  EXPECT_NE(RunCommand({kPagelark, "--command", "34"}, &said), 0);
  EXPECT_NE(said.find("no copy of Pagelark is running"), std::string::npos) << said;
}

}  // namespace
