// The window asks the checked printer what it holds on its own, in the
// background: after a download, and when a printer is checked in the
// Printers menu; the marks follow the last answer. Against the virtual
// printer on a socket and a pty, and a silent printer on a socket: a
// download is never held up by a question, and a printer that does not
// answer leaves the window as it was, with no box.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/ids.h"
#include "support/comm/loopback.h"
#include "support/printer/virtual_printer.h"
#include "support/program/jobs_fixture.h"

using namespace pagelark::test;

namespace {

using platform::HeadlessFrontEnd;

// A font that the printer does not hold until it is downloaded.
const char kNotResident[] =
    "/usr/share/texlive/texmf-dist/fonts/type1/public/amsfonts/cm/cmr10.pfb";
const std::string kMark = "\x95 ";

std::vector<std::string> FontEntries() {
  std::vector<std::string> entries;
  int count = (int)SendDlgItemMessage(MainWindow(), IDC_FONTLIST, LB_GETCOUNT, 0, 0);
  entries.reserve((size_t)count);
  for (int i = 0; i < count; ++i) entries.push_back(EntryName(i));
  return entries;
}

// Two of kFonts, which every printer holds, and CMR10, which it does not.
std::string EnterFontsAndCmr10() {
  std::string dir = EnterFontDirectory(2);
  std::filesystem::copy_file(kNotResident, dir + "/CMR10.PFB");
  return dir;
}

// The Printers item whose text begins with device.
UINT PrinterItem(const std::string &device) {
  HMENU printers = GetSubMenu(GetMenu(MainWindow()), MENUPOS_PRINTERS);
  for (int i = 0; i < GetMenuItemCount(printers); ++i) {
    char text[128] = "";
    UINT id = GetMenuItemID(printers, i);
    GetMenuString(printers, id, text, sizeof text, MF_BYCOMMAND);
    if (std::string(text).rfind(device, 0) == 0) return id;
  }
  ADD_FAILURE() << "no printer " << device;
  return 0;
}

// A printer on a socket that reads every connection to its end and never
// answers; it keeps what each connection sent.
class SilentPrinter {
 public:
  SilentPrinter() : listener_(ListenOnLoopback(&port_)) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~SilentPrinter() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }
  std::string Target() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  // What the connections sent, those still open too.
  std::vector<std::string> Connections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
  }
  size_t Ended() const { return ended_; }

 private:
  void Serve() {
    while (!stop_) {
      int fd = AcceptOne(listener_, 200);
      if (fd < 0) continue;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.emplace_back();
      }
      char buf[4096];
      ssize_t n;
      pollfd p{fd, POLLIN, 0};
      while (!stop_ && poll(&p, 1, 200) >= 0) {
        if (p.revents == 0) continue;
        if ((n = read(fd, buf, sizeof buf)) <= 0) break;
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.back().append(buf, (size_t)n);
      }
      close(fd);
      ++ended_;
    }
  }

  int port_ = 0;
  int listener_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> ended_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> connections_;
  std::thread thread_;
};

class HoldsAskTest : public testing::TestWithParam<VirtualPrinter::Link> {};

