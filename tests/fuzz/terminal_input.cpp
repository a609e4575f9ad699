// The terminal input decoder over any bytes, fed in pieces whose sizes the
// input's first byte chooses: it always settles, keeping nothing once the
// escape delay is over, and every mouse report that is taken lies on a grid from 0.
#include <clocale>
#include <cstdint>
#include <cstdlib>

#include "terminal/input.h"
#include "terminal/keymap.h"

using platform::terminal::InputDecoder;
using platform::terminal::InputEvent;
using platform::terminal::KeyMap;
using platform::terminal::MouseReport;

namespace {

// The largest coordinate a mouse report can carry.
constexpr int kLargestGrid = 10000;

void Take(InputDecoder *decoder, bool delayOver) {
  InputEvent event;
  for (int events = 0; decoder->Next(&event, delayOver); ++events) {
    if (events > 1 << 20) abort();  // more events than bytes: it does not settle
    const MouseReport &mouse = event.mouse;
    if (event.kind == InputEvent::Mouse && mouse.kind != MouseReport::Ignored &&
        (mouse.row < 0 || mouse.col < 0 || mouse.row >= kLargestGrid ||
         mouse.col >= kLargestGrid)) {
      abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  (void)ready;
  static const auto sequences = KeyMap::Sequences();
  InputDecoder decoder(sequences);
  if (size == 0) return 0;
  size_t piece = data[0] % 8 + 1;
  for (size_t at = 1; at < size; at += piece) {
    size_t n = size - at < piece ? size - at : piece;
    decoder.Feed(reinterpret_cast<const char *>(data + at), n);
    Take(&decoder, false);
  }
  Take(&decoder, true);
  if (decoder.Partial()) abort();
  return 0;
}
