// The running program's font list on screen: names taken from files never
// reach the screen as control characters.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "app/program.h"
#include "base/ids.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "support/program/scenario.h"

using namespace pagelark::test;

namespace {

TEST(RunningProgramListingTest, ControlCharactersInNamesDoNotReachTheScreen) {
  InChild([] {
    std::string dir = MakeTempDir();
    const std::string header("\x80\x01\x40\x00\x00\x00", 6);
    WriteFile(dir + "/evil.pfb", header + "%!PS-AdobeFont-1.0: Evil\x1b[2J\x1b]0;x\x07Name 1.0\n");
    CopyFont("NimbusSans-Regular.pfb", dir, "\x1b[31mred\x07.pfb");
    WriteFile(dir + "/\x1b[1mbold.ps", "%!PS\n");
    ASSERT_EQ(chdir(dir.c_str()), 0);

    platform::HeadlessFrontEnd fe(80, 30);
    auto noControls = [&](const char *what) {
      std::string screen = fe.Screen();
      bool clean = std::all_of(screen.begin(), screen.end(), [](char c) {
        return c == '\n' || ((unsigned char)c >= 0x20 && c != 0x7F);
      });
      EXPECT_TRUE(clean) << what << ":\n" << screen;
    };
    fe.Then([&] {
      fe.Refresh();
      EXPECT_TRUE(fe.Find("Evil")) << fe.Screen();
      EXPECT_TRUE(fe.Find("NimbusSans-Regular")) << fe.Screen();
      noControls("font names");
      SendMessage(MainWindow(), WM_COMMAND, IDM_MACRO, 0);
    });
    fe.Then([&] {
      fe.Refresh();
      noControls("macro file names");
      fe.Key(VK_ESCAPE);
    });
    EXPECT_EQ(RunProgram(fe, "[devices]\r\nPostScript Printer=PSCRIPT,LPT1:\r\n"), 0);
  });
}

}  // namespace
