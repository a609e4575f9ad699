// The virtual printer itself, driven over a loopback socket and a pty the
// way a printer port is: Ctrl-D framing, residency, restarts, error
// recovery, flow control and pages read back.
#include "support/printer/virtual_printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

namespace pagelark::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// A connection to the printer: a socket or the pty's slave side.
class Port {
 public:
  explicit Port(const VirtualPrinter &printer) {
    const std::string &addr = printer.Address();
    if (addr.rfind("socket://", 0) == 0) {
      // The search runs from the right, so it finds the colon before the port number and not the
      // one in the scheme.
      int port = std::stoi(addr.substr(addr.rfind(':') + 1));
      fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in sa{};
      sa.sin_family = AF_INET;
      sa.sin_port = htons(static_cast<uint16_t>(port));
      sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // A failed connect leaves fd_ at -1, which is how Open reports it.
      if (connect(fd_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) Close();
    } else {
      fd_ = open(addr.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      termios t{};
      tcgetattr(fd_, &t);
      // Raw mode passes Ctrl-D, CR and LF through unchanged and turns echo off. It also clears
      // IXON, so the flow control flag has to be set after this call.
      cfmakeraw(&t);
      t.c_iflag |= IXON;  // the printer's XOFF stops our output, XON restarts it
      t.c_cc[VSTART] = 0x11;
      t.c_cc[VSTOP] = 0x13;
      tcsetattr(fd_, TCSANOW, &t);
    }
  }
  ~Port() { Close(); }

  bool Open() const { return fd_ >= 0; }

  // Blocking write of everything; a pty blocks while the printer holds XOFF.
  bool Send(const std::string &bytes) {
    // write may take only part of the data, so done holds the offset of the first unsent byte and
    // the loop goes on from there. An interrupted call is repeated and loses nothing.
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Reads the back channel until it holds want, bounded by timeoutMs.
  std::string ReadUntil(const std::string &want, int timeoutMs = 20000) {
    // Whatever arrived is returned even when want did not, so a failing matcher can show it. The
    // timeout starts afresh at each poll. Bytes read past want belong to this result and are gone
    // for the next call.
    std::string got;
    pollfd p{fd_, POLLIN, 0};
    while (got.find(want) == std::string::npos && poll(&p, 1, timeoutMs) > 0) {
      char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

  void Close() {
    if (fd_ >= 0) close(fd_);
    // Resetting the descriptor makes a second Close harmless, as when the destructor runs after a
    // failed connect.
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

constexpr char kEot = '\x04';

// Frames a job with Ctrl-D at both ends. Two jobs in a row therefore have two Ctrl-Ds between
// them, and the empty run there does not count: Job("a") + Job("b") is two jobs, not three.
std::string Job(const std::string &text) {
  return std::string(1, kEot) + text + kEot;
}

// A Type 3 font made resident (or not) under the given name.
std::string DefineFont(const std::string &name, bool resident) {
  // The prefix gives the password 0, so a resident font needs a printer that accepts it. Without
  // the prefix the definition lasts only as long as its job, unless the caller puts an exitserver
  // of its own in front.
  return std::string(resident ? "serverdict begin 0 exitserver\r\n" : "") + "/" + name +
         " << /FontType 3 /FontMatrix [1 0 0 1 0 0] /FontBBox [0 0 1 1]"
         " /Encoding StandardEncoding /BuildChar { pop pop } >> definefont pop\r\n";
}

// Becomes part of the test's name, where gtest takes only letters, digits and underscores, so a
// Link has to print as a plain word.
std::string LinkName(const ::testing::TestParamInfo<VirtualPrinter::Link> &link) {
  return ::testing::PrintToString(link.param);
}

class VirtualPrinterLinks : public ::testing::TestWithParam<VirtualPrinter::Link> {};

TEST_P(VirtualPrinterLinks, JobsArriveByteForByteAndPrintPages) {
  VirtualPrinter printer({.link = GetParam()});
  Port port(printer);
  ASSERT_TRUE(port.Open()) << printer.Address();

  // 8-bit data, CRLF line ends and a hex line far longer than any buffer.
  std::string binary = "(";
  for (int c = 0; c < 256; ++c) {
    // Ctrl-D would end the job, and parentheses and the backslash have a meaning inside a
    // PostScript string, which leaves 252 byte values. The XON and XOFF codes stay in: IXON acts
    // on what the port receives, not on what it sends.
    if (c != kEot && c != '(' && c != ')' && c != '\\') binary += static_cast<char>(c);
  }
  // 120000 hex digits make a string of 60000 bytes, still below PostScript's usual limit of 65535
  // bytes for one string.
  binary += ") pop\r\n<" + std::string(120000, 'a') + "> pop\r\n";
  std::string page =
      "%!PS\r\n/Helvetica findfont 20 scalefont setfont 100 300 moveto (Hello printer) show\r\n"
      "(from the job) = flush showpage\r\n";
  // Empty runs between Ctrl-Ds are no jobs; the last line needs no line end.
  ASSERT_TRUE(port.Send(Job(binary) + kEot + Job(page) + Job("(last) print flush")));
  EXPECT_THAT(port.ReadUntil("last"), HasSubstr("from the job\n"));
  // Binary, page and last line make three jobs; the additional Ctrl-D after the first adds none.
  ASSERT_TRUE(printer.WaitForJobs(3));

  auto jobs = printer.Jobs();
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].bytes, binary);
  EXPECT_EQ(jobs[1].bytes, page);
  for (const auto &job : jobs) EXPECT_EQ(job.end, "ok") << job.backChannel;
  // Received keeps the stream with its framing, while the bytes of each job come without the
  // Ctrl-Ds.
  EXPECT_EQ(printer.Received(), Job(binary) + kEot + Job(page) + Job("(last) print flush"));

  auto pages = printer.Pages();
  ASSERT_EQ(pages.size(), 1u);
  // Only the second job runs showpage, so the printer's full list of pages and that job's own list
  // must name the same single file.
  ASSERT_EQ(jobs[1].pages.size(), 1u);
  EXPECT_EQ(pages[0].path, jobs[1].pages[0]);
  ASSERT_EQ(pages[0].strings.size(), 1u);
  EXPECT_EQ(pages[0].strings[0].text, "Hello printer");
  EXPECT_EQ(pages[0].strings[0].font, "Helvetica");
  EXPECT_NEAR(pages[0].strings[0].x, 100, 1);
  EXPECT_NEAR(pages[0].strings[0].y, 300, 1);
  EXPECT_NEAR(pages[0].strings[0].size, 20, 0.01);
}

TEST_P(VirtualPrinterLinks, ExitserverKeepsFontsUntilQuitRestarts) {
  VirtualPrinter printer({.link = GetParam()});
  Port port(printer);
  ASSERT_TRUE(port.Open());

  // Both fonts are defined in the same way; only the exitserver in the first job makes its font
  // outlast the job.
  ASSERT_TRUE(port.Send(Job(DefineFont("KeptFont", true)) + Job(DefineFont("JobFont", false))));
  ASSERT_TRUE(printer.WaitForJobs(2));
  EXPECT_THAT(printer.ResidentFonts(), Contains("KeptFont"));
  EXPECT_THAT(printer.ResidentFonts(), Not(Contains("JobFont")));

  // A later job still finds the resident font.
  ASSERT_TRUE(
      port.Send(Job("FontDirectory /KeptFont known { (found) } { (missing) } ifelse "
                    "= flush\r\n")));
  // The two font jobs print nothing, so the first line on the back channel is already the answer
  // of this one.
  EXPECT_THAT(port.ReadUntil("\n"), HasSubstr("found"));
  ASSERT_TRUE(printer.WaitForJobs(3));

  // Re-initialising drops it; what follows quit in the job is never run.
  ASSERT_TRUE(
      port.Send(Job(" serverdict begin\r\n0\r\n exitserver\r\n systemdict /quit get exec\r\n"
                    "(after quit) = flush\r\n")));
  ASSERT_TRUE(printer.WaitForJobs(4));
  // Index 3 is the fourth job. Its end is "quit" rather than "ok", and the single restart is the
  // one that quit caused.
  EXPECT_EQ(printer.Jobs()[3].end, "quit");
  EXPECT_EQ(printer.Restarts(), 1u);
  EXPECT_THAT(printer.ResidentFonts(), Not(Contains("KeptFont")));
  ASSERT_TRUE(port.Send(Job("(fresh) = flush\r\n")));
  ASSERT_TRUE(printer.WaitForJobs(5));
  // Looked at once more after a job has run on the restarted interpreter, so the font must stay
  // gone and not just be absent for a moment.
  EXPECT_THAT(printer.ResidentFonts(), Not(Contains("KeptFont")));
  EXPECT_THAT(printer.BackChannel(), Not(HasSubstr("after quit")));
  EXPECT_THAT(printer.Jobs()[4].backChannel, HasSubstr("fresh"));
}

TEST_P(VirtualPrinterLinks, ErrorFlushesTheJobAndTheNextJobRuns) {
  VirtualPrinter printer({.link = GetParam()});
  Port port(printer);
  // All three jobs go out at once, so the third is already on its way when the second fails.
  // Flushing has to stop at the Ctrl-D that ends the failed job, or the next one would be lost
  // with it.
  ASSERT_TRUE(port.Send(Job(DefineFont("KeptFont", true)) +
                        Job("(before) = flush nosuchop (not reached) = flush\r\n") +
                        Job("(next job) = flush\r\n")));
  ASSERT_TRUE(printer.WaitForJobs(3));
  auto jobs = printer.Jobs();
  EXPECT_EQ(jobs[1].end, "error");
  EXPECT_THAT(jobs[1].backChannel,
              HasSubstr("%%[ Error: undefined; OffendingCommand: nosuchop ]%%"));
  EXPECT_THAT(jobs[1].backChannel, Not(HasSubstr("not reached")));
  EXPECT_EQ(jobs[2].end, "ok");
  EXPECT_THAT(jobs[2].backChannel, HasSubstr("next job"));
  EXPECT_THAT(printer.ResidentFonts(), Contains("KeptFont"));
  // No restart, together with the font still resident, shows that the same interpreter carried on
  // after the error.
  EXPECT_EQ(printer.Restarts(), 0u);
  EXPECT_THAT(port.ReadUntil("next job"), HasSubstr("%%[ Error: undefined"));
}

TEST_P(VirtualPrinterLinks, ErrorAfterExitserverIsReportedAndThePrinterGoesOn) {
  VirtualPrinter printer({.link = GetParam()});
  Port port(printer);
  ASSERT_TRUE(
      port.Send(Job("serverdict begin 0 exitserver nosuchop\r\n") + Job("(next job) = flush\r\n")));
  ASSERT_TRUE(printer.WaitForJobs(2));
  auto jobs = printer.Jobs();
  // After exitserver a job runs outside the save level that normally encloses it, so its error
  // takes another path than one in an ordinary job. It must still be reported, and the next job
  // must still be framed and run.
  EXPECT_EQ(jobs[0].end, "error");
  EXPECT_THAT(jobs[0].backChannel,
              HasSubstr("%%[ Error: undefined; OffendingCommand: nosuchop ]%%"));
  EXPECT_THAT(jobs[1].backChannel, HasSubstr("next job"));
}

INSTANTIATE_TEST_SUITE_P(Links, VirtualPrinterLinks,
                         ::testing::Values(VirtualPrinter::Link::Socket, VirtualPrinter::Link::Pty),
                         LinkName);

TEST(VirtualPrinterPty, SlowPrinterHoldsTheSenderWithXoffAndLosesNothing) {
  VirtualPrinter printer({.link = VirtualPrinter::Link::Pty, .rate = 20000, .buffer = 2048});
  Port port(printer);
  std::string text;
  // The first ten lines have 70 bytes, the next ninety 71 and later ones 72, so the loop stops
  // after 558 lines at 40066 bytes, nearly twenty times the buffer. The line numbers make a lost
  // or repeated piece show up in the comparison. As PostScript comments the lines print nothing.
  for (int line = 0; text.size() < 40000; ++line) {
    text += "% line " + std::to_string(line) + std::string(60, '.') + "\r\n";
  }
  ASSERT_TRUE(port.Send(Job(text)));
  ASSERT_TRUE(printer.WaitForJobs(1));
  EXPECT_EQ(printer.Jobs()[0].bytes, text);
  EXPECT_GT(printer.Status("xoff"), 0);
  // Equal counts mean that each XOFF was followed by an XON and the sender was not left held at
  // the end.
  EXPECT_EQ(printer.Status("xon"), printer.Status("xoff"));
  EXPECT_LE(printer.Status("max-buffer"), 2048);
}

TEST_P(VirtualPrinterLinks, OfflinePrinterTakesTheJobOnlyWhenBackOnLine) {
  VirtualPrinter printer({.link = GetParam()});
  Port port(printer);
  ASSERT_TRUE(printer.SetOnline(false));
  // Send can block while the printer is off line, so it runs on a thread of its own and leaves
  // this one free to put the printer back on line.
  std::thread sender([&] { port.Send(Job(std::string(30000, ' ') + "(done) = flush\r\n")); });
  // Off line it takes nothing into the interpreter, so no job can end.
  EXPECT_FALSE(printer.WaitForJobs(1, std::chrono::milliseconds(300)));
  ASSERT_TRUE(printer.SetOnline(true));
  ASSERT_TRUE(printer.WaitForJobs(1));
  // Joining has to wait until the printer is on line again; before that the sender may still be
  // blocked in write.
  sender.join();
  EXPECT_EQ(printer.Jobs()[0].bytes, std::string(30000, ' ') + "(done) = flush\r\n");
  // Only the pty uses XOFF and XON bytes; on a socket, TCP itself holds the sender back.
  if (GetParam() == VirtualPrinter::Link::Pty) {
    EXPECT_GE(printer.Status("xoff"), 1);
    EXPECT_EQ(printer.Status("xon"), printer.Status("xoff"));
  }
}

TEST(VirtualPrinterSocket, JobThatNeverEndsTimesOutAndThePrinterGoesOn) {
  VirtualPrinter printer({.jobTimeout = std::chrono::seconds(3)});
  Port port(printer);
  const struct {
    const char *name;
    std::string job;
  } cases[] = {
      {"an open string swallows the end of the job", "(never closed\r\n"},
      // The interpreter takes nothing more while far more of the job waits.
      {"an endless loop holds the rest of the job",
       "{ } loop\r\n" + std::string(300000, ' ') + "\r\n"},
  };
  std::size_t n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The next job is sent along with the stuck one, so it waits behind it during the timeout and
    // must survive the restart.
    ASSERT_TRUE(port.Send(Job(c.job) + Job("(next job) = flush\r\n")));
    // Each case adds two jobs: the first looks at indexes 0 and 1, the second at 2 and 3.
    n += 2;
    ASSERT_TRUE(printer.WaitForJobs(n));
    auto jobs = printer.Jobs();
    // The record must be complete even where the interpreter stopped reading, as with the 300000
    // spaces after the endless loop.
    EXPECT_EQ(jobs[n - 2].bytes, c.job);
    EXPECT_EQ(jobs[n - 2].end, "error");
    EXPECT_THAT(jobs[n - 2].backChannel, HasSubstr("%%[ Error: timeout"));
    EXPECT_THAT(jobs[n - 1].backChannel, HasSubstr("next job"));
    // Each timeout costs one restart, so n / 2 gives 1 after the first case and 2 after the
    // second.
    EXPECT_EQ(printer.Restarts(), n / 2);
  }
}

TEST(VirtualPrinterSocket, ClosingTheConnectionEndsTheJob) {
  VirtualPrinter printer;
  {
    Port port(printer);
    // Only the opening Ctrl-D is sent; the end of this scope destroys the port, and the closed
    // connection ends the job. The hex escape stops at the parenthesis because that is not a hex
    // digit.
    ASSERT_TRUE(port.Send("\x04(unframed) = flush\r\n"));
  }
  ASSERT_TRUE(printer.WaitForJobs(1));
  EXPECT_EQ(printer.Jobs()[0].bytes, "(unframed) = flush\r\n");
  EXPECT_THAT(printer.Jobs()[0].backChannel, HasSubstr("unframed"));
}

// The exitserver password is checked as a printer checks it: a wrong one
// is an invalidaccess error, the rest of its job is flushed and nothing of
// it becomes resident; the next job runs on the same interpreter.
TEST(VirtualPrinterPassword, OnlyTheRightPasswordMakesAFontResident) {
  // The token may be a number or a string: 0 and (0) both match the password "0". Letters are
  // compared with their case, so (Secret) does not match "secret".
  const struct {
    std::string printerPassword;
    std::string jobPassword;  // the token the job gives exitserver
    bool resident;
  } cases[] = {
      {"0", "0", true},
      {"0", "(0)", true},
      {"0", "1", false},
      {"12345", "12345", true},
      {"12345", "0", false},
      {"secret", "(secret)", true},
      {"secret", "(Secret)", false},
      {"secret", "0", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("printer " + c.printerPassword + ", job " + c.jobPassword);
    VirtualPrinter printer({.password = c.printerPassword});
    Port port(printer);
    // DefineFont is called without its own exitserver, since that would give the fixed password 0.
    // Whether the font stays depends only on the token written here.
    ASSERT_TRUE(port.Send(Job("serverdict begin " + c.jobPassword + " exitserver\r\n" +
                              DefineFont("KeptFont", false) + "(after exitserver) = flush\r\n") +
                          Job("(next job) = flush\r\n")));
    ASSERT_TRUE(printer.WaitForJobs(2));
    auto jobs = printer.Jobs();
    EXPECT_EQ(jobs[0].end, c.resident ? "ok" : "error");
    auto fonts = printer.ResidentFonts();
    EXPECT_EQ(std::count(fonts.begin(), fonts.end(), "KeptFont"), c.resident ? 1 : 0);
    const std::string refused =
        "%%[ Error: invalidaccess; OffendingCommand: exitserver ]%%\n"
        "%%[ Flushing: rest of job (to end-of-file) will be ignored ]%%\n";
    if (c.resident) {
      EXPECT_THAT(jobs[0].backChannel, Not(HasSubstr("%%[")));
      EXPECT_THAT(jobs[0].backChannel, HasSubstr("after exitserver"));
    } else {
      // Compared as a whole and not by substring, so nothing from the rest of the flushed job can
      // have been printed.
      EXPECT_EQ(jobs[0].backChannel, refused);
    }
    EXPECT_THAT(jobs[1].backChannel, HasSubstr("next job"));
    EXPECT_EQ(printer.Restarts(), 0u);
    // The peer reads the same report on the back channel.
    std::string back = port.ReadUntil("next job");
    // Checks both directions: the report must be there when the password was refused and must be
    // missing when it was accepted.
    EXPECT_EQ(back.find(refused) != std::string::npos, !c.resident) << back;
  }
}

// A job opens nothing of the printer's own (its job archive, its pages, its
// logs) and nothing under /tmp, whatever path it takes there; its private
// temporary directory is all it may write.
TEST(VirtualPrinterConfinement, AJobOpensNothingOutsideItsDiskAndTemporaryDirectory) {
  VirtualPrinter printer;
  Port port(printer);
  const std::string dir = printer.Dir();
  // A file of someone else's under /tmp.
  char outside[] = "/tmp/virtual-printer-outside-XXXXXX";
  int fd = mkstemp(outside);
  ASSERT_GE(fd, 0);
  close(fd);
  // mkstemp writes the final name over the X's in the array, so the copy is taken after the call.
  const std::string other = outside;
  // The first job leaves a page and an archive behind.
  ASSERT_TRUE(port.Send(Job("showpage\r\n")));
  ASSERT_TRUE(printer.WaitForJobs(1));
  ASSERT_EQ(printer.Pages().size(), 1u);
  const std::string page = printer.Pages()[0].path;
  const std::string archive = dir + "/jobs/0001.ps";

  // Turns a path into a PostScript string without escaping anything, so the path must hold no
  // backslash and no unbalanced parenthesis.
  auto quoted = [](const std::string &path) { return "(" + path + ")"; };
  const struct {
    const char *name;
    std::string job;
  } refused[] = {
      {"read a file under /tmp", quoted(other) + " (r) file"},
      {"write a file under /tmp", quoted(other + ".new") + " (w) file"},
      {"read the job archive", quoted(archive) + " (r) file"},
      {"read everything received", quoted(dir + "/received.bin") + " (r) file"},
      {"read the back channel log", quoted(dir + "/backchannel.log") + " (r) file"},
      {"read a page", quoted(page) + " (r) file"},
      {"write into the archive", quoted(dir + "/jobs/9999.ps") + " (w) file"},
      {"write a page", quoted(dir + "/pages/job-9999-1.txt") + " (w) file"},
      {"read up from the disk", "(../jobs/0001.ps) (r) file"},
      {"read up from the fonts", "(fonts/../../jobs/0001.ps) (r) file"},
      {"read up from the temporary directory", quoted(dir + "/tmp/../jobs/0001.ps") + " (r) file"},
      {"write up from the temporary directory", quoted(dir + "/tmp/../status") + " (w) file"},
      {"print into the archive",
       "<< /OutputFile " + quoted(dir + "/jobs/page.txt") + " >> setpagedevice showpage"},
      {"print under /tmp",
       "<< /OutputFile " + quoted(other + ".page") + " >> setpagedevice showpage"},
  };
  std::string jobs;
  // Each attempt is a job of its own, because an error flushes the rest of its job. The marker
  // line is printed only if the operator before it succeeded.
  for (const auto &c : refused) jobs += Job(c.job + "\r\n(not refused) = flush\r\n");
  // Deleting and renaming are refused too (Ghostscript names it ioerror).
  jobs += Job(quoted(archive) + " deletefile\r\n");
  jobs += Job(quoted(other) + " " + quoted(dir + "/tmp/taken") + " renamefile\r\n");
  // Listings show only what the job may open.
  for (const std::string &pattern :
       {std::string("/tmp/*"), dir + "/*", std::string("../*"), std::string("*")}) {
    // Prints each name found on a line of its own and then "listed", which shows that the listing
    // ran to its end. The 1000-byte string has to hold the longest name.
    jobs += Job("(" + pattern + ") { = } 1000 string filenameforall (listed) = flush\r\n");
  }
  // The private temporary directory works.
  const std::string scratch = quoted(dir + "/tmp/scratch");
  // Writes four characters, closes the file so that they reach the disk, and reads them back. The
  // pop drops the flag that readstring leaves on top, so "=" prints the text itself.
  jobs += Job(scratch + " (w) file dup (kept) writestring closefile " + scratch +
              " (r) file 4 string readstring pop = flush\r\n");
  ASSERT_TRUE(port.Send(jobs));
  const std::size_t listings = 4;
  // 1 + 14 + 2 + 4 + 1 = 22 jobs. A new entry in refused is counted by itself, but a new pattern
  // also needs a higher value in listings.
  const std::size_t total = 1 + std::size(refused) + 2 + listings + 1;
  ASSERT_TRUE(printer.WaitForJobs(total));
  auto done = printer.Jobs();
  // n walks through the jobs in the order they were sent: 0 is the showpage job, 1 to 14 the
  // refused ones, 15 and 16 delete and rename, 17 to 20 the listings and 21 the temporary file.
  std::size_t n = 1;
  for (const auto &c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(done[n].end, "error");
    EXPECT_THAT(done[n].backChannel, HasSubstr("%%[ Error: invalidfileaccess; OffendingCommand: "));
    EXPECT_THAT(done[n].backChannel, Not(HasSubstr("not refused")));
    ++n;
  }
  for (int i = 0; i < 2; ++i, ++n) {
    EXPECT_EQ(done[n].end, "error") << done[n].bytes;
    EXPECT_THAT(done[n].backChannel, HasSubstr("%%[ Error: ")) << done[n].bytes;
  }
  for (std::size_t i = 0; i < listings; ++i, ++n) {
    SCOPED_TRACE(done[n].bytes);
    EXPECT_EQ(done[n].end, "ok");
    std::istringstream names(done[n].backChannel);
    for (std::string name; std::getline(names, name);) {
      if (name != "listed") {
        // A position of 0 means that the name starts with the temporary directory. A pattern that
        // matches nothing gives just the "listed" line and passes too.
        EXPECT_EQ(name.rfind(dir + "/tmp/", 0), 0u) << name;
      }
    }
    EXPECT_THAT(done[n].backChannel, HasSubstr("listed\n"));
  }
  EXPECT_EQ(done[n].backChannel, "kept\n");
  // The error reports alone would not show that nothing was touched, so the files are checked as
  // well: the archive is unchanged, the outside file is still there and no refused target was
  // created.
  EXPECT_EQ(ReadFile(archive), "showpage\r\n");
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_FALSE(std::filesystem::exists(other + ".new"));
  EXPECT_FALSE(std::filesystem::exists(other + ".page"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/jobs/page.txt"));
  // Still the one page of the first job, so the two setpagedevice attempts left no page behind.
  EXPECT_EQ(printer.Pages().size(), 1u);
  std::filesystem::remove(other);
}

TEST(VirtualPrinterDisk, FilenameforallListsTheDiskFontsOnly) {
  VirtualPrinter printer(
      {.diskFonts = {{"Courier-Disk", "/usr/share/fonts/X11/Type1/NimbusMonoPS-Regular.pfb"}}});
  Port port(printer);
  ASSERT_TRUE(
      port.Send(Job("(fonts/*) { = } 100 string filenameforall\r\n"
                    "(/etc/passwd) (r) file\r\n")));
  ASSERT_TRUE(printer.WaitForJobs(1));
  // The listing and the forbidden read share one job. The listing comes first, as the error would
  // flush it otherwise.
  auto job = printer.Jobs()[0];
  EXPECT_THAT(job.backChannel, HasSubstr("fonts/Courier-Disk\n"));
  // Outside its disk the printer reads nothing.
  EXPECT_THAT(job.backChannel, HasSubstr("%%[ Error: invalidfileaccess"));
}

TEST(VirtualPrinterPages, PngPagesAppearPerJob) {
  VirtualPrinter printer({.pages = VirtualPrinter::Pages::Png});
  Port port(printer);
  ASSERT_TRUE(port.Send(Job("showpage showpage\r\n")));
  ASSERT_TRUE(printer.WaitForJobs(1));
  auto pages = printer.Pages();
  ASSERT_EQ(pages.size(), 2u);
  for (const auto &page : pages) {
    // A PNG file starts with the byte 0x89, and the letters follow at offsets 1 to 3.
    EXPECT_EQ(ReadFile(page.path).substr(1, 3), "PNG") << page.path;
  }
}

TEST(ParseTextPage, ReadsStringsWithPositionsAndEntities) {
  auto strings = ParseTextPage(
      "<page>\n<span bbox=\"90 72 150 72\" font=\"Helvetica\" size=\"11.0000\">\n"
      "<char bbox=\"90 72 96 72\" c=\"A\"/>\n<char bbox=\"96 72 100 72\" c=\"&amp;\"/>\n"
      "<char bbox=\"100 72 104 72\" c=\"&lt;\"/>\n</span>\n</page>\n");
  // The three char elements belong to one span and so make one string, with the entities turned
  // back into their characters.
  ASSERT_EQ(strings.size(), 1u);
  EXPECT_EQ(strings[0].text, "A&<");
  EXPECT_DOUBLE_EQ(strings[0].x, 90);
  // The input counts y down from the top, the result up from the bottom as PostScript does: on a
  // page 792 points high, 792 - 72 = 720.
  EXPECT_DOUBLE_EQ(strings[0].y, 720);
  EXPECT_DOUBLE_EQ(strings[0].size, 11);
}

}  // namespace
}  // namespace pagelark::test
