// Real Debian fonts downloaded through the real driver to the virtual
// printer, on a pty (XON/XOFF, a slow printer), on a loopback socket and
// through a real print server's raw queue: every byte arrives once, in order,
// and the fonts stay resident for later jobs.
#include <gmock/gmock.h>

#include <filesystem>
#include <memory>

#include "support/comm/transmit_fixture.h"
#include "support/pfb.h"
#include "support/print_server/print_server.h"
#include "support/printer/virtual_printer.h"

using namespace pagelark::test;

namespace {

// Fonts of gsfonts and texlive-fonts-recommended: one below 64 KB, two above.
const char *const kFonts[] = {
    "/usr/share/fonts/type1/texlive-fonts-recommended/pcrr8a.pfb",
    "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb",
    "/usr/share/fonts/X11/Type1/P052-Bold.pfb",
};

struct Link {
  const char *name;
  VirtualPrinter::Link link;
  unsigned rate;
  const char *portName;
  bool printServer = false;  // through a raw queue of cupsd whose device is the printer
};

void PrintTo(const Link &link, std::ostream *out) {
  *out << link.name;
}

class SendersOverLinksTest : public TransmitTest, public ::testing::WithParamInterface<Link> {};

TEST_P(SendersOverLinksTest, FontsArriveWholeAndStayResident) {
  const Link &link = GetParam();
  for (const char *font : kFonts) {
    if (!std::filesystem::exists(font)) GTEST_SKIP() << font << " is not installed";
  }
  VirtualPrinter::Options options;
  options.link = link.link;
  options.rate = link.rate;
  options.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(options);
  std::string target = printer.Address();
  std::unique_ptr<PrintServer> server;
  if (link.printServer) {
    server = std::make_unique<PrintServer>();
    if (!server->Running()) GTEST_SKIP() << server->Failure();
    ASSERT_TRUE(server->AddRawQueue("ps", printer.Address())) << server->Log();
    target = server->QueueUri("ps");
  }
  platform::UseProfileText("[targets]\n" + std::string(link.portName) + "=" + target +
                           "\n[ports]\n" + link.portName + "=9600,n,8,1\n");
  pagelark::test::TempDir fonts;
  std::vector<std::string> expected;
  std::vector<std::string> names;
  for (size_t i = 0; i < std::size(kFonts); ++i) {
    std::string pfb = ReadFile(kFonts[i]);
    fonts.Write("FONT" + std::to_string(i) + ".PFB", pfb);
    expected.push_back(FontDownload(pfb, kPreamble));
    names.push_back(FontNameOf(pfb));
  }
  fonts.Write("QUERY.PS", "FontDirectory /" + names[2] + " known ==\n");

  // One download of every font, then a later job that asks for the last.
  {
    pagelark::test::CurrentDir here(fonts.Path());
    const BYTE eoj = EOJ_CHAR;
    int16_t download = OpenComm(link.portName, INQUEUE_SIZE, OUTQUEUE_SIZE);
    ASSERT_GE(download, 0);
    if (link.link == VirtualPrinter::Link::Pty) ConfigureSerialPort(link.portName);
    ASSERT_EQ(WriteComm(download, &eoj, 1), 1);
    // A print server makes one job of the download; other links take the
    // bytes as they come.
    char said[256];
    ASSERT_EQ(StartCommDoc(download, "fonts"), link.printServer ? 1 : 0);
    for (size_t i = 0; i < std::size(kFonts); ++i) {
      EXPECT_EQ(
          SendTypeOneFont(download, ("FONT" + std::to_string(i) + ".PFB").c_str(), kPreamble, hwnd),
          SEND_OK);
      WriteComm(download, &eoj, 1);
    }
    EXPECT_EQ(EndCommDoc(download, said, sizeof said), link.printServer ? 1 : 0) << said;
    CloseComm(download);
    int16_t query = OpenComm(link.portName, INQUEUE_SIZE, OUTQUEUE_SIZE);
    ASSERT_GE(query, 0);
    ASSERT_EQ(WriteComm(query, &eoj, 1), 1);
    StartCommDoc(query, "query");
    EXPECT_EQ(SendMacroFile(query, "QUERY.PS", hwnd), SEND_OK);
    WriteComm(query, &eoj, 1);
    EXPECT_EQ(EndCommDoc(query, said, sizeof said), link.printServer ? 1 : 0) << said;
    CloseComm(query);
  }

  ASSERT_TRUE(printer.WaitForJobs(std::size(kFonts) + 1, std::chrono::seconds(120)));
  std::vector<pagelark::test::PrinterJob> jobs = printer.Jobs();
  ASSERT_EQ(jobs.size(), std::size(kFonts) + 1);
  std::string stream = "\x04";
  for (size_t i = 0; i < std::size(kFonts); ++i) {
    SCOPED_TRACE(kFonts[i]);
    EXPECT_EQ(jobs[i].bytes.size(), expected[i].size());
    EXPECT_TRUE(jobs[i].bytes == expected[i]);
    EXPECT_EQ(jobs[i].end, "ok") << jobs[i].backChannel;
    stream += expected[i] + "\x04";
  }
  EXPECT_TRUE(printer.Received() ==
              stream + "\x04" + ReadFile(fonts.Path() + "/QUERY.PS") + "\x04");
  EXPECT_THAT(jobs.back().backChannel, ::testing::HasSubstr("true"));
  EXPECT_THAT(printer.ResidentFonts(), ::testing::IsSupersetOf(names));
  if (link.link == VirtualPrinter::Link::Pty) {
    EXPECT_GT(printer.Status("xoff"), 0);  // the printer held the line at times
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, SendersOverLinksTest,
    ::testing::Values(Link{"SerialSlow", VirtualPrinter::Link::Pty, 60000, "COM2:"},
                      Link{"Socket", VirtualPrinter::Link::Socket, 0, "LPT2:"},
                      Link{"PrintServer", VirtualPrinter::Link::Socket, 0, "LPT3:", true}),
    [](const ::testing::TestParamInfo<Link> &each) { return std::string(each.param.name); });

using OffLineTest = TransmitTest;

TEST_F(OffLineTest, PrinterThatGoesOffLineStallsTheFontAndThePortStillCloses) {
  const char *font = kFonts[2];
  if (!std::filesystem::exists(font)) GTEST_SKIP() << font << " is not installed";
  VirtualPrinter::Options options;
  options.link = VirtualPrinter::Link::Pty;
  options.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(options);
  platform::UseProfileText("[targets]\nCOM2:=" + printer.Address() +
                           "\n[windows]\nTransmissionRetryTimeout=1\n");
  pagelark::test::TempDir fonts;
  fonts.Write("FONT.PFB", ReadFile(font));

  {
    pagelark::test::CurrentDir here(fonts.Path());
    const BYTE eoj = EOJ_CHAR;
    int16_t download = OpenComm("COM2:", INQUEUE_SIZE, OUTQUEUE_SIZE);
    ASSERT_GE(download, 0);
    ConfigureSerialPort("COM2:");
    ASSERT_EQ(WriteComm(download, &eoj, 1), 1);
    ASSERT_TRUE(printer.SetOnline(false));
    EXPECT_EQ(SendTypeOneFont(download, "FONT.PFB", kPreamble, hwnd), SEND_STALLED);
    // The close drops what the printer never took, at once since the stall
    // was reported, and says so.
    auto start = std::chrono::steady_clock::now();
    EXPECT_LT(CloseComm(download), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  }
  EXPECT_EQ(platform::GetMemoryCounters().globalBlocks, 0);
  // Back on line, the port opens again at once.
  ASSERT_TRUE(printer.SetOnline(true));
  int16_t again = OpenComm("COM2:", INQUEUE_SIZE, OUTQUEUE_SIZE);
  EXPECT_GE(again, 0);
  CloseComm(again);
}

}  // namespace
