// A private tmux server for tests that use a program in a real terminal as
// a person would: its own socket and temp directory, keys sent by name or
// as raw bytes, the screen read back with capture-pane, and every wait
// bounded.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/eventually.h"
#include "support/temp_dir.h"

extern char **environ;

namespace pagelark::test {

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
  args.reserve(argv.size() + 1);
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
  while (rc == 0 && (n = read(out[0], buf, sizeof buf)) > 0)
    text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int st = -1;
  if (rc == 0) waitpid(pid, &st, 0);
  if (status) *status = st;
  return text;
}

// A word for the shell: the text in single quotes.
inline std::string Quoted(const std::string &s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

using pagelark::test::Eventually;

// One character cell of a captured screen, with the attributes it is
// shown with (colour numbers as SGR gives them; -1: the default).
struct StyledCell {
  std::string ch;  // UTF-8
  bool bold = false, dim = false, underline = false, reverse = false;
  int fg = -1, bg = -1;
};
using StyledRow = std::vector<StyledCell>;

// Splits the output of "capture-pane -e" into cells: SGR sequences set the
// attributes, every other code point is one cell.
inline std::vector<StyledRow> ParseStyled(const std::string &text) {
  std::vector<StyledRow> rows(1);
  StyledCell pen;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    if (c == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = text.find_first_of("ABCDEFGHJKSTfmsu", i + 2);
      if (end == std::string::npos) break;
      if (text[end] == 'm') {
        std::vector<int> params;
        std::stringstream list(text.substr(i + 2, end - i - 2));
        for (std::string p; std::getline(list, p, ';');)
          params.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
        if (params.empty()) params.push_back(0);
        for (size_t k = 0; k < params.size(); ++k) {
          int p = params[k];
          if (p == 0)
            pen = StyledCell{};
          else if (p == 1)
            pen.bold = true;
          else if (p == 2)
            pen.dim = true;
          else if (p == 4)
            pen.underline = true;
          else if (p == 7)
            pen.reverse = true;
          else if (p == 22)
            pen.bold = pen.dim = false;
          else if (p == 24)
            pen.underline = false;
          else if (p == 27)
            pen.reverse = false;
          else if (p >= 30 && p <= 37)
            pen.fg = p - 30;
          else if (p >= 90 && p <= 97)
            pen.fg = p - 90 + 8;
          else if (p == 39)
            pen.fg = -1;
          else if (p >= 40 && p <= 47)
            pen.bg = p - 40;
          else if (p >= 100 && p <= 107)
            pen.bg = p - 100 + 8;
          else if (p == 49)
            pen.bg = -1;
          else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
            (p == 38 ? pen.fg : pen.bg) = params[k + 2];
            k += 2;
          }
        }
      }
      i = end + 1;
      continue;
    }
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    StyledCell cell = pen;
    cell.ch = text.substr(i, n);
    rows.back().push_back(cell);
    i += n;
  }
  return rows;
}

// Finds text on a captured screen: its row and the column of its first cell.
inline bool FindCells(const std::vector<StyledRow> &rows, const std::string &text, int *row,
                      int *col) {
  for (size_t r = 0; r < rows.size(); ++r) {
    std::string line;
    std::vector<size_t> cellAt;  // byte offset -> cell
    for (size_t k = 0; k < rows[r].size(); ++k) {
      cellAt.resize(line.size() + rows[r][k].ch.size(), k);
      line += rows[r][k].ch;
    }
    size_t at = line.find(text);
    if (at == std::string::npos) continue;
    *row = static_cast<int>(r);
    *col = static_cast<int>(cellAt[at]);
    return true;
  }
  return false;
}

class Tmux {
 public:
  Tmux() {
    // The server's socket lives in the private directory: no other test
    // can reach this server, and nothing is left behind.
    socket_ = dir_ + "/tmux.sock";
    temp_.Write("tmux.conf",
                "set -g remain-on-exit on\nset -g escape-time 0\nset -g status off\n"
                "set -g history-limit 1000\n");
  }
  ~Tmux() { Tmux::Command({"kill-server"}); }

  const std::string &dir() const { return dir_; }

  // Starts the shell command in a pane of the given size, with TERM and
  // the given variables (NAME=value) set inside it.
  void Start(const std::string &command, const std::string &term, int cols = 80, int rows = 24,
             const std::vector<std::string> &env = {}) {
    std::vector<std::string> args = {"tmux", "-S", socket_, "-f", dir_ + "/tmux.conf",
                                     "new-session", "-d", "-x", std::to_string(cols), "-y",
                                     std::to_string(rows), "env", "TERM=" + term,
                                     // The screens the tests read are UTF-8,
                                     // whatever locale the tests run under.
                                     "LC_ALL=C.UTF-8"};
    args.insert(args.end(), env.begin(), env.end());
    args.insert(args.end(), {"sh", "-c", command});
    RunProgram(args);
  }
  std::string Command(std::vector<std::string> args) const {
    args.insert(args.begin(), {"tmux", "-S", socket_});
    return RunProgram(args);
  }
  void Keys(const std::vector<std::string> &keys) const {
    std::vector<std::string> args = {"send-keys", "-t", "0"};
    args.insert(args.end(), keys.begin(), keys.end());
    Command(args);
  }
  void Bytes(const std::string &bytes) const { Command({"send-keys", "-t", "0", "-l", bytes}); }
  // The visible screen.
  std::string Capture() const { return Command({"capture-pane", "-p", "-t", "0"}); }
  // The screen with the lines scrolled off it. Once the command has ended,
  // tmux's "Pane is dead" notice may push the last output off the visible
  // screen, so output after the end is read from here.
  std::string CaptureAll() const { return Command({"capture-pane", "-p", "-S", "-", "-t", "0"}); }
  std::vector<StyledRow> CaptureStyled() const {
    return ParseStyled(Command({"capture-pane", "-e", "-p", "-t", "0"}));
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::stringstream s(Capture());
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
  }
  bool WaitForText(const std::string &text, int timeoutMs = 15000) const {
    return Eventually([&] { return Capture().find(text) != std::string::npos; }, timeoutMs);
  }
  // A tmux format (#{pane_pid}, #{alternate_on} ...) for the pane, with
  // its line end.
  std::string Format(const std::string &format) const {
    return Command({"display", "-p", "-t", "0", format});
  }
  // Waits for the pane's command to end. (Its exit status is not asked of
  // tmux, which loses it now and then for a command that ends at once: a
  // command that matters echoes its own.)
  bool WaitForEnd(int timeoutMs = 15000) const {
    return Eventually([&] { return Format("#{pane_dead}") == "1\n"; }, timeoutMs);
  }

 private:
  pagelark::test::TempDir temp_;
  const std::string dir_ = temp_.Path();
  std::string socket_;
};

// The terminal descriptions the terminal tests run in.
inline const char *const kTerminals[] = {"xterm-256color", "screen", "tmux-256color"};

// Names a test of a terminal description after it ('-' is no character of
// a test name).
struct TerminalName {
  template <typename ParamInfo>
  std::string operator()(const ParamInfo &info) const {
    std::string name = info.param;
    for (char &c : name) {
      if (c == '-') c = '_';
    }
    return name;
  }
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

}  // namespace pagelark::test
