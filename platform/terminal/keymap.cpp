/*
 * Builds the table from escape sequences to keys that the input decoder looks up, and turns single
 * characters into keys. Sequences asks the terminal's description first and then adds the common
 * xterm and VT220 forms, which fill only the gaps because the first binding holds. The description
 * must already be loaded, since tigetstr reads it. FromChar needs no table and handles what
 * arrives outside a known sequence.
 */
#include "keymap.h"

#include <curses.h>
#include <term.h>

#include <cstdio>

#include "platform/user.h"
#include "screen/keys.h"
#include "screen/text.h"

namespace platform::terminal {
namespace {

// The modifier number of xterm's extended sequences: 1 plus shift (1), alt
// (2) and ctrl (4).
KeyName WithModifier(UINT vk, int modifier) {
  // Alt is the 2 and Ctrl the 4, while KeyName lists Ctrl before Alt. Modifier 6 gives bits 5, so
  // Shift and Ctrl.
  int bits = modifier - 1;
  return KeyName{vk, (bits & 1) != 0, (bits & 4) != 0, (bits & 2) != 0};
}

KeyName Plain(UINT vk) {
  return KeyName{vk, false, false, false};
}

class Table {
 public:
  // The first binding of a sequence holds: the description's come first.
  void Add(const char *sequence, KeyName name) {
    // tigetstr returns null for an absent capability and -1 for a name that is no string.
    // Sequences without a leading Escape, such as a one-byte Backspace, are left to FromChar, and
    // a lone Escape must stay out because the decoder settles it by the delay.
    if (sequence == nullptr || sequence == reinterpret_cast<const char *>(-1) ||
        sequence[0] != 0x1B || sequence[1] == 0)
      return;
    // emplace leaves an existing entry alone, which makes the order of the Add calls matter. The
    // key is a copy, so callers may reuse their buffer.
    map_.emplace(sequence, name);
  }
  void AddCap(const char *cap, KeyName name) { Add(tigetstr(const_cast<char *>(cap)), name); }
  // Moves the map out, so it is called once, when the table is complete.
  std::map<std::string, KeyName> Take() { return std::move(map_); }

