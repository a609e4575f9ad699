// pagelark --printer-fonts against the virtual printer on a socket and on
// a pty: what was downloaded before and the printer's own fonts in memory,
// the fonts on its disk, several printers at once, and the printers that
// cannot be asked (a file, a print server's queue, a silent socket).
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "support/comm/loopback.h"
#include "support/pfb.h"
#include "support/printer/virtual_printer.h"
#include "support/profile_text.h"
#include "support/program/command_run.h"

using namespace pagelark::test;

namespace {

const char kDownloaded[] = "/usr/share/texlive/texmf-dist/fonts/type1/public/amsfonts/cm/cmr10.pfb";
const char kDiskFont[] = "/usr/share/fonts/X11/Type1/StandardSymbolsPS.pfb";

// A profile with the virtual printer's port: COM1: for a pty, LPT1: for a
// socket.
std::string PrinterProfile(const VirtualPrinter &printer, VirtualPrinter::Link link) {
  return link == VirtualPrinter::Link::Pty
             ? ProfileText("COM1:", printer.Address(), "[ports]\nCOM1:=9600,n,8,1,x\n")
             : ProfileText("LPT1:", printer.Address());
}

std::string JsonFont(const std::string &printer, const std::string &font, const char *where) {
  return "{\"printer\":\"" + printer + "\",\"font\":\"" + font + "\",\"where\":\"" + where +
         "\"}\n";
}

class PrinterFontsTest : public testing::TestWithParam<VirtualPrinter::Link> {};

// A font downloaded before is listed in memory with the printer's own
// fonts, a font on its disk as on the disk; plain and JSON.
TEST_P(PrinterFontsTest, ListsWhatWasDownloadedTheOwnFontsAndTheDisk) {
  VirtualPrinter printer({.link = GetParam(),
                          .pages = VirtualPrinter::Pages::None,
                          .diskFonts = {{"Symbolic", kDiskFont}}});
  TempDir dir;
  std::string profile = PrinterProfile(printer, GetParam());
  ASSERT_EQ(RunCommand(dir, profile, {"--send", kDownloaded}).exitCode, 0);
  std::string downloaded = FontNameOf(ReadFile(kDownloaded));
  ASSERT_FALSE(downloaded.empty());

  CommandRun plain = RunCommand(dir, profile, {"--printer-fonts"});
  EXPECT_EQ(plain.exitCode, 0) << plain.errors;
  EXPECT_EQ(plain.errors, "");
  for (const std::string &font : {downloaded, std::string("NimbusSans-Regular"),
                                  std::string("Times-Roman"), std::string("Symbolic")})
    EXPECT_NE(plain.output.find("\n" + font + "\n"), std::string::npos) << font;
  EXPECT_EQ(plain.output.find('\t'), std::string::npos);

  CommandRun json = RunCommand(dir, profile, {"--printer-fonts", "--report", "json"});
  EXPECT_EQ(json.exitCode, 0) << json.errors;
  // One object a line, every line an object.
  size_t lines = 0, objects = 0;
  for (size_t at = 0; at < json.output.size(); at = json.output.find('\n', at) + 1, ++lines)
    objects += json.output.compare(at, 12, "{\"printer\":\"") == 0;
  EXPECT_GT(lines, 3u);
  EXPECT_EQ(objects, lines);
  EXPECT_NE(json.output.find(JsonFont("PostScript Printer", downloaded, "memory")),
            std::string::npos);
  EXPECT_NE(json.output.find(JsonFont("PostScript Printer", "Times-Roman", "memory")),
            std::string::npos);
  EXPECT_NE(json.output.find(JsonFont("PostScript Printer", "Symbolic", "disk")),
            std::string::npos);

  // The answer as it came: the tag, then messages only, the answer's end
  // carrying the tag.
  CommandRun answer = RunCommand(dir, profile, {"--printer-fonts", "--report", "answer"});
  EXPECT_EQ(answer.exitCode, 0) << answer.errors;
  std::string tag = answer.output.substr(0, answer.output.find('\n'));
  EXPECT_EQ(tag.size(), 8u) << answer.output;
  for (size_t at = tag.size() + 1; at < answer.output.size(); at = answer.output.find('\n', at) + 1)
    EXPECT_EQ(answer.output.compare(at, 3, "%%["), 0) << answer.output.substr(at, 40);
  EXPECT_NE(answer.output.find("Pagelark: end " + tag + " "), std::string::npos);
  EXPECT_NE(answer.output.find("Symbolic"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Links, PrinterFontsTest,
                         testing::Values(VirtualPrinter::Link::Socket, VirtualPrinter::Link::Pty));

// Lines of printer in output, without the printer's name and tab before.
std::string LinesOf(const std::string &output, const std::string &printer) {
  std::string lines;
  for (size_t at = 0; at < output.size();) {
    size_t end = output.find('\n', at);
    std::string line = output.substr(at, end - at);
    if (line.rfind(printer + "\t", 0) == 0) lines += line.substr(printer.size() + 1) + "\n";
    at = end == std::string::npos ? output.size() : end + 1;
  }
  return lines;
}

// The characters of the lines' "NAME\t" prefixes.
size_t LinePrefixes(const std::string &output) {
  size_t count = 0;
  for (size_t at = 0; at < output.size();) {
    size_t tab = output.find('\t', at), end = output.find('\n', at);
    if (tab < end) count += tab - at + 1;
    at = end == std::string::npos ? output.size() : end + 1;
  }
  return count;
}

// Several printers: every line names its printer, each printer's own list.
TEST(PrinterFontsSeveral, EachLineNamesItsPrinter) {
  VirtualPrinter first(
      {.pages = VirtualPrinter::Pages::None, .diskFonts = {{"OnFirst", kDiskFont}}});
  VirtualPrinter second({.pages = VirtualPrinter::Pages::None});
  TempDir dir;
  std::string profile =
      "[devices]\nFirst=PSCRIPT,LPT1:\nSecond=PSCRIPT,LPT2:\n[targets]\nLPT1:=" + first.Address() +
      "\nLPT2:=" + second.Address() + "\n";
  CommandRun run =
      RunCommand(dir, profile, {"--printer-fonts", "--printer", "First", "--printer", "Second"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  std::string ofFirst = "\n" + LinesOf(run.output, "First");
  std::string ofSecond = "\n" + LinesOf(run.output, "Second");
  EXPECT_NE(ofFirst.find("\nOnFirst\n"), std::string::npos);
  EXPECT_EQ(ofSecond.find("OnFirst"), std::string::npos);
  EXPECT_NE(ofSecond.find("\nTimes-Roman\n"), std::string::npos);
  // No line without its printer's name.
  EXPECT_EQ(ofFirst.size() - 1 + ofSecond.size() - 1, run.output.size() - LinePrefixes(run.output));
}

// A printer that does not answer: said plainly, exit 1, and no hang; the
// printers that answer are still listed.
TEST(PrinterFontsCannotAsk, NoAnswerSaysSoAndEndsInTime) {
  VirtualPrinter answering({.pages = VirtualPrinter::Pages::None});
  // Takes what comes and answers nothing, until the program closes.
  LoopbackPeer silent({}, [](int fd) {
    char buffer[4096];
    for (;;) {
      pollfd entry{fd, POLLIN, 0};
      if (poll(&entry, 1, 60000) <= 0 || read(fd, buffer, sizeof buffer) <= 0) return;
    }
  });
  TempDir dir;
  struct Case {
    const char *name;
    std::string target;
    const char *reason;
  };
  const Case cases[] = {
      {"a file", "file:" + dir.Path() + "/out.ps", "nothing comes back from file:"},
      {"a print server's queue", "ipp://127.0.0.1:631/printers/laser",
       "nothing comes back from ipp://127.0.0.1:631/printers/laser"},
      {"a silent socket", silent.Target(), "gave no answer"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string profile = "[devices]\nAsked=PSCRIPT,LPT1:\nMute=PSCRIPT,LPT2:\n[targets]\nLPT1:=" +
                          answering.Address() + "\nLPT2:=" + c.target +
                          "\n[windows]\nTransmissionRetryTimeout=2\n";
    auto start = std::chrono::steady_clock::now();
    CommandRun run =
        RunCommand(dir, profile, {"--printer-fonts", "--printer", "Mute", "--printer", "Asked"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("pagelark: Mute: The printer cannot be asked: "), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
    EXPECT_EQ(LinesOf(run.output, "Mute"), "");
    EXPECT_NE(LinesOf(run.output, "Asked").find("Times-Roman\n"), std::string::npos);
  }
}

TEST(PrinterFontsUsage, WrongCommandLinesExitTwo) {
  TempDir dir;
  std::string profile = ProfileWithTarget("file:" + dir.Path() + "/out.ps");
  const std::vector<std::string> lines[] = {
      {"--printer-fonts", "extra.pfb"},
      {"--printer-fonts", "--printer", "Nobody"},
      {"--report", "json"},
      {"--printer-fonts", "--report", "xml"},
      {"--printer-fonts", "--send", "x.ps"},
      {"--send", "--report", "answer", "x.ps"},
  };
  for (const std::vector<std::string> &args : lines) {
    CommandRun run = RunCommand(dir, profile, args);
    EXPECT_EQ(run.exitCode, 2) << args[1];
    EXPECT_EQ(run.output, "");
  }
}

}  // namespace
