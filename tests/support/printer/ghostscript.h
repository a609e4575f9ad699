// Ghostscript as the printer of these tests: a job stream on its standard
// input, run in a private directory, with its text output read back.
#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace pagelark::test {

// The PostScript end-of-job character that separates jobs on the stream.
inline constexpr char kEndOfJob = '\x04';

using pagelark::test::TempDir;

struct GsResult {
  bool finished = false;  // false: killed at the time limit
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs `gs` with args in dir, feeding input on its standard input; bounded
// by a time limit after which gs is killed.
GsResult RunGhostscript(const std::vector<std::string> &args, const std::string &input,
                        const std::string &dir);

// Arguments for a job-server printer that reads jobs from standard input,
// with the output device and its extra options.
std::vector<std::string> PrinterArgs(const std::vector<std::string> &device);

// One run of text on a page of txtwrite's TextFormat=0 output. x and y are
// the start of the baseline in points from the page's top left corner.
struct Span {
  int page = 0;
  int x = 0;
  int x1 = 0;  // end of the run
  int y = 0;
  double size = 0;
  std::string font;
  std::string text;        // UTF-8; a NUL character stays a '\0' byte
  std::vector<int> charX;  // where each character starts
};

std::vector<Span> ParseTxtwrite(const std::string &xml);

}  // namespace pagelark::test
