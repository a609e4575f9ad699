#include "input.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "keymap.h"
#include "platform/user.h"
#include "screen/keys.h"

namespace platform::terminal {
namespace {

constexpr char kEsc = 0x1B;
// A control sequence longer than this is no key: it is dropped.
constexpr size_t kLongestSequence = 32;

KeyInput EscapeKey() {
  return screen::KeyFor(VK_ESCAPE, false, false, false);
}

// The button byte of a mouse report: the low bits name the button, 32 a
// motion, 64 the wheel; 4, 8 and 16 are Shift, Alt and Ctrl.
MouseReport ReportOf(int button, bool press, int row, int col) {
  MouseReport m;
  m.row = row;
  m.col = col;
  m.shift = (button & 4) != 0;
  m.ctrl = (button & 16) != 0;
  if (row < 0 || col < 0 || (button & 32) != 0 || !press) return m;
  if (button & 64) {
    if ((button & 3) == 0) m.kind = MouseReport::WheelUp;
    if ((button & 3) == 1) m.kind = MouseReport::WheelDown;
  } else if ((button & 3) == 0) {
    m.kind = MouseReport::LeftPress;
  }
  return m;
}

// "ESC [ < button ; column ; row M" (a press) or "... m" (a release).
bool ParseSgrMouse(const std::string &seq, MouseReport *out) {
  int values[3] = {0, 0, 0};
  int n = 0;
  const char *p = seq.c_str() + 3;
  while (n < 3) {
    char *end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p || v < 0 || v > 10000) return false;
    values[n++] = static_cast<int>(v);
    p = end;
    if (*p != ';') break;
    ++p;
  }
  if (n != 3 || (*p != 'M' && *p != 'm') || p[1] != 0) return false;
  *out = ReportOf(values[0], *p == 'M', values[2] - 1, values[1] - 1);
  return true;
}

}  // namespace

InputDecoder::InputDecoder(std::map<std::string, KeyName> sequences)
    : sequences_(std::move(sequences)) {}

void InputDecoder::Feed(const char *bytes, size_t n) {
  pending_.append(bytes, n);
}

size_t InputDecoder::SequenceLength() const {
  size_t size = pending_.size();
  if (pending_[1] == 'O') return size >= 3 ? 3 : 0;
  if (size < 3) return 0;
  if (pending_[2] == 'M') return size >= 6 ? 6 : 0;  // the three-byte mouse report
  if (pending_[2] == '[') return size >= 4 ? 4 : 0;  // the Linux console's F1 to F5
  for (size_t i = 2; i < size; ++i) {
    unsigned char b = static_cast<unsigned char>(pending_[i]);
    if (b >= 0x40 && b <= 0x7E) return i + 1;
    if (b < 0x20 || b > 0x3F || i + 1 >= kLongestSequence) return i;  // malformed
  }
  return 0;
}

bool InputDecoder::Sequence(size_t length, InputEvent *event) {
  std::string seq = pending_.substr(0, length);
  pending_.erase(0, length);
  if (seq.size() == 6 && seq[2] == 'M') {
    event->kind = InputEvent::Mouse;
    unsigned char b = static_cast<unsigned char>(seq[3]);
    int col = static_cast<unsigned char>(seq[4]) - 33;
    int row = static_cast<unsigned char>(seq[5]) - 33;
    event->mouse = ReportOf(b - 32, (b & 3) != 3 || (b & 64) != 0, row, col);
    return true;
  }
  if (seq.compare(0, 3, "\033[<") == 0) {
    event->kind = InputEvent::Mouse;
    return ParseSgrMouse(seq, &event->mouse);
  }
  auto it = sequences_.find(seq);
  if (it == sequences_.end()) return false;
  const KeyName &k = it->second;
  event->kind = InputEvent::Key;
  event->key = screen::KeyFor(k.vk, k.shift, k.ctrl, k.alt);
  return true;
}

bool InputDecoder::Character(InputEvent *event, bool alt, size_t skip, bool delayOver) {
  std::mbstate_t state{};
  wchar_t wc = 0;
  size_t r = std::mbrtowc(&wc, pending_.data() + skip, pending_.size() - skip, &state);
  if (r == static_cast<size_t>(-2)) {  // a character cut short
    if (delayOver) pending_.clear();
    return false;
  }
  if (r == static_cast<size_t>(-1)) {  // no character of the locale
    pending_.erase(0, skip + 1);
    return false;
  }
  pending_.erase(0, skip + (r == 0 ? 1 : r));
  event->kind = InputEvent::Key;
  return KeyMap::FromChar(wc, alt, &event->key);
}

bool InputDecoder::Next(InputEvent *event, bool delayOver) {
  while (!pending_.empty()) {
    size_t before = pending_.size();
    if (pending_[0] != kEsc) {
      if (Character(event, false, 0, delayOver)) return true;
    } else if (pending_.size() == 1) {
      if (!delayOver) return false;
      pending_.clear();
      event->kind = InputEvent::Key;
      event->key = EscapeKey();
      return true;
    } else if (pending_[1] == '[' || pending_[1] == 'O') {
      size_t length = SequenceLength();
      if (length > 0) {
        if (Sequence(length, event)) return true;
        continue;
      }
      if (!delayOver) return false;
      // Alt with '[' or 'O' typed alone; a longer sequence cut short is dropped.
      if (pending_.size() > 2) {
        pending_.clear();
        return false;
      }
      if (Character(event, true, 1, delayOver)) return true;
    } else if (pending_[1] == kEsc) {
      // Two Escapes: the first was a key of its own.
      pending_.erase(0, 1);
      event->kind = InputEvent::Key;
      event->key = EscapeKey();
      return true;
    } else if (Character(event, true, 1, delayOver)) {
      return true;
    }
    if (pending_.size() == before) return false;  // waiting for the rest of a character
  }
  return false;
}

}  // namespace platform::terminal
