// Every byte of a session's jobs reaches a slow or busy printer in order,
// with one end-of-job character after every file and text: on a pty printer
// that holds XOFF at the start of each file and text, and on a socket
// printer at 10 KB/s that answers every job with status text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "base/ids.h"
#include "base/state.h"
#include "platform/platform.h"
#include "support/printer/virtual_printer.h"
#include "support/program/jobs_fixture.h"

using namespace pagelark::test;

namespace {

using platform::HeadlessFrontEnd;
using Clock = std::chrono::steady_clock;

// A macro file of exactly size bytes that prints a status line back.
std::string MacroFile(size_t size) {
  std::string file = "%!PS\n(status: macro file of " + std::to_string(size) + ") = flush\n%";
  file += std::string(size - file.size() - 1, 'x');
  return file + "\n";
}

// A real font whose trailer is exactly 512 bytes: its last run fills the
// output queue when the printer holds.
std::string FontWithTrailerOf512(const std::string &pfb) {
  std::string out;
  size_t at = 0;
  bool binarySeen = false;
  while (at + 6 <= pfb.size() && (unsigned char)pfb[at] == 0x80 && pfb[at + 1] != 3) {
    size_t length = (unsigned char)pfb[at + 2] | (unsigned char)pfb[at + 3] << 8 |
                    (unsigned char)pfb[at + 4] << 16 | (size_t)(unsigned char)pfb[at + 5] << 24;
    std::string data = pfb.substr(at + 6, length);
    if (pfb[at + 1] == 2) binarySeen = true;
    if (pfb[at + 1] == 1 && binarySeen) {
      data.clear();
      for (int line = 0; line < 7; ++line) data += std::string(64, '0') + "\n";
      data += std::string(44, '0') + "\ncleartomark\n";
    }
    out += pfb.substr(at, 2);
    for (int shift = 0; shift < 32; shift += 8) out += (char)((data.size() >> shift) & 0xFF);
    out += data;
    at += 6 + length;
  }
  return out + "\x80\x03";
}

struct LinkCase {
  const char *name;
  VirtualPrinter::Link link;
  unsigned rate;
  bool holdEachFile;  // the printer holds XOFF for a while as each file begins
};

const LinkCase kLinks[] = {
    {"pty printer holding XOFF", VirtualPrinter::Link::Pty, 20000, true},
    {"socket printer at 10 KB/s", VirtualPrinter::Link::Socket, 10000, false},
};

// The printer's hold: when it began (none when the epoch), and the status
// text that began it.
struct HOLD {
  VirtualPrinter *printer = nullptr;
  std::string shown;
  Clock::time_point since{};
};

// Ends the hold, if any: the printer takes bytes again.
void Release(HOLD &hold) {
  if (hold.since == Clock::time_point()) return;
  EXPECT_TRUE(hold.printer->SetOnline(true));
  hold.since = Clock::time_point();
}

// Takes the printer off line for 300 ms each time the status line names a
// new file or text, while the job pumps.
void HoldAsEachFileBegins(HeadlessFrontEnd &fe, HOLD &hold) {
  fe.WhenBusy([&hold] {
    std::string status = ItemText(IDC_STATUS);
    if (hold.since == Clock::time_point() && status != hold.shown &&
        status.rfind("Downloading", 0) == 0) {
      hold.shown = status;
      EXPECT_TRUE(hold.printer->SetOnline(false));
      hold.since = Clock::now();
    } else if (hold.since != Clock::time_point() &&
               Clock::now() - hold.since > std::chrono::milliseconds(300)) {
      Release(hold);
    }
    return false;
  });
}

TEST(StreamTest, EveryFileAndTextArrivesWholeWithOneEndOfJobCharacterAfterIt) {
  for (const LinkCase &c : kLinks) {
    InChild(
        [&c] {
          std::string dir = EnterFontDirectory(0);
          const std::string macros[] = {MacroFile(256), MacroFile(512), MacroFile(768)};
          for (int i = 0; i < 3; ++i) WriteFile(dir + "/M" + std::to_string(i) + ".PS", macros[i]);
          std::string font =
              FontWithTrailerOf512(ReadFile("/usr/share/fonts/X11/Type1/StandardSymbolsPS.pfb"));
          WriteFile(dir + "/FONTA.PFB", font);
          WriteFile(dir + "/FONTB.PFB", font);
          VirtualPrinter::Options options;
          options.link = c.link;
          options.rate = c.rate;
          options.pages = VirtualPrinter::Pages::None;
          VirtualPrinter printer(options);
          HeadlessFrontEnd fe(80, 30);
          std::string header;
          // A job may end before its hold does; the next job, and the
          // check, begin with the printer on line.
          HOLD hold;
          hold.printer = &printer;
          if (c.holdEachFile) HoldAsEachFileBegins(fe, hold);
          fe.Then([&] {
            // The header as the program holds it among its resources.
            HRSRC found = FindResource(AppState.hInstance, "PSHeader", "TEXT");
            HGLOBAL loaded = LoadResource(AppState.hInstance, found);
            header = LockResource(loaded);
            GlobalUnlock(loaded);
            FreeResource(loaded);
            PostMessage(MainWindow(), WM_COMMAND, IDM_MACRO, 0);
          });
          fe.Then([&] {
            SendDlgItemMessage(MainWindow(), IDC_FONTLIST, LB_SETSEL, 1, -1);
            // OK as a command: the first batch left the window minimised.
            PostMessage(MainWindow(), WM_COMMAND, IDOK, 0);
          });
          fe.Then([&] {
            Release(hold);
            PostMessage(MainWindow(), WM_COMMAND, IDM_TYPE1, 0);
          });
          fe.Then([&] {
            SendDlgItemMessage(MainWindow(), IDC_FONTLIST, LB_SETSEL, 1, -1);
            // OK as a command: the first batch left the window minimised.
            PostMessage(MainWindow(), WM_COMMAND, IDOK, 0);
          });
          fe.Then([&] {
            Release(hold);
            PostMessage(MainWindow(), WM_COMMAND, IDM_PSHEADER, 0);
          });
          fe.Then([&] {
            Release(hold);
            ASSERT_TRUE(WaitForJobsBesideQuestions(printer, 6))
                << printer.JobsEnded() << " jobs ended, " << printer.Received().size()
                << " bytes received";
            std::string fontJob = ExpectedFontJob(dir + "/FONTA.PFB");
            // After the opening end-of-job character, every run ends with
            // one: each file and text, and the empty run where a batch opens.
            std::string expected = "\x04";
            for (const std::string &job : {macros[0], macros[1], macros[2], std::string(), fontJob,
                                           fontJob, std::string(), header})
              expected.append(job).append("\x04");
            std::string received = ReceivedBesideQuestions(printer);
            EXPECT_EQ(received.size(), expected.size());
            EXPECT_TRUE(received == expected);
            std::vector<pagelark::test::PrinterJob> jobs = JobsBesideQuestions(printer);
            ASSERT_EQ(jobs.size(), 6u);
            for (int i = 0; i < 3; ++i) {
              EXPECT_NE(jobs[i].backChannel.find("status: macro file of"), std::string::npos)
                  << jobs[i].backChannel;
            }
            EXPECT_EQ(fe.beeps(), 2);
            PostQuitMessage(0);
          });
          std::string profile = c.link == VirtualPrinter::Link::Pty
                                    ? SerialProfile(printer.Address())
                                    : ProfileWithTarget(printer.Address());
          EXPECT_EQ(RunProgram(fe, profile), 0) << c.name;
        },
        180);
  }
}

}  // namespace
