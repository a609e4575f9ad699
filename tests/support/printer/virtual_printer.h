// Test fixture around tools/virtual-printer: Ghostscript acting as a
// PostScript printer on a pty (a serial printer with XON/XOFF) or on a
// loopback socket.
//
//   pagelark::test::VirtualPrinter printer({.link = VirtualPrinter::Link::Pty,
//                                           .rate = 11520,
//                                           .pages = VirtualPrinter::Pages::Text});
//   pagelark::test::TempDir dir;
//   std::string profile = WriteProfile(dir, "LPT1:", printer.Address());
//   ... run the program's job against LPT1: ...
//   ASSERT_TRUE(printer.WaitForJobs(1));          // bounded wait, no polling
//   auto jobs = printer.Jobs();                   // bytes between Ctrl-Ds
//   EXPECT_EQ(jobs[0].end, "ok");                 // ok, error or quit
//   EXPECT_THAT(printer.ResidentFonts(), Contains("NimbusSans-Regular"));
//   auto pages = printer.Pages();                 // strings with positions
//
// A job is a non-empty run of bytes ended by Ctrl-D (or by the close of a
// socket connection); empty runs between two Ctrl-Ds are no jobs. The
// printer sends the interpreter's messages back to the peer, reports an
// uncaught PostScript error as "%%[ Error: NAME; OffendingCommand: CMD ]%%"
// and takes the next job, and restarts its interpreter after a quit. A job
// opens only the printer's disk fonts and its private temporary directory,
// Dir()/tmp: nothing else of Dir() (the job archive, the pages) nor of /tmp.
// Page strings are in PostScript's default user space (points from the lower
// left corner of a US letter page).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/profile_text.h"
#include "support/temp_dir.h"

namespace pagelark::test {

// One string that a printed page shows, as the text output device saw it.
struct PageString {
  std::string text;
  std::string font;
  double size = 0;
  double x = 0;  // start of the baseline, in points
  double y = 0;
};

struct PrintedPage {
  std::string path;  // the rendered file (PNG or text)
  std::vector<PageString> strings;
};

struct PrinterJob {
  std::string bytes;               // exactly what arrived, without the closing Ctrl-D
  std::string end;                 // "ok", "error" (PostScript error) or "quit"
  std::string backChannel;         // what the printer sent back during the job
  std::vector<std::string> pages;  // paths of the pages the job printed
};

class VirtualPrinter {
 public:
  enum class Link { Socket, Pty };
  enum class Pages { Text, Png, None };

  struct Options {
    Link link = Link::Socket;
    unsigned rate = 0;       // bytes a second; 0: as fast as Ghostscript takes them
    unsigned buffer = 4096;  // input buffer; XOFF at 3/4, XON at 1/4 (pty)
    bool xonXoff = true;     // pty: send XOFF/XON as the buffer fills and drains
    Pages pages = Pages::Text;
    // A job that has not ended this long after its last byte restarts the
    // interpreter, as a printer's job timeout does.
    std::chrono::milliseconds jobTimeout = std::chrono::seconds(60);
    // The exitserver password the printer takes (its text: 12345 or
    // secret, which a job gives as 12345 or (secret)); a job with another
    // gets an invalidaccess error and its rest is flushed.
    std::string password = "0";
    // The printer program to run, an installed copy for instance; empty:
    // the source tree's, through python3.
    std::string program;
    // The free memory vmstatus reports, in bytes; -1: the interpreter's own.
    long freeMemory = -1;
    // Files put on the printer's disk as fonts/NAME: {NAME, source path}.
    std::vector<std::pair<std::string, std::string>> diskFonts;
  };

  VirtualPrinter();
  explicit VirtualPrinter(const Options &options);
  ~VirtualPrinter();
  VirtualPrinter(const VirtualPrinter &) = delete;
  VirtualPrinter &operator=(const VirtualPrinter &) = delete;

  // The target for a profile's [targets] section: the pty's slave path or
  // socket://127.0.0.1:PORT.
  const std::string &Address() const { return address_; }
  const std::string &Dir() const { return dir_; }
  const std::string &PagesDir() const { return pagesDir_; }

  // Waits until at least n jobs have ended (their files are complete).
  // False when the time ran out or the printer exited first.
  bool WaitForJobs(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(60));
  std::size_t JobsEnded() const;
  // Interpreter restarts (after a quit, or an error outside job encapsulation).
  std::size_t Restarts() const;

  std::vector<PrinterJob> Jobs() const;
  std::string Received() const;     // every byte received, Ctrl-D included
  std::string BackChannel() const;  // every byte sent back to the peer
  // Fonts in the interpreter's FontDirectory after the last job, sorted.
  std::vector<std::string> ResidentFonts() const;
  // A value of the printer's status: jobs, restarts, xoff, xon,
  // max-buffer (bytes). -1 when absent.
  long Status(const std::string &key) const;
  // Every page printed so far, in order; strings parsed from text pages.
  std::vector<PrintedPage> Pages() const;

  // Takes the printer off line (it takes no more bytes; on a pty it sends
  // XOFF at once and holds it) or back on line. Returns once the printer
  // has done so; false when it did not within the bound.
  bool SetOnline(bool online);

  // Stops the printer and its interpreter; the files stay readable until
  // the fixture is destroyed.
  void Stop();

 private:
  void ReadEvents();
  std::string JobPath(std::size_t n, const char *ext) const;

  TempDir dir_holder_;
  std::string dir_;
  std::string pagesDir_;
  std::string address_;
  pid_t pid_ = -1;
  int events_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t jobsEnded_ = 0;
  std::size_t restarts_ = 0;
  bool ready_ = false;
  bool online_ = true;
  bool exited_ = false;
};

// Test names show the link by name.
inline void PrintTo(VirtualPrinter::Link link, std::ostream *out) {
  *out << (link == VirtualPrinter::Link::Pty ? "Pty" : "Socket");
}

// Parses txtwrite output (-dTextFormat=0) into strings with positions on a
// page of the given height in points.
std::vector<PageString> ParseTextPage(const std::string &xml, double pageHeight = 792);

// The window asks a printer that can answer what it holds, on its own,
// after each job: these leave those questions out, whole or cut short by
// the next job, for tests of what the jobs themselves sent.
bool IsQuestionJob(const std::string &bytes);
std::vector<PrinterJob> JobsBesideQuestions(const VirtualPrinter &printer);
// Received() without the questions and the end-of-job characters framing
// them.
std::string ReceivedBesideQuestions(const VirtualPrinter &printer);
// Waits, as WaitForJobs does, until n jobs beside the questions have ended.
bool WaitForJobsBesideQuestions(VirtualPrinter &printer, std::size_t n);

}  // namespace pagelark::test
