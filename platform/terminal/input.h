// The terminal's input bytes as keys and mouse reports. The decoder knows
// no terminal itself: it is handed the key sequences the terminal sends (its
// description's and the usual xterm forms) and decodes characters in the
// locale's encoding. A sequence cut short is kept until more bytes come or
// the caller says that the escape delay has passed; then a lone Escape is
// the Escape key and an unfinished sequence is dropped, so that no part of
// one ever arrives as typed text.
#pragma once

#include <cwchar>
#include <map>
#include <string>

#include "platform/desktop.h"

namespace platform::terminal {

struct KeyName {
  UINT vk;
  bool shift;
  bool ctrl;
  bool alt;
};

// A mouse report: a press of the left button, a wheel step, or nothing
// worth taking (a release, a motion, another button).
struct MouseReport {
  enum Kind { Ignored, LeftPress, WheelUp, WheelDown } kind = Ignored;
  int row = 0, col = 0;  // from 0
  bool shift = false, ctrl = false;
};

struct InputEvent {
  enum Kind { Key, Mouse } kind = Key;
  KeyInput key{};
  MouseReport mouse;
};

class InputDecoder {
 public:
  explicit InputDecoder(std::map<std::string, KeyName> sequences);

  void Feed(const char *bytes, size_t n);
  // The next complete event; false when none is complete. With delayOver,
  // what is left of a cut sequence is settled (a lone Escape is the key).
  bool Next(InputEvent *event, bool delayOver = false);
  // Bytes are waiting that may yet become a key.
  bool Partial() const { return !pending_.empty(); }

 private:
  // Length of the escape sequence at the start of pending_; 0 while it is
  // incomplete.
  size_t SequenceLength() const;
  bool Character(InputEvent *event, bool alt, size_t skip, bool delayOver);
  bool Sequence(size_t length, InputEvent *event);

  std::map<std::string, KeyName> sequences_;
  std::string pending_;
};

}  // namespace platform::terminal
