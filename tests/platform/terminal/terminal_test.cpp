// The terminal front end in a real terminal (tmux), for each kind of
// terminal it must serve: keys and the mouse arrive as the same input the
// headless front end gives, Escape alone is Escape, a resize redraws, text
// from outside never acts on the terminal, and the terminal is given back
// after a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/user.h"
#include "screen/keys.h"
#include "support/tmux/tmux.h"

namespace {

using pagelark::test::Eventually;
using pagelark::test::ReadFile;
using pagelark::test::Tmux;
using platform::KeyInput;

const std::string kDriver = TERM_DRIVER_PATH;

// The line the driver logs for a key message, from the key the headless
// front end would inject.
std::string KeyLine(const KeyInput &k) {
  bool system = k.alt || k.vk == VK_F10;
  char line[128];
  std::snprintf(line, sizeof line, "key vk=%u shift=%d ctrl=%d alt=%d ch=%d", k.vk, k.shift, k.ctrl,
                system, static_cast<int>(static_cast<unsigned char>(k.ch)));
  return line;
}

class TerminalTest : public ::testing::TestWithParam<const char *> {
 protected:
  void StartDriver(const std::string &extra = "") {
    log_ = tmux_.dir() + "/log";
    // Its window announces itself as the running copy: in a runtime
    // directory of its own, where no other test's program looks.
    std::string runtime = tmux_.dir() + "/run";
    mkdir(runtime.c_str(), 0700);
    tmux_.Start(kDriver + " " + log_ + " " + extra + "; echo driver-exit=$?; stty -a", GetParam(),
                80, 24, {"XDG_RUNTIME_DIR=" + runtime});
    ASSERT_TRUE(tmux_.WaitForText("Fonts Selected:")) << tmux_.Capture();
    int row, col;
    ASSERT_TRUE(pagelark::test::FindCells(tmux_.CaptureStyled(), "[-]", &row, &col));
    left_ = col - 1;  // the window stands in the middle of the terminal
  }
  // Whether the driver has logged the line since the last MarkLog. The log
  // stays open in the driver, so it is read from an offset, never removed.
  bool LogHas(const std::string &line, int timeoutMs = 15000) {
    return Eventually(
        [&] { return ReadFile(log_).find(line + "\n", logMark_) != std::string::npos; }, timeoutMs);
  }
  void MarkLog() { logMark_ = ReadFile(log_).size(); }
  std::string LogSinceMark() { return ReadFile(log_).substr(logMark_); }
  // Waits for the driver to end and returns what the shell printed after it.
  std::string AfterExit() {
    EXPECT_TRUE(tmux_.WaitForEnd()) << tmux_.Capture();
    return tmux_.CaptureAll();
  }
  bool Sgr() const { return std::string(GetParam()) == "xterm-256color"; }

