// The download's failures that only a real printer or device shows: a
// serial printer holding XOFF past its time-out, the reasons a target
// cannot be opened, and a device that fails every write. The failures every
// link shares are download scenarios (download_scenarios.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "base/ids.h"
#include "base/state.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "support/printer/virtual_printer.h"
#include "support/program/jobs_fixture.h"

using namespace pagelark::test;

namespace {

using platform::HeadlessFrontEnd;

VirtualPrinter::Options SerialPrinter(unsigned rate = 0) {
  VirtualPrinter::Options options;
  options.link = VirtualPrinter::Link::Pty;
  options.rate = rate;
  return options;
}

// A printer that holds XOFF past its retry time is waited for: the box
// names the port and its target, the status line the stall (with no rate
// or time left), and Retry keeps every byte queued. A printer that sends
// XON while the box is open needs no answer: the driver goes on offering
// the queued bytes and the box closes by itself once the printer takes
// them. Either way the batch arrives whole and in order.
TEST(PrinterFailureTest, APrinterHoldingXoffPastItsTimeOutIsWaitedFor) {
  for (bool retried : {true, false}) {
    SCOPED_TRACE(retried ? "Retry" : "the printer comes back");
    InChild([retried] {
      EnterFontDirectory(2);
      VirtualPrinter printer(SerialPrinter(100000));
      HeadlessFrontEnd fe(80, 30);
      bool answered = false;
      fe.Then([&] {
        SelectFirst(2);
        fe.Key(VK_RETURN);
      });
      fe.WhenBusy([&] {
        if (printer.Received().size() < 20000) return false;
        EXPECT_TRUE(printer.SetOnline(false));
        return true;
      });
      fe.WhenBusy([&] {
        if (!answered) return false;
        EXPECT_TRUE(printer.SetOnline(true));  // XON once Retry was pressed
        return true;
      });
      fe.Then([&] {
        fe.Refresh();
        EXPECT_TRUE(fe.Find("Printer is not receiving characters")) << fe.Screen();
        EXPECT_TRUE(fe.Find("COM1: at " + printer.Address())) << fe.Screen();
        EXPECT_TRUE(fe.Find("; The printer is not taking data")) << fe.Screen();
        EXPECT_FALSE(fe.Find(" s left")) << fe.Screen();
        if (retried) {
          answered = true;
          fe.Key(VK_RETURN);  // Retry, the default
        } else {
          EXPECT_TRUE(printer.SetOnline(true));  // XON, and no key
        }
      });
      // Looked at again, sleeping between, until the box and the job are
      // gone: a printer slow to take its XON may stall once more, and its
      // box then closes by itself.
      std::function<void()> done = [&] {
        if (TopBox() != 0 || AppState.jobRunning) {
          platform::WaitForEvents(50);
          fe.Then(done);
          return;
        }
        ASSERT_TRUE(WaitForJobsBesideQuestions(printer, 2));
        std::vector<pagelark::test::PrinterJob> jobs = JobsBesideQuestions(printer);
        ASSERT_EQ(jobs.size(), 2u);
        for (int i = 0; i < 2; ++i)
          EXPECT_TRUE(jobs[i].bytes == ExpectedFontJob(kFonts[i].fileName));
        std::string received = ReceivedBesideQuestions(printer);
        EXPECT_EQ(std::count(received.begin(), received.end(), '\x04'), 3);
        EXPECT_TRUE(SelectedEntries().empty());
        EXPECT_EQ(fe.beeps(), 1);
        PostQuitMessage(0);
      };
      fe.Then(done);
      EXPECT_EQ(RunProgram(fe, SerialProfile(printer.Address(), kShortTimeouts)), 0);
    });
  }
}

// "Can't access printer" names, on its second line, the port's target and
// the system's reason, for each kind of target.
TEST(PrinterFailureTest, CantAccessPrinterNamesTheTargetAndTheReason) {
  struct Case {
    std::string target, reason;
  };
  std::string missing = MakeTempDir() + "/gone/ttyUSB0";
  const Case cases[] = {
      {"socket://127.0.0.1:1", "socket://127.0.0.1:1: Connection refused"},
      {missing, missing + ": No such file or directory"},
      {"file:" + missing, "file:" + missing + ": No such file or directory"},
      {"lpd:nothing",
       "lpd:nothing: the scheme lpd: is not known (a device path, socket://, file:, ipp://, "
       "ipps:// or cups:)"},
      {"nothing", "nothing: names no printer"},
  };
  for (const Case &c : cases) {
    InChild([&c] {
      EnterFontDirectory(1);
      HeadlessFrontEnd fe(120, 30);
      fe.Then([&] {
        SelectFirst(1);
        fe.Key(VK_RETURN);
      });
      fe.Then([&] {
        fe.Refresh();
        EXPECT_TRUE(fe.Find("Can't access printer")) << fe.Screen();
        // The box wraps a long line at a blank: read its text whole.
        platform::DesktopView view = platform::SnapshotDesktop();
        ASSERT_TRUE(view.windows.back().messageBox) << fe.Screen();
        std::string text = view.windows.back().controls[1].text;
        std::replace(text.begin(), text.end(), '\n', ' ');
        EXPECT_NE(text.find(c.reason), std::string::npos) << fe.Screen();
        fe.Key(VK_RETURN);
      });
      fe.Then([&] {
        EXPECT_EQ(ViewLocks(), (LOCKVIEW{0, 0, 0, 0, true, true, true, true, IDOK}));
        PostQuitMessage(0);
      });
      EXPECT_EQ(RunProgram(fe, ProfileWithTarget(c.target)), 0) << c.target;
    });
  }
}

// CPU time this process has used, user and system, in seconds.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A device that fails every write (a node of its own for /dev/full's
// device, so that no other test holds its lock): the printer stands still
// and the box asks; while it is open the program sleeps. Cancel ends the
// job with the port closed, so that the next OK opens it and asks again.
TEST(PrinterFailureTest, ADeviceThatFailsEveryWriteCostsNoTimeWhileTheBoxIsOpen) {
  std::string full = MakeTempDir() + "/full";
  if (mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
    GTEST_SKIP() << "cannot make a device node: " << strerror(errno);
  int probe = open(full.c_str(), O_WRONLY);
  if (probe < 0) GTEST_SKIP() << "cannot open a device node here: " << strerror(errno);
  close(probe);
  InChild([full] {
    EnterFontDirectory(1);
    HeadlessFrontEnd fe(120, 30);  // the box names a target in a private directory
    double used = -1;
    fe.Then([&] {
      PostMessage(MainWindow(), WM_COMMAND, IDM_RUNMODE, 0);  // stay windowed
    });
    for (int attempt = 0; attempt < 2; ++attempt) {
      fe.Then([&] {
        SelectFirst(1);
        fe.Key(VK_RETURN);
      });
      fe.Then([&, attempt] {
        fe.Refresh();
        EXPECT_TRUE(fe.Find("Printer is not receiving characters")) << fe.Screen();
        if (attempt == 0) {
          double before = CpuSeconds();
          platform::WaitForEvents(1000);
          used = CpuSeconds() - before;
        }
        fe.Key(VK_ESCAPE);
      });
    }
    fe.Then([] { PostQuitMessage(0); });
    EXPECT_EQ(RunProgram(fe, ProfileWithTarget(full, kShortTimeouts)), 0);
    EXPECT_GE(used, 0);
    EXPECT_LT(used, 0.2);
  });
}

}  // namespace
