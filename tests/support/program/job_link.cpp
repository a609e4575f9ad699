/*
 * Puts two ways of receiving a download behind one interface: ScriptedLink reads the bytes back
 * from a script installed as LPT1:, and PrinterLink takes them from a VirtualPrinter it owns. A
 * scenario makes a link, sets a fault or a stall if it wants one, gives the text of Profile() to
 * the program, and then waits for the jobs and reads them. With PrinterLink, Fail has to come
 * before Profile(), because a port that cannot be opened is made by changing the target that
 * Profile() writes out.
 */
#include "support/program/job_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include "platform/platform.h"

namespace pagelark::test {

void PrintTo(const LINKCASE &link, std::ostream *out) {
  *out << link.name;
}

namespace {

// Runs that are empty, as between two adjacent end-of-job characters, are dropped: "", "A", "",
// "B" from SplitJobs comes back as "A", "B". What SplitJobs reports in framed is not passed on, so
// a caller that cares about framing has to look at the stream.
std::vector<std::string> NonEmptyRuns(const std::string &stream) {
  bool framed = false;
  std::vector<std::string> runs;
  for (std::string &run : SplitJobs(stream, &framed)) {
    if (!run.empty()) runs.push_back(std::move(run));
  }
  return runs;
}

class ScriptedLink : public JobLink {
 public:
  // The script is installed as soon as the link is built, so the link must exist before the
  // program opens its port. The serial flag and the rate of the setup have no effect here.
  explicit ScriptedLink(const LINKSETUP &setup) : extra_(setup.extra), script_(InstallScript()) {}

  FONTS Fonts() const override { return FONTS::Made; }
  std::string Profile() const override {
    return "[devices]\r\nPostScript Printer=PSCRIPT,LPT1:\r\n" + extra_;
  }
  // None and NoMemory change nothing on the link; a scenario has to arrange the failing allocation
  // itself.
  void Fail(FAULT fault) override {
    if (fault == FAULT::CannotOpen) script_->openError = IE_OPEN;
    if (fault == FAULT::TakesNothing) script_->writeResults.push_back(0);
  }
  // The program writes while it runs: what it wrote is there at once.
  bool WaitForJobs(std::size_t n) override { return Jobs().size() >= n; }
  std::string Stream() const override { return script_->Written(); }
  std::vector<std::string> Jobs() const override { return NonEmptyRuns(Stream()); }
  // The test is made at each status read, not in fe's pump. With bytes at 1000, a read after 999
  // written bytes reports no error and an empty queue, and one after 1000 reports CE_PTO with 512
  // queued. The function is handed the script as an argument, so script_ does not come to own
  // itself through a capture.
  void StallAfter(platform::HeadlessFrontEnd &, std::size_t bytes) override {
    script_->status = [bytes](const pagelark::test::CommScript &s) {
      return s.Written().size() >= bytes ? pagelark::test::CommStatus{CE_PTO, 512}
                                         : pagelark::test::CommStatus{0, 0};
    };
  }
  void Resume() override { script_->status = nullptr; }
  pagelark::test::CommScript *Script() override { return script_.get(); }

 private:
  std::string extra_;
  std::shared_ptr<pagelark::test::CommScript> script_;
};

VirtualPrinter::Options PrinterOptions(const LINKSETUP &setup) {
  VirtualPrinter::Options options;
  options.link = setup.serial ? VirtualPrinter::Link::Pty : VirtualPrinter::Link::Socket;
  options.rate = setup.rate;
  return options;
}

class PrinterLink : public JobLink {
 public:
  // target_ is read from printer_, so printer_ must stay declared before it.
  explicit PrinterLink(const LINKSETUP &setup)
      : setup_(setup), printer_(PrinterOptions(setup)), target_(printer_.Address()) {}
  ~PrinterLink() override {
    if (line_ >= 0) close(line_);
  }

  FONTS Fonts() const override { return FONTS::Debian; }
  std::string Profile() const override {
    return setup_.serial ? SerialProfile(target_, setup_.extra)
                         : ProfileWithTarget(target_, setup_.extra);
  }
  void Fail(FAULT fault) override {
    if (fault == FAULT::CannotOpen) {
      // A printer switched off has taken its device with it; a stopped
      // printer's pty number could be handed to another test's printer.
      target_ = MakeTempDir() + "/ttyUSB0";
    } else if (fault == FAULT::TakesNothing) {
      // The line is already set for XON/XOFF, as one used before is, so
      // that the printer's XOFF holds it from the start.
      line_ = open(printer_.Address().c_str(), O_RDWR | O_NOCTTY);
      // A failed ASSERT returns from Fail alone; the scenario goes on unless it checks for the
      // failure itself.
      ASSERT_GE(line_, 0);
      termios tio;
      ASSERT_EQ(tcgetattr(line_, &tio), 0);
      tio.c_iflag |= IXON;
      ASSERT_EQ(tcsetattr(line_, TCSANOW, &tio), 0);
      ASSERT_TRUE(printer_.SetOnline(false));
    }
  }
  // The window's questions after the jobs are not the scenarios' concern.
  bool WaitForJobs(std::size_t n) override { return WaitForJobsBesideQuestions(printer_, n); }
  std::string Stream() const override { return ReceivedBesideQuestions(printer_); }
  std::vector<std::string> Jobs() const override {
    std::vector<std::string> jobs;
    for (const pagelark::test::PrinterJob &job : JobsBesideQuestions(printer_))
      jobs.push_back(job.bytes);
    return jobs;
  }
  // The check runs only when the program pumps messages, so more than bytes may have arrived by
  // the time the printer goes off line. It counts all of Received(), without the filtering for
  // questions that Stream() applies.
  void StallAfter(platform::HeadlessFrontEnd &fe, std::size_t bytes) override {
    fe.WhenBusy([this, bytes] {
      if (printer_.Received().size() < bytes) return false;
      EXPECT_TRUE(printer_.SetOnline(false));
      return true;
    });
  }
  void Resume() override { ASSERT_TRUE(printer_.SetOnline(true)); }
  VirtualPrinter *Printer() override { return &printer_; }

 private:
  LINKSETUP setup_;
  VirtualPrinter printer_;
  std::string target_;
  int line_ = -1;
};

}  // namespace

std::unique_ptr<JobLink> MakeScriptedLink(const LINKSETUP &setup) {
  return std::make_unique<ScriptedLink>(setup);
}

std::unique_ptr<JobLink> MakePrinterLink(const LINKSETUP &setup) {
  return std::make_unique<PrinterLink>(setup);
}

}  // namespace pagelark::test
