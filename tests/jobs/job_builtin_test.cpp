// The built-in printer jobs on the real program with a scripted port: the
// bytes, the full lock, the texts, and the About box holding a transfer.
#include <gtest/gtest.h>
#include <signal.h>

#include "base/ids.h"
#include "base/state.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "support/program/jobs_fixture.h"

using namespace pagelark::test;

namespace {

using platform::HeadlessFrontEnd;

std::string Profile(const std::string &password, const std::string &port = "LPT1:") {
  std::string profile = "[devices]\r\nPostScript Printer=PSCRIPT," + port + "\r\n";
  if (!password.empty()) profile += "[Pagelark]\r\nPassword=" + password + "\r\n";
  return profile;
}

struct JobCase {
  UINT command;
  const char *caption;
  const char *status;
  size_t lengthWithDefaultPassword;  // characters on the wire, framing included
};

const JobCase kJobCases[] = {
    {IDM_PSHEADER, "Downloading PS Header", "Downloading Windows PS Header", 8077},
    {IDM_INITPRINTER, "Initializing Printer", "Initializing Printer", 65},
    {IDM_FONTLIST, "Printing Font List", "Printing Printer Font List", 0},
};

TEST(PrinterJobTest, EachJobSendsItsTextFramedUnderTheFullLock) {
  for (const JobCase &c : kJobCases) {
    for (std::string password : {"", "(longer pw)"}) {
      InChild([&c, password] {
        EnterFontDirectory(0);
        auto script = InstallScript();
        HeadlessFrontEnd fe(80, 30);
        PROGRESS during;
        LOCKVIEW locks{};
        fe.Then([&] { PostMessage(MainWindow(), WM_COMMAND, c.command, 0); });
        fe.WhenBusy([&] {
          during = ViewProgress();
          locks = ViewLocks();
          return true;
        });
        fe.Then([&] {
          EXPECT_EQ(ViewProgress(), (PROGRESS{"Pagelark", "Run Minimized", "0"}));
          EXPECT_EQ(ViewLocks(), (LOCKVIEW{0, 0, 0, 0, true, true, true, true, IDOK}));
          EXPECT_FALSE(IsIconic(MainWindow()));
          EXPECT_EQ(fe.beeps(), 0);
          PostQuitMessage(0);
        });
        EXPECT_EQ(RunProgram(fe, Profile(password)), 0);
        EXPECT_EQ(during.caption, c.caption);
        EXPECT_EQ(during.status, c.status);
        EXPECT_EQ(locks,
                  (LOCKVIEW{MF_GRAYED, MF_GRAYED, 0, MF_GRAYED, false, false, false, false, IDOK}))
            << Describe(locks);
        std::string sent = script->Written();
        bool framed = false;
        std::vector<std::string> jobs = SplitJobs(sent, &framed);
        EXPECT_TRUE(framed);
        ASSERT_EQ(jobs.size(), 1u);
        if (c.lengthWithDefaultPassword) {
          size_t extra = password.empty() ? 0 : password.size() - 1;
          EXPECT_EQ(sent.size(), c.lengthWithDefaultPassword + extra);
          std::string token = password.empty() ? "0" : password;
          bool carried = jobs[0].find("\r\n" + token + "\r\n") != std::string::npos ||
                         jobs[0].find(" " + token + " exitserver") != std::string::npos;
          EXPECT_TRUE(carried);
        }
        EXPECT_EQ(script->calls.back().kind, CommCallKind::Close);
        EXPECT_EQ(script->Count(CommCallKind::SetState), 0);  // a parallel port
      });
    }
  }
}

TEST(PrinterJobTest, ASerialPortNamedInLowerCaseGetsTheSerialSettings) {
  InChild([] {
    EnterFontDirectory(0);
    auto script = std::make_shared<CommScript>();
    pagelark::test::InstallScriptedPort("COM2:", script);
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] { PostMessage(MainWindow(), WM_COMMAND, IDM_INITPRINTER, 0); });
    fe.Then([&] { PostQuitMessage(0); });
    EXPECT_EQ(RunProgram(fe, Profile("", "com2:")), 0);
    EXPECT_EQ(script->Count(CommCallKind::SetState), 1);
    EXPECT_EQ(script->Written().size(), 65u);
  });
}

