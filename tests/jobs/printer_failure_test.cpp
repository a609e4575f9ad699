// The download's failures against the virtual printer on a serial line (a
// pty with XON/XOFF): what the user is told, what reaches the printer, and
// the window the user gets back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/ids.h"
#include "jobs_fixture.h"
#include "platform/platform.h"
#include "virtual_printer.h"

namespace {

using pagelark::test::VirtualPrinter;
using platform::HeadlessFrontEnd;

// The serial printer may hold the line for a second before the program
// gives up on it.
const char kShortTimeouts[] =
    "[windows]\r\nDeviceNotSelectedTimeout=1\r\nTransmissionRetryTimeout=1\r\n";

VirtualPrinter::Options SerialPrinter(unsigned rate = 0) {
  VirtualPrinter::Options options;
  options.link = VirtualPrinter::Link::Pty;
  options.rate = rate;
  return options;
}

// The failures before the first file: nothing reaches the printer, and the
// window is as the user left it (a minimised one stays minimised).
struct FailureCase {
  const char *name;
  int selected;
  const char *message;
  enum { None, SwitchedOff, OffLine, NoMemory } fault;
};

const FailureCase kFailureCases[] = {
    {"nothing selected", 0, "No Fonts Selected", FailureCase::None},
    {"printer switched off", 2, "Can't access printer", FailureCase::SwitchedOff},
    {"printer off line", 2, "Printer is not receiving characters", FailureCase::OffLine},
    {"no memory for the index array", 2, "Not enough memory", FailureCase::NoMemory},
};

TEST(PrinterFailureTest, FailuresBeforeTheFirstFileSendNothingAndGiveTheWindowBack) {
  for (const FailureCase &c : kFailureCases) {
    InChild([&c] {
      EnterFontDirectory(2);
      VirtualPrinter printer(SerialPrinter());
      // A printer switched off has taken its device with it; a stopped
      // printer's pty number could be handed to another test's printer.
      std::string profile = SerialProfile(
          c.fault == FailureCase::SwitchedOff ? MakeTempDir() + "/ttyUSB0" : printer.Address(),
          kShortTimeouts);
      int line = -1;
      if (c.fault == FailureCase::OffLine) {
        // The line is already set for XON/XOFF, as one used before is, so
        // that the printer's XOFF holds it from the start.
        line = open(printer.Address().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(line, 0);
        termios tio;
        ASSERT_EQ(tcgetattr(line, &tio), 0);
        tio.c_iflag |= IXON;
        ASSERT_EQ(tcsetattr(line, TCSANOW, &tio), 0);
        ASSERT_TRUE(printer.SetOnline(false));
      }
      // Wide enough for the box that names a target in a private directory.
      HeadlessFrontEnd fe(120, 30);
      ExpectFailedStart(fe, {c.name, c.message, c.selected, c.fault == FailureCase::NoMemory,
                             c.fault == FailureCase::OffLine});
      EXPECT_EQ(RunProgram(fe, profile), 0) << c.name;
      EXPECT_EQ(printer.Received(), "") << c.name;
      if (line >= 0) close(line);
    });
  }
}

// A font deleted after the listing: nothing of it goes out, but its
// end-of-job character does, it is counted off like the others, and the
// batch's closing box names it.
TEST(PrinterFailureTest, AFontDeletedAfterTheListingLeavesOnlyItsFrame) {
  InChild([] {
    EnterFontDirectory(3);
    VirtualPrinter printer;
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] {
      ASSERT_EQ(unlink(kFonts[1].fileName), 0);
      SelectFirst(3);
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      ASSERT_TRUE(printer.WaitForJobs(2));
      std::vector<pagelark::test::PrinterJob> jobs = printer.Jobs();
      ASSERT_EQ(jobs.size(), 2u);  // an empty run between two Ctrl-Ds is no job
      EXPECT_TRUE(jobs[0].bytes == ExpectedFontJob(kFonts[0].fileName));
      EXPECT_TRUE(jobs[1].bytes == ExpectedFontJob(kFonts[2].fileName));
      std::string received = printer.Received();
      EXPECT_EQ(std::count(received.begin(), received.end(), '\x04'), 4);
      EXPECT_NE(received.find("\x04\x04"), std::string::npos);
      EXPECT_TRUE(SelectedEntries().empty());
      EXPECT_EQ(ItemText(IDC_COUNT), "0");
      EXPECT_EQ(fe.beeps(), 1);
      // The batch ends by saying which file was not sent, and why.
      fe.Refresh();
      EXPECT_TRUE(fe.Find("1 of 3 files were not sent:")) << fe.Screen();
      EXPECT_TRUE(fe.Find(std::string(kFonts[1].fileName) + ": cannot be opened")) << fe.Screen();
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, ProfileWithTarget(printer.Address())), 0);
  });
}

