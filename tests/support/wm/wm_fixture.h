// A small front end and desktop for window manager tests: a scripted
// front end, a main dialog of a registered class with the controls and
// menus the program's main window has, and a modal box.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "platform/resources.h"
#include "platform/user.h"
#include "support/temp_dir.h"

namespace pagelark::test {

constexpr HINSTANCE kInstance = 7;
constexpr int kFontList = 12;
constexpr int kDirList = 11;
constexpr int kStatus = 17;

// Steps run one per wait of GetMessage (a step is repeated until it
// returns true); busy runs on every PeekMessage that finds the queue empty.
class TestFrontEnd : public platform::FrontEnd {
 public:
  std::deque<std::function<bool()>> steps;
  std::function<void()> busy;
  int beeps = 0;
  int refreshes = 0;

  void Step(std::function<void()> f) {
    steps.push_back([f = std::move(f)] {
      f();
      return true;
    });
  }
  // Repeats f, waiting on the wait sources between tries, until it holds.
  void Until(std::function<bool()> f) {
    steps.push_back([f = std::move(f)] { return f() || (platform::WaitForEvents(50), false); });
  }
  void Idle(bool mayBlock) override;
  void Refresh() override { refreshes++; }
  void Beep() override { beeps++; }
};

// One message as a window procedure saw it.
struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

extern std::vector<Seen> seen;
// Runs first in the main window's procedure; true ends the message there.
extern std::function<bool(HWND, UINT, WPARAM, LPARAM)> hook;
// Messages of the main window's class procedure that the test looks at.
bool Interesting(UINT message);

class WmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Creates the main window (class "TestMain", visible, menu "TestMenu").
  HWND MakeMain();
  // Runs the main loop as the program does until WM_QUIT; returns its code.
  int RunLoop(HWND main);
  void Key(UINT vk, char ch = 0, bool shift = false, bool ctrl = false, bool alt = false);
  void Click(HWND window, HWND control, int row = 0, bool shift = false, bool ctrl = false,
             platform::MouseAction action = platform::MouseAction::Down);
  // Dispatches everything queued, as a transfer's pump does.
  void Pump(HWND main);
  std::vector<WPARAM> Commands() const;

  TestFrontEnd fe;
  // The one-copy channel's directory, private to the test.
  pagelark::test::TempDir runtime;
  const std::string runtimeDir = runtime.Path();
};

}  // namespace pagelark::test
