// Keys as the window manager takes them. Both front ends build their
// KeyInput here, so that a key pressed in the terminal and the same key
// given by a test arrive alike.
#pragma once

#include "platform/desktop.h"

namespace platform::screen {

// A key by its virtual-key code with the modifiers held; ch is the
// character it types (letters in the case that shift gives, control
// letters with ctrl, none for keys that type nothing).
KeyInput KeyFor(UINT vk, bool shift, bool ctrl, bool alt);
// The key that types a Windows ANSI character. Characters without a key of
// their own (punctuation, letters beyond ASCII) come with vk 0.
KeyInput KeyForChar(char ch, bool alt = false);

}  // namespace platform::screen
