// The download's failures against the virtual printer on a serial line (a
// pty with XON/XOFF): what the user is told, what reaches the printer, and
// the window the user gets back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "app/ids.h"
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
      HeadlessFrontEnd fe(80, 30);
      ExpectFailedStart(fe, {c.name, c.message, c.selected, c.fault == FailureCase::NoMemory,
                             c.fault == FailureCase::OffLine});
      EXPECT_EQ(RunProgram(fe, profile), 0) << c.name;
      EXPECT_EQ(printer.Received(), "") << c.name;
      if (line >= 0) close(line);
    });
  }
}

// A font deleted after the listing: nothing of it goes out, but its
// end-of-job character does, and it is counted off like the others.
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
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, ProfileWithTarget(printer.Address())), 0);
  });
}

// A printer that goes off line in the middle of a font: after its retry
// time the job ends with the message, the port is given back, the window is
// idle again and the unsent fonts stay selected; once the printer is back,
// OK sends them whole.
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
      fe.Key(VK_RETURN);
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
      // The cut-off font, ended by the next test character, is one job.
      ASSERT_TRUE(printer.WaitForJobs(3));
      std::vector<pagelark::test::PrinterJob> jobs = printer.Jobs();
      ASSERT_EQ(jobs.size(), 3u);
      EXPECT_LT(jobs[0].bytes.size(), ExpectedFontJob(kFonts[0].fileName).size());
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

// A real font renamed to a name longer than the caption holds after
// "Downloading ": the caption is cut, the font goes out whole and is
// resident under its full name.
TEST(PrinterFailureTest, ALongFontNameIsCutInTheCaptionButTheFontArrivesWhole) {
  InChild([] {
    std::string dir = EnterFontDirectory(0);
    // The longest name the list shows: 39 characters.
    const std::string name = "NimbusSans-Regular-With-A-Long-Name-039";
    WriteFile(dir + "/LONG.PFB", pagelark::test::RenamedFont(
                                     ReadFile("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb"),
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