 private:
  std::map<std::string, KeyName> map_;
};

}  // namespace

std::map<std::string, KeyName> KeyMap::Sequences() {
  Table t;
  // The scroll capabilities kri and kind serve as Shift+Up and Shift+Down, and the keypad corners
  // double as Home, End and the page keys.
  const struct {
    const char *cap;
    KeyName name;
  } caps[] = {
      {"kcuu1", Plain(VK_UP)},
      {"kcud1", Plain(VK_DOWN)},
      {"kcub1", Plain(VK_LEFT)},
      {"kcuf1", Plain(VK_RIGHT)},
      {"khome", Plain(VK_HOME)},
      {"kend", Plain(VK_END)},
      {"ka1", Plain(VK_HOME)},
      {"kc1", Plain(VK_END)},
      {"kpp", Plain(VK_PRIOR)},
      {"knp", Plain(VK_NEXT)},
      {"ka3", Plain(VK_PRIOR)},
      {"kc3", Plain(VK_NEXT)},
      {"kent", Plain(VK_RETURN)},
      {"kdch1", Plain(VK_DELETE)},
      {"kbs", Plain(VK_BACK)},
      {"kcbt", {VK_TAB, true, false, false}},
      {"kLFT", {VK_LEFT, true, false, false}},
      {"kRIT", {VK_RIGHT, true, false, false}},
      {"kri", {VK_UP, true, false, false}},
      {"kind", {VK_DOWN, true, false, false}},
      {"kHOM", {VK_HOME, true, false, false}},
      {"kEND", {VK_END, true, false, false}},
      {"kPRV", {VK_PRIOR, true, false, false}},
      {"kNXT", {VK_NEXT, true, false, false}},
  };
  for (const auto &c : caps) t.AddCap(c.cap, c.name);
  // kf13 to kf60: the function keys with Shift, Ctrl, Ctrl+Shift and Alt.
  for (int n = 1; n <= 12; ++n) {
    UINT vk = static_cast<UINT>(VK_F1 + n - 1);
    const KeyName names[] = {Plain(vk),
                             {vk, true, false, false},
                             {vk, false, true, false},
                             {vk, true, true, false},
                             {vk, false, false, true}};
    for (int group = 0; group < 5; ++group) {
      // Each group of twelve has the modifiers at its index in names: n = 5 with group 2 gives
      // kf29, which is Ctrl+F5.
      std::string cap = "kf" + std::to_string(n + 12 * group);
      t.AddCap(cap.c_str(), names[group]);
    }
  }
  // The modified cursor keys by their extended names (kUP2 is Shift+Up).
  const struct {
    const char *cap;
    UINT vk;
  } modified[] = {{"kUP", VK_UP},     {"kDN", VK_DOWN},  {"kRIT", VK_RIGHT},
                  {"kLFT", VK_LEFT},  {"kHOM", VK_HOME}, {"kEND", VK_END},
                  {"kPRV", VK_PRIOR}, {"kNXT", VK_NEXT}, {"kDC", VK_DELETE}};
  // The suffix is the xterm modifier number, so kUP5 has bits 4 and is Ctrl+Up. Names the terminal
  // does not describe are ignored by Add.
  for (const auto &k : modified) {
    for (int m = 2; m <= 8; ++m)
      t.AddCap((k.cap + std::to_string(m)).c_str(), WithModifier(k.vk, m));
  }

  // The xterm forms, plain ("ESC [ X" and "ESC O X") and modified
  // ("ESC [ 1 ; m X").
  const struct {
    char final;
    UINT vk;
  } letters[] = {{'A', VK_UP},     {'B', VK_DOWN},  {'C', VK_RIGHT}, {'D', VK_LEFT},
                 {'H', VK_HOME},   {'F', VK_END},   {'P', VK_F1},    {'Q', VK_F1 + 1},
                 {'R', VK_F1 + 2}, {'S', VK_F1 + 3}};
  // P to S are F1 to F4. "ESC [ 1 ; 5 C" has modifier 5, bits 4, and is Ctrl+Right.
  for (const auto &k : letters) {
    char seq[16];
    std::snprintf(seq, sizeof seq, "\033[%c", k.final);
    t.Add(seq, Plain(k.vk));
    std::snprintf(seq, sizeof seq, "\033O%c", k.final);
    t.Add(seq, Plain(k.vk));
    for (int m = 2; m <= 8; ++m) {
      std::snprintf(seq, sizeof seq, "\033[1;%d%c", m, k.final);
      t.Add(seq, WithModifier(k.vk, m));
    }
  }
  // The VT220 forms "ESC [ n ~" and "ESC [ n ; m ~".
  const struct {
    int number;
    UINT vk;
  } tilde[] = {{1, VK_HOME},    {3, VK_DELETE},  {4, VK_END},      {5, VK_PRIOR},   {6, VK_NEXT},
               {7, VK_HOME},    {8, VK_END},     {11, VK_F1},      {12, VK_F1 + 1}, {13, VK_F1 + 2},
               {14, VK_F1 + 3}, {15, VK_F1 + 4}, {17, VK_F1 + 5},  {18, VK_F1 + 6}, {19, VK_F1 + 7},
               {20, VK_F1 + 8}, {21, VK_F1 + 9}, {23, VK_F1 + 10}, {24, VK_F1 + 11}};
  // The numbers skip 16 and 22, so they are listed rather than computed. "ESC [ 15 ; 3 ~" is F5
  // with modifier 3, bits 2, hence Alt+F5.
  for (const auto &k : tilde) {
    char seq[16];
    std::snprintf(seq, sizeof seq, "\033[%d~", k.number);
    t.Add(seq, Plain(k.vk));
    for (int m = 2; m <= 8; ++m) {
      std::snprintf(seq, sizeof seq, "\033[%d;%d~", k.number, m);
      t.Add(seq, WithModifier(k.vk, m));
    }
  }
  t.Add("\033[Z", KeyName{VK_TAB, true, false, false});
  t.Add("\033OM", Plain(VK_RETURN));
  return t.Take();
}

// Returns false and leaves *out alone when the character has no key; the decoder has removed its
// bytes by then, so it is dropped.
bool KeyMap::FromChar(wchar_t ch, bool alt, KeyInput *out) {
  if (ch == 0) {  // terminals send Ctrl+Space as NUL
    *out = screen::KeyFor(VK_SPACE, false, true, alt);
    return true;
  }
  if (ch == '\t' || ch == '\r' || ch == '\n' || ch == 0x7F || ch == 0x08 || ch == 0x1B) {
    *out = screen::KeyForChar(static_cast<char>(ch == 0x7F ? 0x08 : ch), alt);
    return true;
  }
  // The control code counts from A: 3 gives 'A' + 2, so Ctrl+C.
  if (ch < 0x20) {  // Ctrl with a letter
    *out = screen::KeyFor(static_cast<UINT>('A' + ch - 1), false, true, alt);
    return true;
  }
  // Typed text has to fit code page 1252: the euro sign becomes byte 0x80, while a character
  // outside the page gives 0 and no key.
  unsigned char ansi = screen::UnicodeToAnsi(static_cast<char32_t>(ch));
  if (ansi == 0) return false;
  *out = screen::KeyForChar(static_cast<char>(ansi), alt);
  return true;
}

}  // namespace platform::terminal
