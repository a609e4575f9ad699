// What the jobs tests share: a directory of fonts, the program run on a
// scripted port or a real target, and reading the bytes on the wire.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "support/comm/comm_testing.h"
#include "support/pfb.h"
#include "support/program/scenario.h"

namespace pagelark::test {

// Four of Debian's fonts under 8.3 names, in the order of their font names,
// which is the order of the font list (and not that of the file names).
struct FONTFILE {
  const char *debianFile;
  const char *fileName;
  const char *fontName;
};
extern const FONTFILE kFonts[4];

// Profile lines that let a printer hold the line for a second before the
// program gives up on it.
inline constexpr char kShortTimeouts[] =
    "[windows]\r\nDeviceNotSelectedTimeout=1\r\nTransmissionRetryTimeout=1\r\n";

// Makes a private directory holding the first fontCount of kFonts and
// enters it: Debian's fonts, or small made fonts of the same file and font
// names where nothing checks what a printer makes of them.
enum class FONTS { Debian, Made };
std::string EnterFontDirectory(int fontCount, FONTS fonts = FONTS::Debian);

// The bytes a font file puts on the wire between its end-of-job characters.
std::string ExpectedFontJob(const std::string &pfbPath, const std::string &password = "0");

// Selects the first fonts of the font list, by count.
void SelectFirst(int fonts);

// A scripted port installed as LPT1: for the run.
std::shared_ptr<pagelark::test::CommScript> InstallScript();
// Makes the port report room for a while, then a printer that stopped
// taking data: every status read after the first `reads` is a timeout with
// a full queue.
void StallAfterStatusReads(pagelark::test::CommScript *script, int reads);

// Profile text: one PostScript printer on COM1: at 115,200 baud with
// XON/XOFF, its target at address, extra lines.
std::string SerialProfile(const std::string &address, const std::string &extra = "");

// Confirms the cancel box when the second of four files is being sent.
void CancelDuringFileTwo(platform::HeadlessFrontEnd &fe);

// The state of the window, once per change, for progress checks.
struct PROGRESS {
  std::string caption, status, count;
  bool operator==(const PROGRESS &) const = default;
};
PROGRESS ViewProgress();
// Records the progress each time it changes while the job pumps messages.
void RecordProgress(platform::HeadlessFrontEnd &fe, std::vector<PROGRESS> *seen);

// A download that fails before its first file: the first `selected` fonts
// chosen, the count set to 7 and Enter pressed, with the next allocation
// failing when noMemory.
struct FAILEDSTART {
  std::string name, message;
  int selected;
  bool noMemory;
  bool endsMinimised;
};
// Queues the failed download on fe: the box must show run.message, and once
// it is closed the window must be idle and as the user left it (minimised
// only when run.endsMinimised); then the program is ended.
void ExpectFailedStart(platform::HeadlessFrontEnd &fe, const FAILEDSTART &run);

}  // namespace pagelark::test
