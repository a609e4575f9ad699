// The reader of the file of known ipps servers' fingerprints over any
// content: what it finds is printable and comes from a line that starts
// with the server's name and a blank, never from the rest of a line too
// long to be taken.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fingerprint_file.h"
#include "support/fuzz/input_file.h"
#include "support/fuzz/printable_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const pagelark::test::InputFile file("known-servers");
  const std::string server = "print.example:631";
  std::string found = platform::comm::KnownFingerprint(file.Write(data, size), server);
  if (found.empty()) return 0;
  if (!pagelark::test::IsPrintableText(found) || found.size() > platform::comm::kKnownLineMax)
    abort();
  // The line it came from: at the start of the file or after a line end,
  // and no longer than the reader takes.
  std::string text(reinterpret_cast<const char *>(data), size);
  std::string start = server + " ";
  bool fromLine = false;
  for (size_t at = 0; !fromLine && at + start.size() <= text.size(); ++at) {
    size_t end = std::min(text.find('\n', at), text.size());
    fromLine = (at == 0 || text[at - 1] == '\n') && text.compare(at, start.size(), start) == 0 &&
               end - at <= platform::comm::kKnownLineMax;
  }
  if (!fromLine) abort();
  return 0;
}
