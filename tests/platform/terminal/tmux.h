// A private tmux server for tests that use a program in a real terminal as
// a person would: its own socket and temp directory, keys sent by name or
// as raw bytes, the screen read back with capture-pane, and every wait
// bounded.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace screentest {

// Runs a command without a shell; returns its standard output.
inline std::string RunProgram(const std::vector<std::string> &argv, int *status = nullptr,
                              const std::string &input = "") {
  int out[2], in[2];
  // Close-on-exec, so that a daemon the command starts (the tmux server)
  // does not hold the output pipe open.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(in[0]);
  if (!input.empty()) {
    ssize_t ignored = write(in[1], input.data(), input.size());
    (void)ignored;
  }
  close(in[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while (rc == 0 && (n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int st = -1;
  if (rc == 0) waitpid(pid, &st, 0);
  if (status) *status = st;
  return text;
}

// Polls a condition every 20 ms for at most timeoutMs.
inline bool Eventually(const std::function<bool()> &condition, int timeoutMs = 15000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

inline std::string ReadFile(const std::string &path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class Tmux {
 public:
  Tmux() {
    char pattern[] = "/tmp/pagelark-tmux-XXXXXX";
    dir_ = mkdtemp(pattern) ? pattern : "/tmp";
    socket_ = "pagelark-test-" + std::to_string(getpid()) + "-" + std::to_string(++Counter());
    std::ofstream conf(dir_ + "/tmux.conf");
    conf << "set -g remain-on-exit on\nset -g escape-time 0\nset -g status off\n"
         << "set -g history-limit 0\n";
  }
  ~Tmux() {
    Tmux::Command({"kill-server"});
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  const std::string &dir() const { return dir_; }

  // Starts the shell command in a pane of the given size, with TERM set
  // inside it.
  void Start(const std::string &command, const std::string &term, int cols = 80, int rows = 24) {
    RunProgram({"tmux", "-L", socket_, "-f", dir_ + "/tmux.conf", "new-session", "-d", "-x",
                std::to_string(cols), "-y", std::to_string(rows), "env", "TERM=" + term, "sh",
                "-c", command});
  }
  std::string Command(std::vector<std::string> args) const {
    args.insert(args.begin(), {"tmux", "-L", socket_});
    return RunProgram(args);
  }
  void Keys(const std::vector<std::string> &keys) const {
    std::vector<std::string> args = {"send-keys", "-t", "0"};
    args.insert(args.end(), keys.begin(), keys.end());
    Command(args);
  }
  void Bytes(const std::string &bytes) const { Command({"send-keys", "-t", "0", "-l", bytes}); }
  std::string Capture() const { return Command({"capture-pane", "-p", "-t", "0"}); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::stringstream s(Capture());
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
  }
  bool WaitForText(const std::string &text, int timeoutMs = 15000) const {
    return Eventually([&] { return Capture().find(text) != std::string::npos; }, timeoutMs);
  }
  bool PaneDead() const { return Command({"display", "-p", "-t", "0", "#{pane_dead}"}) == "1\n"; }

 private:
  static int &Counter() {
    static int n = 0;
    return n;
  }
  std::string dir_;
  std::string socket_;
};

// A left press (button 0) or a wheel step (64 up, 65 down) at a cell, as
// the terminal reports it: SGR form for descriptions whose mouse key is
// "\E[<", the classic three-byte form otherwise.
inline std::string MouseBytes(bool sgr, int button, int row, int col) {
  if (sgr) {
    std::string press = "\033[<" + std::to_string(button) + ";" + std::to_string(col + 1) + ";" +
                        std::to_string(row + 1) + "M";
    if (button < 64) press += press.substr(0, press.size() - 1) + "m";
    return press;
  }
  std::string press = "\033[M";
  press += static_cast<char>(32 + button);
  press += static_cast<char>(33 + col);
  press += static_cast<char>(33 + row);
  if (button < 64) {
    press += "\033[M";
    press += static_cast<char>(32 + 3);
    press += static_cast<char>(33 + col);
    press += static_cast<char>(33 + row);
  }
  return press;
}

}  // namespace screentest
