#include "terminal/keymap.h"

#include <curses.h>
#include <term.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/user.h"
#include "screen/keys.h"
#include "screen/text.h"

namespace platform::terminal {
namespace {

// The modifier number of xterm's extended sequences: 1 plus shift (1), alt
// (2) and ctrl (4).
KeyName WithModifier(UINT vk, int modifier) {
  int bits = modifier - 1;
  return KeyName{vk, (bits & 1) != 0, (bits & 4) != 0, (bits & 2) != 0};
}

}  // namespace

void KeyMap::Bind(int code, KeyName name) {
  if (code > 0) codes_.emplace(code, name);
}

void KeyMap::BindSequence(const char *sequence, KeyName name) {
  if (sequence == nullptr || sequence == reinterpret_cast<char *>(-1) || sequence[0] == 0) return;
  int code = key_defined(sequence);
  if (code == 0) {
    // Unknown to the terminal description: teach it to ncurses.
    if (nextCode_ == 0) nextCode_ = KEY_MAX + 1;
    while (char *bound = keybound(nextCode_, 0)) {  // the caller frees keybound's copy
      std::free(bound);
      ++nextCode_;
    }
    code = nextCode_++;
    if (define_key(sequence, code) != OK) return;
  }
  Bind(code, name);
}

void KeyMap::Load() {
  const struct {
    int code;
    KeyName name;
  } fixed[] = {
      {KEY_UP, {VK_UP, false, false, false}},
      {KEY_DOWN, {VK_DOWN, false, false, false}},
      {KEY_LEFT, {VK_LEFT, false, false, false}},
      {KEY_RIGHT, {VK_RIGHT, false, false, false}},
      {KEY_HOME, {VK_HOME, false, false, false}},
      {KEY_END, {VK_END, false, false, false}},
      {KEY_A1, {VK_HOME, false, false, false}},
      {KEY_C1, {VK_END, false, false, false}},
      {KEY_PPAGE, {VK_PRIOR, false, false, false}},
      {KEY_NPAGE, {VK_NEXT, false, false, false}},
      {KEY_A3, {VK_PRIOR, false, false, false}},
      {KEY_C3, {VK_NEXT, false, false, false}},
      {KEY_BTAB, {VK_TAB, true, false, false}},
      {KEY_SLEFT, {VK_LEFT, true, false, false}},
      {KEY_SRIGHT, {VK_RIGHT, true, false, false}},
      {KEY_SR, {VK_UP, true, false, false}},
      {KEY_SF, {VK_DOWN, true, false, false}},
      {KEY_SHOME, {VK_HOME, true, false, false}},
      {KEY_SEND, {VK_END, true, false, false}},
      {KEY_SPREVIOUS, {VK_PRIOR, true, false, false}},
      {KEY_SNEXT, {VK_NEXT, true, false, false}},
      {KEY_ENTER, {VK_RETURN, false, false, false}},
      {KEY_BACKSPACE, {VK_BACK, false, false, false}},
      {KEY_DC, {VK_DELETE, false, false, false}},
  };
  for (const auto &k : fixed) Bind(k.code, k.name);
  for (int n = 1; n <= 12; ++n) {
    UINT vk = static_cast<UINT>(VK_F1 + n - 1);
    Bind(KEY_F(n), KeyName{vk, false, false, false});
    Bind(KEY_F(n + 12), KeyName{vk, true, false, false});
    Bind(KEY_F(n + 24), KeyName{vk, false, true, false});
    Bind(KEY_F(n + 36), KeyName{vk, true, true, false});
    Bind(KEY_F(n + 48), KeyName{vk, false, false, true});
  }

  // The modified cursor keys, by their terminfo names (kUP2 is Shift+Up)
  // and, for descriptions without them (TERM=screen under tmux), by the
  // sequences xterm and tmux send.
  const struct {
    const char *name;
    char final;  // of "ESC [ 1 ; m X"
    UINT vk;
  } cursor[] = {{"kUP", 'A', VK_UP},    {"kDN", 'B', VK_DOWN},  {"kRIT", 'C', VK_RIGHT},
                {"kLFT", 'D', VK_LEFT}, {"kHOM", 'H', VK_HOME}, {"kEND", 'F', VK_END}};
  for (const auto &k : cursor) {
    for (int m = 2; m <= 8; ++m) {
      std::string name = std::string(k.name) + std::to_string(m);
      BindSequence(tigetstr(const_cast<char *>(name.c_str())), WithModifier(k.vk, m));
      char seq[16];
      std::snprintf(seq, sizeof seq, "\033[1;%d%c", m, k.final);
      BindSequence(seq, WithModifier(k.vk, m));
    }
  }
  const struct {
    const char *name;
    int number;  // of "ESC [ n ; m ~"
    UINT vk;
  } paging[] = {{"kPRV", 5, VK_PRIOR}, {"kNXT", 6, VK_NEXT}};
  for (const auto &k : paging) {
    for (int m = 2; m <= 8; ++m) {
      std::string name = std::string(k.name) + std::to_string(m);
      BindSequence(tigetstr(const_cast<char *>(name.c_str())), WithModifier(k.vk, m));
      char seq[16];
      std::snprintf(seq, sizeof seq, "\033[%d;%d~", k.number, m);
      BindSequence(seq, WithModifier(k.vk, m));
    }
  }
  // Home and End as the other terminals send them, whatever TERM says
  // (tmux sends the VT220 forms to a pane of any type).
  const struct {
    const char *sequence;
    UINT vk;
  } homeEnd[] = {{"\033[1~", VK_HOME}, {"\033[4~", VK_END}, {"\033[7~", VK_HOME},
                 {"\033[8~", VK_END},  {"\033[H", VK_HOME}, {"\033[F", VK_END},
                 {"\033OH", VK_HOME},  {"\033OF", VK_END}};
  for (const auto &k : homeEnd) BindSequence(k.sequence, KeyName{k.vk, false, false, false});
  BindSequence("\033[Z", KeyName{VK_TAB, true, false, false});
  BindSequence("\033[1;3S", KeyName{VK_F4, false, false, true});
}

bool KeyMap::FromCode(int code, KeyInput *out) const {
  auto it = codes_.find(code);
  if (it == codes_.end()) return false;
  const KeyName &k = it->second;
  *out = screen::KeyFor(k.vk, k.shift, k.ctrl, k.alt);
  return true;
}

bool KeyMap::FromChar(wchar_t ch, bool alt, KeyInput *out) {
  if (ch == 0) return false;
  if (ch == '\t' || ch == '\r' || ch == '\n' || ch == 0x7F || ch == 0x08 || ch == 0x1B) {
    *out = screen::KeyForChar(static_cast<char>(ch == 0x7F ? 0x08 : ch), alt);
    return true;
  }
  if (ch < 0x20) {  // Ctrl with a letter
    *out = screen::KeyFor(static_cast<UINT>('A' + ch - 1), false, true, alt);
    return true;
  }
  unsigned char ansi = screen::UnicodeToAnsi(static_cast<char32_t>(ch));
  if (ansi == 0) return false;
  *out = screen::KeyForChar(static_cast<char>(ansi), alt);
  return true;
}

}  // namespace platform::terminal
