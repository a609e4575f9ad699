// The queues of the print servers that [Pagelark] PrintServers= names: they
// follow the profile's printers in the Printers menu, choosing one sends to
// it, --send --printer reaches them, and a server that cannot be reached
// leaves the rest listed and is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ids.h"
#include "base/state.h"
#include "support/comm/loopback.h"
#include "support/print_server/print_server.h"
#include "support/printer/virtual_printer.h"
#include "support/program/command_run.h"
#include "support/program/jobs_fixture.h"

using namespace pagelark::test;

namespace {

using platform::HeadlessFrontEnd;

// The Printers popup top to bottom, "-" for a separator.
std::vector<std::string> PrinterItems() {
  HMENU popup = GetSubMenu(GetMenu(MainWindow()), MENUPOS_PRINTERS);
  std::vector<std::string> items;
  for (int i = 0; i < GetMenuItemCount(popup); ++i) {
    char text[TEXTA_SIZE] = "";
    GetMenuString(popup, i, text, sizeof text, MF_BYPOSITION);
    items.push_back(text[0] ? text : "-");
  }
  return items;
}

// The command of the popup's item of the text, 0 when none.
UINT PrinterCommand(const std::string &wanted) {
  HMENU popup = GetSubMenu(GetMenu(MainWindow()), MENUPOS_PRINTERS);
  for (int i = 0; i < GetMenuItemCount(popup); ++i) {
    char text[TEXTA_SIZE] = "";
    GetMenuString(popup, i, text, sizeof text, MF_BYPOSITION);
    if (wanted == text) return GetMenuItemID(popup, i);
  }
  return 0;
}

// A server with two raw queues on the virtual printer, a profile printer on
// a file, and a second server that nothing answers for.
class ServerQueuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Running()) GTEST_SKIP() << server_.Failure();
    // Its URL holds a password, which nothing shows.
    std::string port = std::to_string(FreeLoopbackPort());
    down_ = "ipp://alice:s3cret@127.0.0.1:" + port;
    shownDown_ = "ipp://alice@127.0.0.1:" + port;
  }

  // The virtual printer behind both queues, made by the process that waits
  // for its jobs, and a local there so that it ends with its run.
  static VirtualPrinter::Options PrinterOptions() {
    VirtualPrinter::Options options;
    options.pages = VirtualPrinter::Pages::None;
    return options;
  }
  // Besides, a queue whose name is too long for a port's, and one that has
  // the name of the profile's port: neither is listed.
  void AddQueues(const VirtualPrinter &printer) {
    for (const char *queue : {"ps", "annex", "a_queue_name_of_32_characters_xx", "LPT1"})
      ASSERT_TRUE(server_.AddRawQueue(queue, printer.Address())) << server_.Log();
  }

  std::string Profile(const std::string &servers) const {
    return ProfileWithTarget("file:" + dir_.Path() + "/lpt1.out",
                             "[Pagelark]\r\nPrintServers=" + servers + "\r\n");
  }

  PrintServer server_;  // the parent stops it: a run's child ends without destructors
  std::string down_;
  std::string shownDown_;
  TempDir dir_;
};

// The menu holds the profile's printer, then each queue of the server that
// answered, named as it names them, then the Printer Fonts item; the status
// line names the server that did not answer. The queue chosen takes the
// download.
TEST_F(ServerQueuesTest, QueuesFollowThePrintersAndOneChosenTakesTheFonts) {
  std::string up = "ipp://" + server_.Address();
  std::string profile = Profile(down_ + ", " + up + "/");
  InChild([&] {
    VirtualPrinter printer(PrinterOptions());
    AddQueues(printer);
    EnterFontDirectory(1);
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] {
      EXPECT_EQ(PrinterItems(),
                (std::vector<std::string>{"PostScript Printer on LPT1:", "-", "annex", "ps", "-",
                                          "Printer &Fonts..."}));
      EXPECT_EQ(
          ItemText(IDC_STATUS).rfind("The print server " + shownDown_ + " cannot be reached", 0),
          0u)
          << ItemText(IDC_STATUS);
      UINT ps = PrinterCommand("ps");
      ASSERT_NE(ps, 0u);
      PostMessage(MainWindow(), WM_COMMAND, ps, 0);
    });
    fe.Then([&] {
      EXPECT_EQ(ItemText(IDC_PRINTER), "ps");
      SelectFirst(1);
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      ASSERT_TRUE(printer.WaitForJobs(1));
      EXPECT_TRUE(printer.Jobs()[0].bytes == ExpectedFontJob(kFonts[0].fileName));
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, profile), 0);
  });
  ASSERT_EQ(server_.Jobs("ps").size(), 1u);
  EXPECT_EQ(server_.Jobs("ps")[0].state, "completed");
  EXPECT_TRUE(server_.Jobs("annex").empty());
}

// A server alone that cannot be reached leaves the profile's printers as
// they are, and says so.
TEST_F(ServerQueuesTest, AServerDownLeavesTheProfilesPrinters) {
  std::string profile = Profile(down_);
  InChild([&] {
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] {
      EXPECT_EQ(PrinterItems(), (std::vector<std::string>{"PostScript Printer on LPT1:", "-",
                                                          "Printer &Fonts..."}));
      EXPECT_EQ(ItemText(IDC_PRINTER), "PostScript Printer on LPT1:");
      EXPECT_NE(ItemText(IDC_STATUS).find(shownDown_), std::string::npos) << ItemText(IDC_STATUS);
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, profile), 0);
  });
}

// --send --printer QUEUE finds the queue on the server that lists it, the
// server that cannot be reached told on stderr; a name that no server lists
// is no printer.
TEST_F(ServerQueuesTest, SendReachesAQueueByItsName) {
  VirtualPrinter printer(PrinterOptions());
  AddQueues(printer);
  dir_.Write("job.ps", "%!PS\n(through the queue) = flush\n");
  std::string profile = Profile(down_ + "," + "ipp://" + server_.Address());
  CommandRun run = RunCommand(dir_, profile, {"--send", "--printer", "PS", "job.ps"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.errors.find("pagelark: the print server " + shownDown_ + " cannot be reached"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(run.errors.find("s3cret"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("job.ps: queued as ps-"), std::string::npos) << run.errors;
  ASSERT_TRUE(printer.WaitForJobs(1));
  EXPECT_NE(printer.Received().find("(through the queue)"), std::string::npos);

  run = RunCommand(dir_, profile, {"--send", "--printer", "nowhere", "job.ps"});
  EXPECT_EQ(run.exitCode, 2) << run.errors;
  EXPECT_NE(run.errors.find("no such printer in the profile: nowhere"), std::string::npos)
      << run.errors;
  EXPECT_EQ(server_.Jobs("ps").size(), 1u);
}

}  // namespace
