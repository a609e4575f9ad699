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
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Progress(const ProgressView &p, int width) {
  char line[160];
  unsigned long percent = (unsigned long)((unsigned long long)p.done * 100 / p.total);
  int n = std::snprintf(line, sizeof line, "%s of %s bytes, %lu%%", Grouped(p.done).c_str(),
                        Grouped(p.total).c_str(), percent);
  // A word from the job (the printer takes nothing) stands in for the rate
  // and the time left, which would be untrue.
  if (!p.text.empty()) {
    std::snprintf(line + n, sizeof line - (size_t)n, "; %s", p.text.c_str());
  } else if (p.elapsedMs > 0 && p.done > 0) {
    double rate = p.done * 1000.0 / (double)p.elapsedMs;
    unsigned long left = (unsigned long)std::lround((p.total - p.done) / rate);
    int all = n + std::snprintf(line + n, sizeof line - (size_t)n, ", %.1f KB/s, %lu s left",
                                rate / 1024.0, left);
    if (width > 0 && all > width) line[n] = '\0';
  }
  return line;
}

const WindowView *ActiveWindow(const DesktopView &view) {
  for (const WindowView &w : view.windows) {
    if (w.active) return &w;
  }
  return nullptr;
}

// A button's label without its mnemonic mark.
std::string Label(const std::string &text) {
  std::string label;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    label += text[i];
  }
  return label;
}

// The keys of a box: Enter presses the button it names, Escape the Cancel
// button (or closes a box without one), Tab moves when there is more than
// one button.
std::string BoxKeys(const WindowView &box) {
  std::string enter, escape = "Close";
  int buttons = 0;
  for (const ControlView &c : box.controls) {
    if (c.kind != ControlKind::PushButton && c.kind != ControlKind::DefPushButton) continue;
    if (!c.visible) continue;
    ++buttons;
    if (c.isDefault) enter = Label(c.text);
    if (c.id == 2) escape = Label(c.text);  // IDCANCEL
  }
  std::string keys = buttons > 1 ? "Tab Next  " : "";
  if (!enter.empty()) {
    keys += "Enter ";
    keys += enter;
    keys += "  ";
  }
  keys += "Esc ";
  keys += escape;
  return keys;
}

// The keys of what has the focus, and the full text it may show cut.
std::string Keys(const DesktopView &view) {
  if (view.menu.active) return "Arrows Move  Enter Choose  Esc Close";
  const WindowView *w = ActiveWindow(view);
  if (w == nullptr) return "";
  if (w->iconic) return "Enter Restore  Alt+Space Menu  Esc Cancel";
  if (w->owner != 0) return BoxKeys(*w);
  for (const ControlView &c : w->controls) {
    if (!c.focused) continue;
    if (c.kind == ControlKind::ListBox) {
      std::string keys = c.multiSelect
                             ? "Tab Next  Space Select  Enter Choose  F10 Menu  Esc Cancel"
                             : "Tab Next  Enter Choose  F10 Menu  Esc Cancel";
      if (c.caretIndex < 0) return keys;
      keys += " | ";
      keys += c.caretText;
      if (!c.caretNote.empty()) {
        keys += "  ";
        keys += c.caretNote;
      }
      return keys;
    }
    return "Tab Next  Enter Press  F10 Menu  Esc Cancel | " + view.currentDirectory;
  }
  return "Tab Next  F10 Menu  Esc Cancel";
}

}  // namespace

std::string StatusText(const DesktopView &view, int width) {
  const ProgressView &p = view.progress;
  if (p.total > 0) return Progress(p, width);
  if (!p.text.empty()) return p.text;
  return Keys(view);
}

}  // namespace platform::screen
