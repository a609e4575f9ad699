/*
 * Picks the one text the status line shows from a desktop view, without keeping any state. A
 * running job comes first, then a message left in the progress view, and only then the key hints,
 * which follow the menu, the active window and its focused control in that order.
 */
#include "status.h"

#include <cmath>
#include <cstdio>

namespace platform::screen {
namespace {

// 43363 as "43,363".
std::string Grouped(unsigned long n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits remains: 1234567 gets one at i = 1 (6 left)
    // and i = 4 (3 left). The test on i keeps 363 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Progress(const ProgressView &p) {
  char line[160];
  // The product is taken in 64 bits, as done * 100 can overflow a 32-bit unsigned long. The total
  // must not be 0, which StatusText checks.
  unsigned long percent = (unsigned long)((unsigned long long)p.done * 100 / p.total);
  int n = std::snprintf(line, sizeof line, "%s of %s bytes, %lu%%", Grouped(p.done).c_str(),
                        Grouped(p.total).c_str(), percent);
  if (p.elapsedMs > 0 && p.done > 0) {
    double rate = p.done * 1000.0 / (double)p.elapsedMs;
    // With 43363 of 100000 bytes done in 2000 ms, the rate is 21681.5 bytes/s and the 56637 left
    // take 2.6 s, shown as 3.
    unsigned long left = (unsigned long)std::lround((p.total - p.done) / rate);
    std::snprintf(line + n, sizeof line - (size_t)n, ", %.1f KB/s, %lu s left", rate / 1024.0,
                  left);
  }
  return line;
}

const WindowView *ActiveWindow(const DesktopView &view) {
  for (const WindowView &w : view.windows) {
    if (w.active) return &w;
  }
  return nullptr;
}

// The keys of what has the focus, and the full text it may show cut.
std::string Keys(const DesktopView &view) {
  if (view.menu.active) return "Arrows Move  Enter Choose  Esc Close";
  const WindowView *w = ActiveWindow(view);
  if (w == nullptr) return "";
  if (w->iconic) return "Enter Restore  Alt+Space Menu  Esc Cancel";
  for (const ControlView &c : w->controls) {
    if (!c.focused) continue;
    if (c.kind == ControlKind::ListBox) {
      std::string keys = c.multiSelect
                             ? "Tab Next  Space Select  Enter Choose  F10 Menu  Esc Cancel"
                             : "Tab Next  Enter Choose  F10 Menu  Esc Cancel";
      // The caret may be on no item, so the index is checked before the item's text is added.
      if (c.caretIndex >= 0 && c.caretIndex < (int)c.items.size())
        keys += " | " + c.items[c.caretIndex].text;
      if (!c.caretNote.empty()) keys += "  " + c.caretNote;
      return keys;
    }
    return "Tab Next  Enter Press  F10 Menu  Esc Cancel | " + view.currentDirectory;
  }
  return "Tab Next  F10 Menu  Esc Cancel";
}

}  // namespace

std::string StatusText(const DesktopView &view) {
  const ProgressView &p = view.progress;
  if (p.total > 0) return Progress(p);
  if (!p.text.empty()) return p.text;
  return Keys(view);
}

}  // namespace platform::screen
