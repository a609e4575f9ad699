// Desktop views built straight from the program's dialog templates, as the
// window manager would show them, for layout and drawing tests that need
// no window manager.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app_resources.h"
#include "platform/desktop.h"

namespace pagelark::test {

// Finds a template by its exact, case-sensitive name. An unknown name ends the process, so callers
// use the reference without a check.
inline const DIALOGRESOURCE &Template(const char *name) {
  for (int i = 0; i < DIALOG_COUNT; ++i) {
    if (std::strcmp(DIALOG_TABLE[i].name, name) == 0) return DIALOG_TABLE[i];
  }
  std::abort();
}

inline platform::ControlKind KindOf(const DIALOGITEMRESOURCE &item) {
  using platform::ControlKind;
  if (std::strcmp(item.className, "LISTBOX") == 0) return ControlKind::ListBox;
  if (std::strcmp(item.className, "BUTTON") == 0) {
    // The low four bits of a button's style are its type; the bits above are separate flags and
    // must be masked off before comparing.
    DWORD type = item.style & 0xF;
    if (type == BS_GROUPBOX) return ControlKind::GroupBox;
    return type == BS_DEFPUSHBUTTON ? ControlKind::DefPushButton : ControlKind::PushButton;
  }
  // Every class other than LISTBOX and BUTTON ends up here and counts as static text.
  return (item.style & 0xF) == SS_CENTER ? ControlKind::CenteredText : ControlKind::Text;
}

// Copies the template's geometry unscaled and derives the flags from its style bits. Enabled,
// active and visible are simply set, since no window manager is there to decide them.
inline platform::WindowView ViewOf(const char *name, HWND hwnd, HWND owner = 0) {
  const DIALOGRESOURCE &t = Template(name);
  platform::WindowView w{};
  w.hwnd = hwnd;
  w.owner = owner;
  w.caption = t.caption ? t.caption : "";
  w.x = t.x;
  w.y = t.y;
  w.cx = t.cx;
  w.cy = t.cy;
  w.absolute = (t.style & DS_ABSALIGN) != 0;
  w.hasCaption = true;
  w.hasSysMenu = (t.style & WS_SYSMENU) != 0;
  w.hasMinimizeBox = (t.style & WS_MINIMIZEBOX) != 0;
  w.enabled = true;
  w.active = true;
  for (int i = 0; i < t.count; ++i) {
    const DIALOGITEMRESOURCE &item = t.items[i];
    platform::ControlView c{};
    // Control handles follow the window's in template order: with hwnd 0x100 the first control is
    // 0x101 and the third 0x103. Views used together need handles far enough apart not to overlap.
    c.hwnd = static_cast<HWND>(hwnd + 1 + i);
    c.id = item.id;
    c.kind = KindOf(item);
    c.text = item.text ? item.text : "";
    c.x = item.x;
    c.y = item.y;
    c.cx = item.cx;
    c.cy = item.cy;
    c.visible = true;
    c.enabled = true;
    c.isDefault = c.kind == platform::ControlKind::DefPushButton;
    c.border = (item.style & WS_BORDER) != 0;
    c.vscroll = (item.style & WS_VSCROLL) != 0;
    c.caretIndex = -1;
    c.redraw = true;
    w.controls.push_back(c);
  }
  return w;
}

inline platform::MenuItemView BarItem(const char *text, UINT id, bool popup) {
  platform::MenuItemView m{};
  m.text = text;
  m.id = id;
  m.popup = popup;
  return m;
}

// The main window as it stands after its first show.
inline platform::WindowView MainView(HWND hwnd = 0x100) {
  platform::WindowView w = ViewOf("Pagelark", hwnd);
  w.caption = "Pagelark";
  w.menuBar = {BarItem("&Printers", 0, true), BarItem("&Special", 0, true),
               BarItem("&About", 38, false)};
  // Index 2 is the About entry, so this depends on the order of the list above.
  w.menuBar[2].rightJustified = true;
  for (platform::ControlView &c : w.controls) {
    if (c.id == 17) c.text = "Run Minimized";
    // The kind is checked as well as the id, so a control of another kind with the same id keeps
    // its template text.
    if (c.id == 15 && c.kind == platform::ControlKind::Text) c.text = "PostScript Printer on LPT1:";
    if (c.id == 14 && c.kind == platform::ControlKind::Text) c.text = "C:\\FONTS";
    if (c.id == 13) c.text = "0";
  }
  return w;
}

// Returns the first match in template order, or null. The pointer goes into w.controls, so it is
// good only while w lives and the vector does not grow.
inline platform::ControlView *ControlById(platform::WindowView &w, int id) {
  for (platform::ControlView &c : w.controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

}  // namespace pagelark::test
