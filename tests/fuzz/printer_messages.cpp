// The keeper of the printer's messages over any back channel, in pieces:
// what it keeps is whole %%[ ... ]%% messages, one a line, with no control
// character, and what it holds stays bounded.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "port.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  platform::comm::PrinterMessages messages;
  size_t piece = size > 0 ? data[0] % 64 + 1 : 1;
  for (size_t at = 0; at < size; at += piece) {
    messages.Take(data + at, size - at < piece ? size - at : piece);
    if (messages.Held() > 4096 + 512 + 8) abort();
  }
  std::string kept = messages.Text();
  size_t start = 0;
  while (start < kept.size()) {
    size_t end = kept.find('\n', start);
    if (end == std::string::npos) abort();
    std::string line = kept.substr(start, end - start);
    if (line.size() < 6 || line.compare(0, 3, "%%[") != 0 ||
        line.compare(line.size() - 3, 3, "]%%") != 0) {
      abort();
    }
    for (unsigned char c : line) {
      if (c < 0x20 || c > 0x7E) abort();
    }
    start = end + 1;
  }
  return 0;
}
