// What printers answer, heard by the real program: a PostScript error in a
// macro file shown by printer, and a printer that floods its back channel
// while the job goes out.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/ids.h"
#include "platform/comm.h"
#include "platform/platform.h"
#include "support/comm/loopback.h"
#include "support/printer/virtual_printer.h"
#include "support/program/jobs_fixture.h"

using namespace pagelark::test;

namespace {

using platform::HeadlessFrontEnd;

// A price list whose second line multiplies a string, then pages of lines:
// far more than the serial line and the printer buffer, so that the
// printer's answer to the error is in before the job ends.
std::string PriceList() {
  std::string ps =
      "%!PS\n/Helvetica findfont 12 scalefont setfont\n72 720 moveto (Price list) show\n"
      "72 700 moveto (unit price) 12 mul show\n";
  for (int i = 0; ps.size() < 256 * 1024; ++i) {
    ps += "72 " + std::to_string(680 - 12 * (i % 50)) + " moveto (item " + std::to_string(i) +
          ") show\n";
    if (i % 50 == 49) ps += "showpage\n";
  }
  return ps;
}

TEST(PrinterAnswersTest, APostScriptErrorInAMacroFileIsShownByPrinter) {
  InChild([] {
    std::string dir = EnterFontDirectory(0);
    WriteFile(dir + "/PRICES.PS", PriceList());
    VirtualPrinter printer(
        {.link = VirtualPrinter::Link::Pty, .pages = VirtualPrinter::Pages::None});
    HeadlessFrontEnd fe(80, 30);
    fe.Then([&] { PostMessage(MainWindow(), WM_COMMAND, IDM_MACRO, 0); });
    fe.Then([&] {
      SelectEntries({"PRICES.PS"});
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      EXPECT_EQ(Caption(TopBox()), "PostScript Printer on COM1:");
      fe.Refresh();
      EXPECT_TRUE(fe.Find("Error: typecheck; OffendingCommand: mul")) << fe.Screen();
      EXPECT_TRUE(fe.Find("Flushing: rest of job (to end-of-file) will be ignored")) << fe.Screen();
      fe.Key(VK_RETURN);
    });
    // The file the printer refused is not sent: the error is its reason.
    fe.Then([&] {
      fe.Refresh();
      EXPECT_TRUE(fe.Find("1 of 1 files were not sent")) << fe.Screen();
      EXPECT_TRUE(fe.Find("PRICES.PS: %%[ Error: typecheck; OffendingCommand: mul ]%%"))
          << fe.Screen();
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      EXPECT_EQ(TopBox(), 0);
      ASSERT_TRUE(WaitForJobsBesideQuestions(printer, 1));
      EXPECT_EQ(JobsBesideQuestions(printer)[0].end, "error");
      EXPECT_TRUE(JobsBesideQuestions(printer)[0].bytes == PriceList());
      EXPECT_EQ(ViewProgress().caption, "Pagelark");
      EXPECT_EQ(fe.beeps(), 0);
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, SerialProfile(printer.Address())), 0);
  });
}

// One repetition of what the flooding printer says: a message whose text
// carries an escape sequence, terminal controls around it, and a message
// that the next repetition cuts off.
const char kFloodUnit[] =
    "\x1b[2J\x07noise %%[ PrinterError: flood\x1b[31m in tray 2 ]%%\r\n%%[ status: bu";
const char kFloodMessage[] = "%%[ PrinterError: flood[31m in tray 2 ]%%";
constexpr size_t kFloodBytes = 8u << 20;

// A printer on a loopback socket that says far more than anyone keeps: from
// the connection on it sends kFloodUnit over and over, at least kFloodBytes
// and until the program closes its side, while it reads everything the
// program sends.
class FloodingPrinter {
 public:
  FloodingPrinter()
      : peer_({30000, 0, SOCK_NONBLOCK | SOCK_CLOEXEC}, [this](int fd) { Serve(fd); }) {}

  std::string Address() const { return peer_.Target(); }
  size_t Sent() const { return sent_.load(); }
  // Everything the program sent, once it has closed its side.
  std::string Received() {
    peer_.Join();
    return received_;
  }