// A printer that goes off line in the middle of a font: after its retry
// time a box asks; Cancel ends the job, the port is given back, the window
// is idle again and the unsent fonts stay selected; once the printer is
// back, OK sends them whole, and the printer's error about the cut-off font
// is shown after them.
TEST(PrinterFailureTest, APrinterThatStallsMidFileEndsTheJobAndOkResendsTheRest) {
  InChild([] {
    EnterFontDirectory(2);
    VirtualPrinter printer(SerialPrinter(100000));
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] {
      PostMessage(MainWindow(), WM_COMMAND, IDM_RUNMODE, 0);  // stay windowed
    });
    fe.Then([&] {
      SelectFirst(2);
      fe.Key(VK_RETURN);
    });
    fe.WhenBusy([&] {
      if (printer.Received().size() < 20000) return false;
      EXPECT_TRUE(printer.SetOnline(false));
      return true;
    });
    fe.Then([&] {
      fe.Refresh();
      EXPECT_TRUE(fe.Find("Printer is not receiving characters")) << fe.Screen();
      fe.Key(VK_ESCAPE);  // Cancel
    });
    fe.Then([&] {
      EXPECT_EQ(ViewLocks(), (LOCKVIEW{0, 0, 0, 0, true, true, true, true, IDOK}))
          << Describe(ViewLocks());
      EXPECT_EQ(ViewProgress().caption, "Pagelark");
      EXPECT_EQ(ViewProgress().status, "Run Windowed");
      EXPECT_EQ(SelectedEntries(),
                (std::vector<std::string>{kFonts[0].fontName, kFonts[1].fontName}));
      EXPECT_EQ(fe.beeps(), 0);
      ASSERT_TRUE(printer.SetOnline(true));
      fe.Key(VK_RETURN);  // the port was given back: it opens again
    });
    fe.Then([&] {
      // The printer's answer to the cut-off font comes during the next job,
      // whose test character ended it.
      EXPECT_EQ(Caption(TopBox()), "PostScript Printer on COM1:");
      fe.Refresh();
      EXPECT_TRUE(fe.Find("Error: ioerror")) << fe.Screen();
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      EXPECT_EQ(TopBox(), 0);
      // The cut-off font, ended by the next test character, is one job.
      ASSERT_TRUE(printer.WaitForJobs(3));
      std::vector<pagelark::test::PrinterJob> jobs = printer.Jobs();
      ASSERT_EQ(jobs.size(), 3u);
      // What reached the printer before the cancel is a prefix of the font:
      // the dropped queue leaves no hole.
      std::string whole = ExpectedFontJob(kFonts[0].fileName);
      EXPECT_LT(jobs[0].bytes.size(), whole.size());
      EXPECT_TRUE(whole.compare(0, jobs[0].bytes.size(), jobs[0].bytes) == 0);
      EXPECT_TRUE(jobs[1].bytes == ExpectedFontJob(kFonts[0].fileName));
      EXPECT_TRUE(jobs[2].bytes == ExpectedFontJob(kFonts[1].fileName));
      std::vector<std::string> resident = printer.ResidentFonts();
      for (int i = 0; i < 2; ++i) {
        EXPECT_NE(std::find(resident.begin(), resident.end(), kFonts[i].fontName), resident.end());
      }
      EXPECT_TRUE(SelectedEntries().empty());
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, SerialProfile(printer.Address(), kShortTimeouts)), 0);
  });
}

