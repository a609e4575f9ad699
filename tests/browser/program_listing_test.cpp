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

// With the font list focused, the status line names the entry's file and
// the kind of font it holds.
TEST(RunningProgramListingTest, StatusLineShowsTheFocusedEntrysFileAndKind) {
  InChild([] {
    std::string dir = MakeTempDir();
    CopyFont("NimbusSans-Regular.pfb", dir, "nimbus.pfb");
    WriteFile(dir + "/dejavu.ttf", ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    WriteFile(dir + "/c059.otf", ReadFile("/usr/share/fonts/opentype/urw-base35/C059-Roman.otf"));
    WriteFile(dir + "/broken.ttf", "no font");
    ASSERT_EQ(chdir(dir.c_str()), 0);

    // Wide enough for the whole status line.
    platform::HeadlessFrontEnd fe(160, 30);
    // In the order of the entries: BROKEN.TTF, C059-Roman, DejaVuSans,
    // NimbusSans-Regular.
    const char *const notes[] = {
        "BROKEN.TTF  BROKEN.TTF (unreadable)", "C059-Roman  C059.OTF OpenType CFF",
        "DejaVuSans  DEJAVU.TTF TrueType", "NimbusSans-Regular  NIMBUS.PFB Type 1 PFB"};
    fe.Then([&] {
      HWND list = GetDlgItem(MainWindow(), IDC_FONTLIST);
      SetFocus(list);
      for (int i = 0; i < 4; i++) {
        SendMessage(list, LB_SETCARETINDEX, i, 0);
        fe.Refresh();
        EXPECT_NE(fe.Row(29).find(notes[i]), std::string::npos) << fe.Row(29);
      }
      fe.Key(VK_ESCAPE);
    });
    EXPECT_EQ(RunProgram(fe, "[devices]\r\nPostScript Printer=PSCRIPT,LPT1:\r\n"), 0);
  });
}

}  // namespace
