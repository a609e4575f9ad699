// A print server's queue that wants a password, for a download from the
// window: the password box names the user and the server, shows what is
// typed only as '*', asks again after a refused password, and a cancelled
// box leaves the job unsent with the server's reason.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "base/ids.h"
#include "platform/headless.h"
#include "support/print_server/print_server.h"
#include "support/printer/virtual_printer.h"
#include "support/program/jobs_fixture.h"

using namespace pagelark::test;

namespace {

using platform::HeadlessFrontEnd;

// Downloads the first font from the window to the queue, answering the
// password box with each of answers in turn (an empty one cancels it).
void DownloadAnswering(PrintServer &server, const std::vector<std::string> &answers,
                       const std::function<void(HeadlessFrontEnd &)> &after) {
  // No credentials file: the window has only its box to ask.
  setenv("XDG_CONFIG_HOME", MakeTempDir().c_str(), 1);
  EnterFontDirectory(1);
  HeadlessFrontEnd fe(100, 30);
  fe.Then([&] {
    SelectFirst(1);
    fe.Key(VK_RETURN);
  });
  for (const std::string &answer : answers) {
    fe.Then([&fe, &server, answer] {
      HWND box = TopBox();
      ASSERT_NE(box, 0);
      ASSERT_NE(GetDlgItem(box, IDC_PASSWORDEDIT), 0) << fe.Screen();
      fe.Refresh();
      EXPECT_TRUE(fe.Find("Print Server Password")) << fe.Screen();
      EXPECT_TRUE(fe.Find("The print server " + server.Address())) << fe.Screen();
      EXPECT_TRUE(fe.Find("password of alice:")) << fe.Screen();
      int row, col;
      EXPECT_TRUE(fe.Cursor(&row, &col)) << "the cursor stands in the edit";
      if (answer.empty())
        fe.Key(VK_ESCAPE);
      else
        fe.Type(answer);
    });
    if (answer.empty()) continue;
    fe.Then([&fe, answer] {
      fe.Refresh();
      std::string screen = fe.Screen();
      EXPECT_EQ(screen.find(answer), std::string::npos) << screen;
      EXPECT_NE(screen.find("[" + std::string(answer.size(), '*') + " "), std::string::npos)
          << screen;
      fe.Key(VK_RETURN);
    });
  }
  fe.Then([&] { after(fe); });
  EXPECT_EQ(
      RunProgram(fe, ProfileWithTarget("ipp://alice@" + server.Address() + "/printers/private")),
      0);
}

TEST(PasswordBoxTest, TheWindowAsksForTheQueuesPasswordInABox) {
  PrintServer server("alice", "s3cret");
  if (!server.Running()) GTEST_SKIP() << server.Failure();
  VirtualPrinter::Options options;
  options.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(options);
  ASSERT_TRUE(server.AddRawQueue("private", printer.Address())) << server.Log();
  ASSERT_TRUE(server.RequireAuthentication("private"));

  // Cancelled: nothing is sent, and the box that follows tells why.
  InChild([&server] {
    DownloadAnswering(server, {""}, [](HeadlessFrontEnd &fe) {
      fe.Refresh();
      EXPECT_TRUE(fe.Find("Can't access printer")) << fe.Screen();
      EXPECT_TRUE(fe.Find("and none was given")) << fe.Screen();
      fe.Key(VK_RETURN);
      PostQuitMessage(0);
    });
  });
  EXPECT_TRUE(server.Jobs("private").empty());

  // A refused password asks again; the right one sends the job as alice.
  InChild([&server] {
    DownloadAnswering(server, {"wr0ng", "s3cret"}, [](HeadlessFrontEnd &fe) {
      fe.Refresh();
      EXPECT_EQ(TopBox(), 0) << fe.Screen();
      PostQuitMessage(0);
    });
  });
  // The printer is the parent's: its reader runs here.
  EXPECT_TRUE(printer.WaitForJobs(1));
  std::vector<PrintServer::Job> jobs = server.Jobs("private");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].user, "alice");
  std::string log = server.Log();
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

}  // namespace