// A font downloaded from the window is marked once the printer's answer
// has come, without the user asking; the fonts the printer held before are
// marked too, and no box opens.
TEST_P(HoldsAskTest, ADownloadedFontIsMarkedWithoutAsking) {
  InChild([&] {
    VirtualPrinter printer({.link = GetParam(), .pages = VirtualPrinter::Pages::None});
    std::string profile = GetParam() == VirtualPrinter::Link::Pty
                              ? SerialProfile(printer.Address())
                              : ProfileWithTarget(printer.Address());
    EnterFontsAndCmr10();
    HeadlessFrontEnd fe(100, 30);
    fe.Then([&] {
      EXPECT_EQ(FontEntries(),
                (std::vector<std::string>{"C059-Roman", "CMR10", "NimbusMonoPS-Bold"}));
      SelectEntries({"CMR10"});
      fe.Key(VK_RETURN);
    });
    ThenWhen(
        fe, [] { return FontEntries()[1] == kMark + "CMR10"; },
        [&] {
          EXPECT_EQ(FontEntries(), (std::vector<std::string>{kMark + "C059-Roman", kMark + "CMR10",
                                                             kMark + "NimbusMonoPS-Bold"}));
          EXPECT_EQ(TopBox(), (HWND)0);
          EXPECT_EQ(printer.Jobs()[0].bytes, ExpectedFontJob(kNotResident));
          PostQuitMessage(0);
        });
    EXPECT_EQ(RunProgram(fe, profile), 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Links, HoldsAskTest,
                         testing::Values(VirtualPrinter::Link::Socket, VirtualPrinter::Link::Pty));

// Checking a printer in the menu asks it, and the marks become its own: A
// holds CMR10 once it was downloaded there, B does not; a printer that
// cannot answer (a file) leaves no marks, raises no box and gets nothing.
TEST(HoldsAskMenu, CheckingAPrinterAsksItAndTheMarksFollow) {
  InChild([&] {
    VirtualPrinter a({.pages = VirtualPrinter::Pages::None});
    VirtualPrinter b({.pages = VirtualPrinter::Pages::None});
    TempDir dir;
    std::string file = dir.Path() + "/out.ps";
    std::string profile =
        "[devices]\nPostScript A=PSCRIPT,LPT1:\nLaser B=PSCRIPT,LPT2:\nFile C=PSCRIPT,LPT3:\n"
        "\n[targets]\nLPT1:=" +
        a.Address() + "\nLPT2:=" + b.Address() + "\nLPT3:=file:" + file + "\n";
    EnterFontsAndCmr10();
    HeadlessFrontEnd fe(100, 30);
    auto marks = [](bool cmr10) {
      return std::vector<std::string>{kMark + "C059-Roman", (cmr10 ? kMark : "") + "CMR10",
                                      kMark + "NimbusMonoPS-Bold"};
    };
    fe.Then([&] {
      SelectEntries({"CMR10"});
      fe.Key(VK_RETURN);  // to A, the checked printer
    });
    ThenWhen(
        fe, [&] { return FontEntries() == marks(true); },
        [&] {
          PostMessage(MainWindow(), WM_COMMAND, PrinterItem("Laser B"), 0);
          ThenWhen(
              fe, [&] { return FontEntries() == marks(false); },
              [&] {
                EXPECT_TRUE(b.WaitForJobs(1));
                EXPECT_EQ(b.JobsEnded(), 1u);  // the question, and nothing else
                PostMessage(MainWindow(), WM_COMMAND, PrinterItem("File C"), 0);
                fe.Then([&] {
                  EXPECT_EQ(FontEntries(),
                            (std::vector<std::string>{"C059-Roman", "CMR10", "NimbusMonoPS-Bold"}));
                  EXPECT_EQ(TopBox(), (HWND)0);
                  EXPECT_FALSE(std::filesystem::exists(file) && !ReadFile(file).empty());
                  PostMessage(MainWindow(), WM_COMMAND, PrinterItem("PostScript A"), 0);
                  ThenWhen(
                      fe, [&] { return FontEntries() == marks(true); }, [] { PostQuitMessage(0); });
                });
              });
        });
    EXPECT_EQ(RunProgram(fe, profile), 0);
  });
}

// A question that waits on a silent printer does not hold the window up:
// a command is served while it waits, and a download started then ends it
// and goes through whole, long before the question would have given up
// (20 s). A question left alone gives up on its own (after a second with
// the short time-outs), with no box and the marks as they were.
TEST(HoldsAskSilent, AQuestionNeverHoldsUpTheWindowOrADownload) {
  for (bool download : {true, false}) {
    SCOPED_TRACE(download);
    InChild([&] {
      SilentPrinter printer;
      std::string profile = ProfileWithTarget(printer.Target(), download ? "" : kShortTimeouts);
      EnterFontsAndCmr10();
      HeadlessFrontEnd fe(100, 30);
      fe.Then([&] { PostMessage(MainWindow(), WM_COMMAND, PrinterItem("PostScript Printer"), 0); });
      auto downloadNow = [&] {
        PostMessage(MainWindow(), WM_COMMAND, IDM_RUNMODE, 0);
        fe.Then([&] {
          EXPECT_EQ(ItemText(IDC_STATUS), "Run Windowed");
          EXPECT_EQ(printer.Ended(), 0u);  // the question still waits
          SelectEntries({"CMR10"});
          fe.Key(VK_RETURN);
        });
        ThenWhen(
            fe, [&] { return printer.Ended() >= 2; },
            [&] {
              std::vector<std::string> connections = printer.Connections();
              ASSERT_GE(connections.size(), 2u);
              EXPECT_EQ(connections[1], "\x04" + ExpectedFontJob(kNotResident) + "\x04");
              EXPECT_EQ(TopBox(), (HWND)0);
              EXPECT_TRUE(SelectedEntries().empty());
              PostQuitMessage(0);
            },
            10000);
      };
      auto giveUp = [&] {
        ThenWhen(
            fe, [&] { return printer.Ended() == 1; },
            [&] {
              fe.Then([&] {
                EXPECT_EQ(TopBox(), (HWND)0);
                EXPECT_EQ(FontEntries(),
                          (std::vector<std::string>{"C059-Roman", "CMR10", "NimbusMonoPS-Bold"}));
                PostQuitMessage(0);
              });
            });
      };
      ThenWhen(
          fe, [&] { return printer.Connections().size() == 1; },
          [&] {
            EXPECT_EQ(TopBox(), (HWND)0);
            if (download)
              downloadNow();
            else
              giveUp();
          });
      EXPECT_EQ(RunProgram(fe, profile), 0);
    });
  }
}

}  // namespace