// A printer that holds XOFF past its retry time is waited for: the box
// names the port and its target, Retry keeps every byte queued, and once
// the printer sends XON the batch arrives whole and in order.
TEST(PrinterFailureTest, APrinterHoldingXoffPastItsTimeOutIsWaitedForOnRetry) {
  InChild([] {
    EnterFontDirectory(2);
    VirtualPrinter printer(SerialPrinter(100000));
    HeadlessFrontEnd fe(80, 30);
    bool retried = false;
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
      if (!retried) return false;
      EXPECT_TRUE(printer.SetOnline(true));  // XON
      return true;
    });
    fe.Then([&] {
      fe.Refresh();
      EXPECT_TRUE(fe.Find("Printer is not receiving characters")) << fe.Screen();
      EXPECT_TRUE(fe.Find("COM1: at " + printer.Address())) << fe.Screen();
      retried = true;
      fe.Key(VK_RETURN);  // Retry, the default
    });
    fe.Then([&] {
      ASSERT_TRUE(printer.WaitForJobs(2));
      std::vector<pagelark::test::PrinterJob> jobs = printer.Jobs();
      ASSERT_EQ(jobs.size(), 2u);
      for (int i = 0; i < 2; ++i) EXPECT_TRUE(jobs[i].bytes == ExpectedFontJob(kFonts[i].fileName));
      std::string received = printer.Received();
      EXPECT_EQ(std::count(received.begin(), received.end(), '\x04'), 3);
      EXPECT_TRUE(SelectedEntries().empty());
      EXPECT_EQ(fe.beeps(), 1);
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, SerialProfile(printer.Address(), kShortTimeouts)), 0);
  });
}

// A real font renamed to a name longer than the caption holds after
// "Downloading ": the caption is cut, the font goes out whole and is
// resident under its full name.
std::string RenameFont(const std::string &pfb, const std::string &from, const std::string &to) {
  size_t length = (unsigned char)pfb[2] | (unsigned char)pfb[3] << 8 | (unsigned char)pfb[4] << 16 |
                  (size_t)(unsigned char)pfb[5] << 24;
  std::string clear = pfb.substr(6, length);
  for (size_t at = 0; (at = clear.find(from, at)) != std::string::npos; at += to.size())
    clear.replace(at, from.size(), to);
  std::string renamed = pfb.substr(0, 2);
  for (int shift = 0; shift < 32; shift += 8) renamed += (char)((clear.size() >> shift) & 0xFF);
  return renamed + clear + pfb.substr(6 + length);
}

TEST(PrinterFailureTest, ALongFontNameIsCutInTheCaptionButTheFontArrivesWhole) {
  InChild([] {
    std::string dir = EnterFontDirectory(0);
    // The longest name the list shows: 39 characters.
    const std::string name = "NimbusSans-Regular-With-A-Long-Name-039";
    WriteFile(dir + "/LONG.PFB",
              RenameFont(ReadFile("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb"),
                         "NimbusSans-Regular", name));
    VirtualPrinter printer;
    HeadlessFrontEnd fe(80, 30);
    std::string caption;
    fe.Then([&] {
      SelectEntries({name});
      fe.Key(VK_RETURN);
    });
    fe.WhenBusy([&] {
      caption = Caption(MainWindow());
      return ItemText(IDC_STATUS) == "Downloading font 1 of 1";
    });
    fe.Then([&] {
      ASSERT_TRUE(printer.WaitForJobs(1));
      EXPECT_EQ(printer.Jobs()[0].end, "ok") << printer.Jobs()[0].backChannel;
      EXPECT_TRUE(printer.Jobs()[0].bytes == ExpectedFontJob(dir + "/LONG.PFB"));
      std::vector<std::string> resident = printer.ResidentFonts();
      EXPECT_NE(std::find(resident.begin(), resident.end(), name), resident.end());
      EXPECT_EQ(Caption(MainWindow()), "Pagelark");
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, ProfileWithTarget(printer.Address())), 0);
    EXPECT_EQ(caption, ("Downloading " + name).substr(0, 49));
  });
}

}  // namespace

namespace {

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
      {"lpd:nothing", "lpd:nothing: names no printer"},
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

}  // namespace

namespace {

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