// Queues the PS header job on fe: its failure box must show message, and
// once it is closed the status line and the window must be as before the
// job; then the program is ended.
void ExpectFailedHeaderJob(HeadlessFrontEnd &fe, const std::string &message,
                           UINT closingKey = VK_RETURN) {
  fe.Then([] { PostMessage(MainWindow(), WM_COMMAND, IDM_PSHEADER, 0); });
  fe.Then([&fe, message, closingKey] {
    fe.Refresh();
    EXPECT_TRUE(fe.Find(message)) << fe.Screen();
    fe.Key(closingKey);
  });
  fe.Then([] {
    EXPECT_EQ(ViewProgress(), (PROGRESS{"Pagelark", "Run Minimized", "0"}));
    EXPECT_EQ(ViewLocks(), (LOCKVIEW{0, 0, 0, 0, true, true, true, true, IDOK}));
    PostQuitMessage(0);
  });
}

TEST(PrinterJobTest, FailuresLeaveTheStatusLineAsItWas) {
  for (bool cannotOpen : {true, false}) {
    InChild([cannotOpen] {
      EnterFontDirectory(0);
      auto script = InstallScript();
      if (cannotOpen)
        script->openError = IE_OPEN;
      else
        script->writeResults.push_back(0);
      HeadlessFrontEnd fe(80, 30);
      ExpectFailedHeaderJob(
          fe, cannotOpen ? "Can't access printer" : "Printer is not receiving characters");
      EXPECT_EQ(RunProgram(fe, Profile("")), 0);
      EXPECT_EQ(script->Written(), cannotOpen ? "" : "\x04");
    });
  }
}

// A printer whose queue stays full keeps the writer pumping; the About box
// opened then holds the transfer until it is closed, and no byte is lost.
TEST(PrinterJobTest, TheAboutBoxOpenedDuringATransferHoldsItUntilClosed) {
  InChild([] {
    EnterFontDirectory(0);
    auto script = InstallScript();
    bool full = true;
    script->status = [&full](const CommScript &) {
      return pagelark::test::CommStatus{0, (UINT)(full ? 400 : 0)};
    };
    HeadlessFrontEnd fe(80, 30);
    size_t writesWhenOpened = 0;
    fe.Then([&] { PostMessage(MainWindow(), WM_COMMAND, IDM_PSHEADER, 0); });
    fe.WhenBusy([&] {
      fe.Key('A', false, false, true);
      return true;
    });
    fe.Then([&] {  // in the About box, inside the writer's wait
      EXPECT_EQ(Caption(TopBox()), "About Pagelark");
      writesWhenOpened = script->Count(CommCallKind::Write);
      full = false;
      platform::WaitForEvents(50);
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      EXPECT_GT(script->Count(CommCallKind::Write), (int)writesWhenOpened);
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, Profile("")), 0);
    EXPECT_EQ(writesWhenOpened, 1u);  // the test character only
    EXPECT_EQ(script->Written().size(), 8077u);
  });
}

// A printer that stands still: the box offers Retry and Cancel; Cancel (the
// Escape key) ends the job with what is still queued dropped.
TEST(PrinterJobTest, AStallCancelledInTheRetryBoxEndsTheJob) {
  InChild([] {
    EnterFontDirectory(0);
    auto script = InstallScript();
    // The printer takes the test character and half the header, then
    // stands still.
    script->writeResults = {1, 4000};
    StallAfterStatusReads(script.get(), 1);
    HeadlessFrontEnd fe(80, 30);
    ExpectFailedHeaderJob(fe, "Printer is not receiving characters", VK_ESCAPE);
    EXPECT_EQ(RunProgram(fe, Profile("")), 0);
    EXPECT_EQ(script->calls.back().kind, CommCallKind::Close);
    EXPECT_EQ(script->calls[script->calls.size() - 2].kind, CommCallKind::Flush);
    EXPECT_EQ(script->Taken().size(), 4001u);
  });
}

// A signal during a built-in job (Close is grayed) lets the job run to its
// end; then the program ends.
TEST(PrinterJobTest, ASignalDuringAJobEndsTheProgramOnceTheJobIsDone) {
  InChild([] {
    EnterFontDirectory(0);
    auto script = InstallScript();
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] { PostMessage(MainWindow(), WM_COMMAND, IDM_PSHEADER, 0); });
    fe.WhenBusy([&] {
      raise(SIGTERM);
      platform::WaitForEvents(100);
      return true;
    });
    EXPECT_EQ(RunProgram(fe, Profile("")), 0);
    EXPECT_EQ(script->Written().size(), 8077u);
    EXPECT_EQ(script->calls.back().kind, CommCallKind::Close);
    EXPECT_EQ(MainWindow(), 0);
  });
}

}  // namespace
