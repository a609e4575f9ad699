// The keys of the terminal as the window manager takes them: the sequences
// the terminal's description names, the modified keys that terminals send
// as xterm's extended sequences, and characters (Alt given as an Escape
// prefix).
#pragma once

#include <map>
#include <string>

#include "input.h"
#include "platform/desktop.h"

namespace platform::terminal {

class KeyMap {
 public:
  // Every key sequence that starts with Escape, from the terminal's
  // description (call once it is set up) and the usual xterm and VT220
  // forms, which tmux sends to a pane of any type.
  static std::map<std::string, KeyName> Sequences();
  // A character typed (a Unicode code point); false when it types nothing
  // the program can take.
  static bool FromChar(wchar_t ch, bool alt, KeyInput *out);
};

}  // namespace platform::terminal
