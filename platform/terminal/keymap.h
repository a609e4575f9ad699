// The keys of the terminal as the window manager takes them: ncurses key
// codes, the modified cursor keys that terminals send as extended
// sequences, and characters (UTF-8 decoded by ncurses, Alt given as an
// Escape prefix).
#pragma once

#include <map>

#include "platform/desktop.h"

namespace platform::terminal {

struct KeyName {
  UINT vk;
  bool shift;
  bool ctrl;
  bool alt;
};

class KeyMap {
 public:
  // Reads the terminal's key definitions; call once ncurses runs.
  void Load();
  // A key code from wget_wch's KEY_CODE_YES; false for codes not known.
  bool FromCode(int code, KeyInput *out) const;
  // A character typed (a Unicode code point); false when it types nothing
  // the program can take.
  static bool FromChar(wchar_t ch, bool alt, KeyInput *out);

 private:
  void Bind(int code, KeyName name);
  void BindSequence(const char *sequence, KeyName name);
  std::map<int, KeyName> codes_;
  int nextCode_ = 0;
};

}  // namespace platform::terminal
