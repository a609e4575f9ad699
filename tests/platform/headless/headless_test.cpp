// The headless front end driving the real window manager: its script runs
// in the program's waits, and what a person would see and click is what
// the grid holds.
#include "platform/headless.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "base/ids.h"
#include "platform/platform.h"
#include "support/screen/main_window.h"
#include "support/temp_dir.h"

namespace {

using pagelark::test::Commands;
using platform::HeadlessFrontEnd;

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main window announces itself as the running copy: in a runtime
    // directory of this test's own, where no other test's program looks.
    setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    main_ = pagelark::test::CreateMainWindow();
  }
  void TearDown() override {
    if (IsWindow(main_)) DestroyWindow(main_);
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    }
  }
  HWND main_ = 0;
  pagelark::test::TempDir runtime_;
};

TEST_F(HeadlessTest, StepsRunOnePerWaitAndTheEndQuitsWith99) {
  HeadlessFrontEnd fe;
  std::vector<int> order;
  fe.Then([&] { order.push_back(1); });
  fe.Then([&] { order.push_back(2); });
  EXPECT_EQ(pagelark::test::RunLoop(main_), 99);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(HeadlessTest, OnExhaustedReplacesTheDefaultEnd) {
  HeadlessFrontEnd fe;
  fe.OnExhausted([] { PostQuitMessage(5); });
  EXPECT_EQ(pagelark::test::RunLoop(main_), 5);
}

TEST_F(HeadlessTest, BusyStepsRepeatUntilTheyReturnTrue) {
  HeadlessFrontEnd fe;
  int calls = 0, polls = 0;
  fe.WhenBusy([&] { return ++calls == 3; });
  fe.Then([&] {
    MSG msg;
    for (polls = 0; polls < 10; ++polls) PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    PostQuitMessage(0);
  });
  EXPECT_EQ(pagelark::test::RunLoop(main_), 0);
  EXPECT_EQ(calls, 3);
}

TEST_F(HeadlessTest, ScreenShowsTheMainWindowBeforeTheFirstStep) {
  HeadlessFrontEnd fe;
  std::string screen;
  fe.Then([&] { screen = fe.Screen(); });
  pagelark::test::RunLoop(main_);
  int row, col;
  ASSERT_TRUE(fe.Find("Pagelark", &row, &col)) << screen;
  EXPECT_EQ(row, 0);
  EXPECT_TRUE(fe.Find("Printers", &row, &col));
  EXPECT_EQ(row, 1);
  EXPECT_TRUE(fe.Find("Run Minimized")) << screen;
  EXPECT_TRUE(fe.Find("Fonts Selected:")) << screen;
}

// The hourglass shows as soon as it is set, before the work it announces
// (which paints nothing until it ends): in the caption of the active window.
TEST_F(HeadlessTest, TheHourglassShowsAtOnceInTheCaption) {
  HeadlessFrontEnd fe;
  std::string during, after;
  fe.Then([&] {
    SetCursor(LoadCursor(0, IDC_WAIT));
    during = fe.Row(0);
    SetCursor(LoadCursor(0, IDC_ARROW));
    after = fe.Row(0);
    PostQuitMessage(0);
  });
  pagelark::test::RunLoop(main_);
  EXPECT_NE(during.find("\u29D7 Pagelark"), std::string::npos) << during;
  EXPECT_EQ(after.find("\u29D7"), std::string::npos) << after;
}

// Keys and clicks reach the window as the same commands.
TEST_F(HeadlessTest, ClicksAndKeysGiveTheCommands) {
  struct Case {
    const char *name;
    std::function<void(HeadlessFrontEnd &)> input;
    WPARAM command;
  };
  auto clickOn = [](const char *text) {
    return [text](HeadlessFrontEnd &fe) {
      int row, col;
      ASSERT_TRUE(fe.Find(text, &row, &col)) << fe.Screen();
      fe.Click(row, col + 1);
    };
  };
  const Case cases[] = {
      {"click Cancel", clickOn("Cancel"), IDCANCEL},
      {"click Ok", clickOn("Ok "), IDOK},
      {"Enter", [](HeadlessFrontEnd &fe) { fe.Key(VK_RETURN); }, IDOK},
      {"Escape", [](HeadlessFrontEnd &fe) { fe.Key(VK_ESCAPE); }, IDCANCEL},
      {"Alt+C", [](HeadlessFrontEnd &fe) { fe.Key('C', false, false, true); }, IDCANCEL},
      {"About by mouse", clickOn("About"), IDM_ABOUT},
      {"About by Alt+A", [](HeadlessFrontEnd &fe) { fe.Key('A', false, false, true); }, IDM_ABOUT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (IsWindow(main_)) DestroyWindow(main_);
    main_ = pagelark::test::CreateMainWindow();
    HeadlessFrontEnd fe;
    fe.Then([&] { c.input(fe); });
    fe.Then([] { PostQuitMessage(0); });
    pagelark::test::RunLoop(main_);
    EXPECT_EQ(Commands(), std::vector<WPARAM>{c.command});
  }
}

}  // namespace