  Tmux tmux_;
  int left_ = 0;
  std::string log_;
  size_t logMark_ = 0;
};

TEST_P(TerminalTest, KeysArriveAsTheHeadlessFrontEndGivesThem) {
  StartDriver();
  namespace s = platform::screen;
  struct Case {
    const char *tmuxKey;
    KeyInput key;
  };
  const Case cases[] = {
      {"Tab", s::KeyFor(VK_TAB, false, false, false)},
      {"BTab", s::KeyFor(VK_TAB, true, false, false)},
      {"Tab", s::KeyFor(VK_TAB, false, false, false)},  // back to the font list
      {"Down", s::KeyFor(VK_DOWN, false, false, false)},
      {"Up", s::KeyFor(VK_UP, false, false, false)},
      {"S-Down", s::KeyFor(VK_DOWN, true, false, false)},
      {"S-Up", s::KeyFor(VK_UP, true, false, false)},
      {"S-End", s::KeyFor(VK_END, true, false, false)},
      {"S-Home", s::KeyFor(VK_HOME, true, false, false)},
      {"S-Left", s::KeyFor(VK_LEFT, true, false, false)},
      {"S-Right", s::KeyFor(VK_RIGHT, true, false, false)},
      {"C-Down", s::KeyFor(VK_DOWN, false, true, false)},
      {"Home", s::KeyFor(VK_HOME, false, false, false)},
      {"End", s::KeyFor(VK_END, false, false, false)},
      {"PPage", s::KeyFor(VK_PRIOR, false, false, false)},
      {"NPage", s::KeyFor(VK_NEXT, false, false, false)},
      {"Left", s::KeyFor(VK_LEFT, false, false, false)},
      {"Right", s::KeyFor(VK_RIGHT, false, false, false)},
      {"Space", s::KeyFor(VK_SPACE, false, false, false)},
      {"d", s::KeyForChar('d')},
      {"M-x", s::KeyForChar('x', true)},
  };
  for (const Case &c : cases) {
    MarkLog();
    tmux_.Keys({c.tmuxKey});
    EXPECT_TRUE(LogHas(KeyLine(c.key))) << c.tmuxKey << "\n" << LogSinceMark();
  }
  // Escape alone is Escape, not the start of an Alt key: Cancel ends the driver.
  tmux_.Keys({"Escape"});
  EXPECT_TRUE(LogHas(KeyLine(s::KeyFor(VK_ESCAPE, false, false, false))));
  EXPECT_TRUE(LogHas("command 2"));
  EXPECT_TRUE(LogHas("end"));
  EXPECT_NE(AfterExit().find("driver-exit=0"), std::string::npos);
}

TEST_P(TerminalTest, MouseClicksDoubleClicksAndTheWheelReachTheList) {
  StartDriver();
  // Mouse reports in the SGR encoding are asked for of every terminal with
  // a mouse, tmux's own types included.
  EXPECT_EQ(tmux_.Format("#{mouse_sgr_flag}"), "1\n");
  // The font list's box starts at client cell 7,15; the window at row 0.
  int row = 2 + 7 + 2, col = left_ + 1 + 15 + 3;
  tmux_.Bytes(pagelark::test::MouseBytes(Sgr(), 0, row, col));
  EXPECT_TRUE(LogHas("down id=12 row=2 col=3")) << ReadFile(log_);
  EXPECT_TRUE(LogHas("command 12"));
  tmux_.Bytes(pagelark::test::MouseBytes(Sgr(), 0, row + 1, col));
  tmux_.Bytes(pagelark::test::MouseBytes(Sgr(), 0, row + 1, col));
  EXPECT_TRUE(LogHas("down id=12 row=3 col=3")) << ReadFile(log_);
  EXPECT_TRUE(LogHas("double id=12 row=3")) << ReadFile(log_);
  // A key or a turn of the wheel between two quick presses on one cell
  // makes them two clicks: the second may follow a whole command. Each case
  // presses a row of its own, so that no press pairs with the last case's.
  const std::string between[] = {"x", pagelark::test::MouseBytes(Sgr(), 65, row, col)};
  for (int i = 0; i < 2; ++i) {
    MarkLog();
    const std::string press = pagelark::test::MouseBytes(Sgr(), 0, row + 2 + i, col);
    std::string bytes = press;
    bytes.append(between[i]).append(press);
    tmux_.Bytes(bytes);
    const std::string down = "down id=12 row=" + std::to_string(4 + i) + " col=3\n";
    EXPECT_TRUE(Eventually([&] {
      std::string log = LogSinceMark();
      size_t first = log.find(down);
      return first != std::string::npos && log.find(down, first + 1) != std::string::npos;
    })) << LogSinceMark();
    EXPECT_EQ(LogSinceMark().find("double"), std::string::npos) << LogSinceMark();
  }
  tmux_.Bytes(pagelark::test::MouseBytes(Sgr(), 65, row, col));
  EXPECT_TRUE(LogHas("wheel id=12 delta=-120")) << ReadFile(log_);
  tmux_.Bytes(pagelark::test::MouseBytes(Sgr(), 64, row, col));
  EXPECT_TRUE(LogHas("wheel id=12 delta=120")) << ReadFile(log_);
  // A click on Cancel ends the driver.
  tmux_.Bytes(pagelark::test::MouseBytes(Sgr(), 0, 2 + 19, left_ + 1 + 27));
  EXPECT_TRUE(LogHas("command 2")) << ReadFile(log_);
}

TEST_P(TerminalTest, ResizeRedrawsAndOutsideTextCannotActOnTheTerminal) {
  StartDriver();
  std::string screen = tmux_.Capture();
  // The list entry holds an OSC sequence that would retitle the pane.
  EXPECT_NE(screen.find("Echo\xEF\xBF\xBD]0;owned\xEF\xBF\xBD"), std::string::npos) << screen;
  EXPECT_EQ(tmux_.Command({"display", "-p", "-t", "0", "#{pane_title}"}).find("owned"),
            std::string::npos);
  tmux_.Command({"resize-window", "-t", "0", "-x", "100", "-y", "40"});
  ASSERT_TRUE(Eventually([&] {
    auto lines = tmux_.Lines();
    return lines.size() > 8 && lines[8].find("Pagelark") != std::string::npos;
  })) << tmux_.Capture();
  tmux_.Keys({"Escape"});
  EXPECT_NE(AfterExit().find("driver-exit=0"), std::string::npos);
}

TEST_P(TerminalTest, ACrashGivesTheTerminalBack) {
  StartDriver("--abort");
  tmux_.Keys({"Down"});
  std::string screen = AfterExit();
  ASSERT_NE(screen.find("driver-exit=134"), std::string::npos) << screen;
  // Line settings back (canonical input, echo), the program's screen gone.
  EXPECT_NE(screen.find(" icanon"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" echo"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Fonts Selected:"), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalTest, ::testing::ValuesIn(pagelark::test::kTerminals),
                         pagelark::test::TerminalName());

TEST(TerminalStartTest, SaysWhyWithoutAUsableTerminal) {
  Tmux tmux;
  std::string log = tmux.dir() + "/log";
  int status = 0;
  std::string out = pagelark::test::RunProgram({kDriver, log}, &status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(out.find("standard input and output must be a terminal"), std::string::npos) << out;

  tmux.Start(kDriver + " " + log + "; echo driver-exit=$?", "no-such-terminal");
  EXPECT_TRUE(tmux.WaitForEnd());
  out = tmux.CaptureAll();
  EXPECT_NE(out.find("unknown terminal type 'no-such-terminal'"), std::string::npos) << out;
  EXPECT_NE(out.find("driver-exit=1"), std::string::npos) << out;
}

}  // namespace
