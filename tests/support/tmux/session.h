// The pagelark command in a terminal of its own (tmux), as a person uses
// it: keys and mouse clicks on what the screen shows, the screen read back,
// and after the end the exit code and the state the terminal was left in.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/printer/virtual_printer.h"
#include "support/tmux/tmux.h"

namespace pagelark::test {

inline const std::string kPagelark = PAGELARK_PATH;
inline const std::string kDebianFonts = "/usr/share/fonts/X11/Type1";

struct StartOptions {
  std::string dir = kDebianFonts;  // where pagelark starts
  std::string profile;             // empty: one PostScript printer on LPT1:
  std::string term = "xterm-256color";
  int cols = 80, rows = 24;
  std::vector<std::string> args;  // after the profile option
};

class Session {
 public:
  explicit Session(const StartOptions &options = {}) : sgr_(options.term == "xterm-256color") {
    // A runtime directory of its own, so that this copy and the copies of
    // other tests never see each other as the one already running.
    std::string runtime = temp_.Path() + "/run";
    mkdir(runtime.c_str(), 0700);
    std::string profile = options.profile;
    if (profile.empty()) {
      profile = temp_.Write("win.ini", "[devices]\r\nPostScript Printer=PSCRIPT,LPT1:\r\n");
    }
    using pagelark::test::Quoted;
    std::string args;
    for (const std::string &arg : options.args) args += " " + Quoted(arg);
    // The shell outlives pagelark (Ctrl+C is for pagelark alone), shows
    // its exit code and the line settings, and keeps the pane open, so
    // that the terminal's state after the end can be read.
    tmux_.Start("trap : INT; cd " + Quoted(options.dir) + " && " + Quoted(kPagelark) +
                    " --profile " + Quoted(profile) + args +
                    "; echo pagelark-exit=$?; stty -a; echo pagelark-done; exec sleep 600",
                options.term, options.cols, options.rows, {"XDG_RUNTIME_DIR=" + runtime});
  }

  pagelark::test::Tmux &tmux() { return tmux_; }
  const pagelark::test::TempDir &temp() const { return temp_; }

  std::string Screen() const { return tmux_.Capture(); }
  std::vector<std::string> Lines() const { return tmux_.Lines(); }

  // Waits until one screen shows every text.
  bool ShowsAll(const std::vector<std::string> &texts, int timeoutMs = 15000) const {
    return pagelark::test::Eventually(
        [&] {
          std::string screen = Screen();
          for (const std::string &t : texts) {
            if (screen.find(t) == std::string::npos) return false;
          }
          return true;
        },
        timeoutMs);
  }
  bool Shows(const std::string &text) const { return ShowsAll({text}); }
  bool Hides(const std::string &text) const {
    return pagelark::test::Eventually([&] { return Screen().find(text) == std::string::npos; });
  }

  // Waits until the first cell of text (its first occurrence from the top)
  // satisfies the condition.
  template <typename Condition>
  bool CellOf(const std::string &text, Condition condition) const {
    return pagelark::test::Eventually([&] {
      std::vector<pagelark::test::StyledRow> rows = tmux_.CaptureStyled();
      int row, col;
      return pagelark::test::FindCells(rows, text, &row, &col) && condition(rows[row][col]);
    });
  }

  void Keys(const std::vector<std::string> &keys) const { tmux_.Keys(keys); }

  // Presses the left button on the first cell of text, once or twice (the
  // two presses of a double click go out together).
  bool Click(const std::string &text, int times = 1) const {
    int row, col;
    if (!Find(text, &row, &col)) return false;
    std::string bytes;
    for (int i = 0; i < times; ++i) bytes += pagelark::test::MouseBytes(sgr_, 0, row, col);
    tmux_.Bytes(bytes);
    return true;
  }
  bool DoubleClick(const std::string &text) const { return Click(text, 2); }
  bool Find(const std::string &text, int *row, int *col) const {
    return pagelark::test::Eventually(
        [&] { return pagelark::test::FindCells(tmux_.CaptureStyled(), text, row, col); });
  }

  // Waits until pagelark has read every byte typed so far: the input queue
  // of the pane's terminal is empty.
  bool InputRead() const {
    std::string tty = tmux_.Format("#{pane_tty}");
    tty.pop_back();
    int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    bool read = pagelark::test::Eventually([&] {
      int waiting = -1;
      return ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 0;
    });
    close(fd);
    return read;
  }

  // The process of pagelark: the child of the pane's shell.
  pid_t Pid() const {
    std::string shell = tmux_.Format("#{pane_pid}");
    shell.pop_back();
    std::string children =
        pagelark::test::ReadFile("/proc/" + shell + "/task/" + shell + "/children");
    return static_cast<pid_t>(std::atoi(children.c_str()));
  }

  // Waits for pagelark to end; its exit code, -1 when it did not.
  int ExitCode() const {
    std::string after;
    if (!pagelark::test::Eventually([&] {
          after = tmux_.CaptureAll();
          return after.find("pagelark-done") != std::string::npos;
        })) {
      return -1;
    }
    size_t at = after.find("pagelark-exit=");
    return at == std::string::npos ? -1 : std::atoi(after.c_str() + at + 14);
  }

  // After the end: the terminal is as it was before pagelark took it (main
  // screen, cursor shown, no mouse reports, normal cursor keys, canonical
  // input with echo), and the program's screen is gone.
  std::string TerminalLeftBehind() const {
    std::string problems;
    std::string flags = tmux_.Format(
        "alternate=#{alternate_on} cursor=#{cursor_flag} mouse=#{mouse_any_flag}"
        "#{mouse_button_flag}#{mouse_standard_flag}#{mouse_sgr_flag} keypad=#{keypad_flag}"
        "#{keypad_cursor_flag}");
    if (flags != "alternate=0 cursor=1 mouse=0000 keypad=00\n") problems += flags;
    std::string after = tmux_.CaptureAll();
    if (after.find(" icanon") == std::string::npos || after.find(" echo ") == std::string::npos) {
      problems += "line settings not restored\n";
    }
    if (after.find("Fonts Selected:") != std::string::npos) problems += "window left on screen\n";
    return problems.empty() ? "" : problems + after;
  }

 private:
  pagelark::test::TempDir temp_;
  pagelark::test::Tmux tmux_;
  bool sgr_;
};

}  // namespace pagelark::test
