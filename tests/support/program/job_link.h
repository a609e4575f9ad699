// The two links a download scenario runs on: the scripted port (every byte
// and driver call seen, small made fonts) and the virtual printer
// (Ghostscript; Debian's fonts, whose residency it checks). A scenario is
// one parameterised test written once against JobLink; each jobs test
// program instantiates it on its link.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "support/comm/comm_testing.h"
#include "support/printer/virtual_printer.h"
#include "support/program/jobs_fixture.h"

namespace pagelark::test {

// How the printer is reached: a serial line (a pty with XON/XOFF) at a rate
// or a loopback socket, and extra profile lines. The scripted port takes
// the place of whichever port the profile names.
struct LINKSETUP {
  bool serial = false;
  unsigned rate = 0;
  std::string extra;
};

// What stops a download before its first file.
enum class FAULT {
  None,          // nothing is wrong (and nothing may be selected)
  CannotOpen,    // the port cannot be opened: the printer is switched off
  TakesNothing,  // the printer takes no byte: it is off line
  NoMemory,      // no memory for the index array
};

class JobLink {
 public:
  virtual ~JobLink() = default;
  virtual FONTS Fonts() const = 0;
  // The profile text that points the program at the link.
  virtual std::string Profile() const = 0;
  // Makes the fault happen at the next download.
  virtual void Fail(FAULT fault) = 0;
  // Waits until at least n jobs (non-empty runs ended by Ctrl-D) are in.
  virtual bool WaitForJobs(std::size_t n) = 0;
  // Every byte the printer was sent, end-of-job characters included.
  virtual std::string Stream() const = 0;
  // The jobs so far: the non-empty runs between end-of-job characters.
  virtual std::vector<std::string> Jobs() const = 0;
  // From fe's pump, the printer stops taking data once `bytes` are in.
  virtual void StallAfter(platform::HeadlessFrontEnd &fe, std::size_t bytes) = 0;
  // The printer takes data again.
  virtual void Resume() = 0;
  // What only one link can tell: the driver calls, or the printer itself.
  virtual pagelark::test::CommScript *Script() { return nullptr; }
  virtual pagelark::test::VirtualPrinter *Printer() { return nullptr; }
};

// A link by name; make builds it in the child process that runs the program.
struct LINKCASE {
  const char *name;
  std::unique_ptr<JobLink> (*make)(const LINKSETUP &setup);
};
void PrintTo(const LINKCASE &link, std::ostream *out);

std::unique_ptr<JobLink> MakeScriptedLink(const LINKSETUP &setup);
std::unique_ptr<JobLink> MakePrinterLink(const LINKSETUP &setup);
inline const LINKCASE kScriptedLink = {"ScriptedPort", MakeScriptedLink};
inline const LINKCASE kPrinterLink = {"VirtualPrinter", MakePrinterLink};

}  // namespace pagelark::test
