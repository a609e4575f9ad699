/*
 * Translates between virtual keys and characters. KeyFor derives the character from a key and its
 * modifiers; KeyForChar picks the key for a character and passes it to KeyFor, so both routes give
 * the same KeyInput.
 */
#include "screen/keys.h"

#include "platform/user.h"

namespace platform::screen {

KeyInput KeyFor(UINT vk, bool shift, bool ctrl, bool alt) {
  char ch = 0;
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) {
      // Ctrl wins over shift here: 'C' gives 3 with or without it.
      ch = static_cast<char>(vk - 'A' + 1);
    } else {
      ch = static_cast<char>(shift ? vk : vk + ('a' - 'A'));
    }
  } else if (vk >= '0' && vk <= '9') {
    ch = ctrl ? 0 : static_cast<char>(vk);
  } else {
    switch (vk) {
      case VK_SPACE:
        ch = ' ';
        break;
      case VK_RETURN:
        ch = '\r';
        break;
      case VK_TAB:
        ch = '\t';
        break;
      case VK_ESCAPE:
        ch = 0x1B;
        break;
      case VK_BACK:
        ch = 0x08;
        break;
      default:
        break;
    }
  }
  return KeyInput{vk, ch, shift, ctrl, alt};
}

KeyInput KeyForChar(char ch, bool alt) {
  // Where char is signed, bytes from 0x80 up would be negative; unsigned, they miss the ranges
  // below and reach the default.
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return KeyFor(c - ('a' - 'A'), false, false, alt);
  if (c >= 'A' && c <= 'Z') return KeyFor(c, true, false, alt);
  if (c >= '0' && c <= '9') return KeyFor(c, false, false, alt);
  switch (c) {
    case ' ':
      return KeyFor(VK_SPACE, false, false, alt);
    case '\r':
    // A line feed arrives as '\r', the character KeyFor gives for VK_RETURN.
    case '\n':
      return KeyFor(VK_RETURN, false, false, alt);
    case '\t':
      return KeyFor(VK_TAB, false, false, alt);
    case 0x1B:
      return KeyFor(VK_ESCAPE, false, false, alt);
    case 0x08:
    case 0x7F:
      return KeyFor(VK_BACK, false, false, alt);
    default:
      break;
  }
  return KeyInput{0, ch, false, false, alt};
}

}  // namespace platform::screen
