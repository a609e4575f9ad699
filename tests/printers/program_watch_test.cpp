// The running program follows an edit of its profile file: the Printers
// menu, the printer line and the port name change while it runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "app/program.h"
#include "base/ids.h"
#include "base/state.h"
#include "platform/headless.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "support/program/scenario.h"

using namespace pagelark::test;

namespace {

using platform::HeadlessFrontEnd;

// The printers' items: a separator and "Printer Fonts..." follow them.
int PrinterItemCount() {
  return GetMenuItemCount(GetSubMenu(GetMenu(MainWindow()), MENUPOS_PRINTERS)) - 2;
}

TEST(RunningProgramTest, SavingTheProfileFileRebuildsThePrintersMenu) {
  InChild([] {
    std::string dir = MakeTempDir();
    std::string profile = dir + "/win.ini";
    WriteFile(profile, "[devices]\r\nPostScript Printer=PSCRIPT,LPT1:\r\n");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::string error;
    ASSERT_TRUE(platform::UseProfile({profile, "", "", ""}, &error)) << error;
    platform::SetMemoryChecking(true);

    HeadlessFrontEnd fe(80, 30);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::function<void()> awaitRebuild = [&] {
      if (PrinterItemCount() != 2 && std::chrono::steady_clock::now() < deadline) {
        platform::WaitForEvents(100);
        fe.Then(awaitRebuild);
        return;
      }
      EXPECT_EQ(PrinterItemCount(), 2);
      EXPECT_EQ(ItemText(IDC_PRINTER), "PostScript Laser on COM2:");
      EXPECT_STREQ(portName, "COM2:");
      fe.Key(VK_ESCAPE);
    };
    fe.Then([&] {
      ASSERT_EQ(PrinterItemCount(), 1);
      EXPECT_EQ(ItemText(IDC_PRINTER), "PostScript Printer on LPT1:");
      // Saved as editors do: a new file renamed over the old one.
      WriteFile(profile + ".new",
                "[devices]\r\nOther=DRV,LPT2:\r\nPostScript Laser=PSCRIPT,COM2:\r\n");
      ASSERT_EQ(rename((profile + ".new").c_str(), profile.c_str()), 0);
    });
    fe.Then(awaitRebuild);
    EXPECT_EQ(RunPagelark(&fe), 0);
  });
}

// `pagelark --command 99` names no printer item: the printer line, the
// check mark and the port stay as they were.
TEST(RunningProgramTest, ACommandForNoPrinterItemChangesNothing) {
  InChild([] {
    ASSERT_EQ(chdir(MakeTempDir().c_str()), 0);
    HeadlessFrontEnd fe(80, 30);
    pid_t pid = -1;
    fe.Then([&] {
      ASSERT_EQ(ItemText(IDC_PRINTER), "PostScript Printer on LPT1:");
      pid = SpawnPagelark({"--command", "99"});
    });
    fe.Then([&] { EXPECT_EQ(ServeUntilExit(pid), 0); });
    fe.Then([&] {
      EXPECT_EQ(ItemText(IDC_PRINTER), "PostScript Printer on LPT1:");
      EXPECT_EQ(AppState.printerCmd, IDM_PRINTER_FIRST);
      EXPECT_EQ(std::string(portName), "LPT1:");
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, "[devices]\r\nPostScript Printer=PSCRIPT,LPT1:\r\n"), 0);
  });
}

}  // namespace