 private:
  void Serve(int fd) {
    std::string block;
    while (block.size() < 65536) block += kFloodUnit;
    size_t offset = 0;  // into block, where the next send goes on
    bool ended = false, flooding = true;
    while (!ended || (flooding && sent_ < kFloodBytes)) {
      pollfd data{fd, static_cast<short>((ended ? 0 : POLLIN) | (flooding ? POLLOUT : 0)), 0};
      if (poll(&data, 1, 30000) <= 0) break;
      if (data.revents & POLLIN) {
        char buffer[65536];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) received_.append(buffer, static_cast<size_t>(n));
        if (n == 0 || (n < 0 && errno != EAGAIN)) ended = true;
      }
      if (data.revents & (POLLERR | POLLHUP)) flooding = false;
      if (flooding && (data.revents & POLLOUT)) {
        ssize_t n = send(fd, block.data() + offset, block.size() - offset, MSG_NOSIGNAL);
        if (n > 0) {
          sent_ += static_cast<size_t>(n);
          offset = (offset + static_cast<size_t>(n)) % block.size();
        } else if (errno != EAGAIN) {
          flooding = false;
        }
      }
    }
  }

  std::atomic<size_t> sent_{0};
  std::string received_;
  pagelark::test::LoopbackPeer peer_;  // last: it serves from the construction on
};

// The messages the driver holds for the job's port, asked with a buffer far
// larger than it keeps.
std::string HeldMessages() {
  std::string buffer(65536, '\0');
  int length = GetCommMessages("LPT1:", buffer.data(), static_cast<int>(buffer.size()));
  return buffer.substr(0, length > 0 ? static_cast<size_t>(length) : 0);
}

std::string Repeated(const std::string &line, int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += (i ? "\n" : "") + line;
  return lines;
}

// The job goes out whole while the printer floods: the program holds the
// transfer only until the driver has filled what it keeps, then finishes it
// with the flood still coming; what it keeps never grows past the 32 KB it
// keeps for a printer's answers, and the box shows the newest dozen
// messages.
TEST(PrinterAnswersTest, APrinterFloodingTheBackChannelNeitherStopsTheJobNorGrowsWhatIsKept) {
  InChild([] {
    std::string dir = EnterFontDirectory(0);
    std::string file = "%!PS\n";
    while (file.size() < 60000) file += "% a line of a long macro file that the printer takes\n";
    WriteFile(dir + "/LONG.PS", file);
    FloodingPrinter printer;
    HeadlessFrontEnd fe(100, 40);
    size_t longest = 0;
    fe.Then([&] { PostMessage(MainWindow(), WM_COMMAND, IDM_MACRO, 0); });
    fe.Then([&] {
      SelectEntries({"LONG.PS"});
      fe.Key(VK_RETURN);
    });
    fe.WhenBusy([&] {
      // Once the file goes out (the port is open); bounded: the driver reads
      // the flood on its own while the job waits.
      if (ItemText(IDC_STATUS) != "Downloading font 1 of 1") return false;
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (HeldMessages().size() < 32000 && std::chrono::steady_clock::now() < deadline) {
        poll(nullptr, 0, 10);
      }
      return true;
    });
    fe.WhenBusy([&] {
      longest = std::max(longest, HeldMessages().size());
      return false;  // on every pass of the transfer
    });
    fe.Then([&] {
      EXPECT_EQ(Caption(TopBox()), "PostScript Printer on LPT1:");
      std::string shown;
      for (const platform::WindowView &window : platform::SnapshotDesktop().windows) {
        if (window.hwnd == TopBox() && window.controls.size() == 3) shown = window.controls[1].text;
      }
      EXPECT_EQ(shown, Repeated(kFloodMessage, 12));
      fe.Key(VK_RETURN);
    });
    // A printer that answers the file with its errors did not take it.
    fe.Then([&] {
      fe.Refresh();
      EXPECT_TRUE(fe.Find("1 of 1 files were not sent")) << fe.Screen();
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      EXPECT_EQ(TopBox(), 0);
      EXPECT_EQ(fe.beeps(), 0);
      PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(fe, ProfileWithTarget(printer.Address())), 0);
    EXPECT_TRUE(printer.Received() == "\x04" + file + "\x04");
    EXPECT_GE(printer.Sent(), kFloodBytes);
    EXPECT_GE(longest, 32000u);
    EXPECT_LE(longest, 32768u);
  });
}

}  // namespace
