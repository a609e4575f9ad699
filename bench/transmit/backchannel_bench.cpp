// What keeping the printer's messages costs the thread that reads the back
// channel: megabytes of a flooding printer through the message keeper,
// beside the same bytes copied into a 4 KB ring (the raw tail a driver could
// keep instead), and the most the keeper held meanwhile.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "clock.h"
#include "port.h"

namespace {

// A printer's chatter: a message with a control sequence in it, noise, and
// a message that the next repetition cuts off.
const char kUnit[] =
    "\x1b[2J\x07noise %%[ PrinterError: flood\x1b[31m in tray 2 ]%%\r\n%%[ status: bu";
constexpr size_t kRead = 256;  // what the driver reads at a time

}  // namespace

int main(int argc, char **argv) {
  long megabytes = argc > 1 ? std::atol(argv[1]) : 64;
  std::string stream;
  while (stream.size() < static_cast<size_t>(megabytes) << 20) stream += kUnit;
  const BYTE *bytes = reinterpret_cast<const BYTE *>(stream.data());

  double start = Seconds();
  std::vector<BYTE> ring(4096);
  size_t head = 0;
  for (size_t at = 0; at < stream.size(); at += kRead) {
    size_t n = std::min(kRead, stream.size() - at);
    for (size_t i = 0; i < n; ++i) ring[(head + i) % ring.size()] = bytes[at + i];
    head = (head + n) % ring.size();
  }
  double ringSeconds = Seconds() - start;

  platform::comm::PrinterMessages messages;
  size_t held = 0;
  start = Seconds();
  for (size_t at = 0; at < stream.size(); at += kRead) {
    messages.Take(bytes + at, std::min(kRead, stream.size() - at));
    held = std::max(held, messages.Held());
  }
  double keeperSeconds = Seconds() - start;

  size_t length = messages.Text().size();
  double mb = static_cast<double>(stream.size()) / (1 << 20);
  std::printf("%.0f MB in reads of %zu bytes (ring byte %d)\n", mb, kRead, ring[head]);
  std::printf("ring copy:  %8.1f MB/s\n", mb / ringSeconds);
  std::printf("keeper:     %8.1f MB/s, %.2f times the ring's time\n", mb / keeperSeconds,
              keeperSeconds / ringSeconds);
  std::printf("keeper held at most %zu bytes, gives %zu\n", held, length);
  return 0;
}
