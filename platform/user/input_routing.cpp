// How input finds its window. Input waits in the queue in order with the
// posted messages and is routed only when GetMessage or PeekMessage takes
// it, against the state of that moment. The rules, in the order they apply:
// - Keys go first to menu tracking: an open menu, the menu bar (F10, Alt,
//   Alt+letter) and the system menu (TrackKey). What it leaves goes to the
//   focus when the focus lies in the active window, else to the active
//   window itself; the active window is the top visible, enabled top-level
//   window. The program's loop offers the message to the dialog manager
//   (IsDialogMessage: Tab, the arrows between buttons, Enter, Escape and
//   mnemonics) before the focused control's procedure sees it.
// - While the active window is an icon its controls are hidden: Enter
//   restores it, Escape and Alt+F4 go to the window itself, and every other
//   key is dropped.
// - The mouse goes to what the screen showed under it when it was drawn:
//   the menu bar, a popup's items and the system menu box to menu tracking;
//   anything else first closes an open menu, then goes to the top-level
//   window under it (its caption, minimise box or icon) or to the control
//   under it, which a press or double click also activates.
// - A box takes no input that was queued before it was shown.
// - A lock refuses input: a disabled or hidden top-level window takes no key
//   and no click (a modal box disables its owner), a disabled or hidden
//   control takes no click, and the menus of a window that cannot take
//   input do not open (InputAllowed).
#include "platform/platform.h"
#include "wm.h"

namespace platform::wm {

namespace {

// The window keys go to: the focus when it lies in the active window, else
// the active window itself.
HWND KeyTarget() {
  HWND active = ActiveWindow();
  if (!active) return 0;
  HWND focus = D().focus;
  return focus && TopLevelOf(focus) == active ? focus : active;
}

// A minimised window's controls are hidden: Enter restores the window,
// Escape (which its dialog keys make Cancel) and Alt+F4 go to the window
// itself, and every other key is dropped.
bool IconKey(Queued &q, HWND *target) {
  Window *top = Find(ActiveWindow());
  if (!top || !top->iconic) return true;
  bool plain = !q.key.alt && !q.key.ctrl && !q.key.shift;
  if (plain && q.key.vk == VK_RETURN && !top->disabled)
    Post(top->hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  bool close = q.key.alt && !q.key.ctrl && !q.key.shift && q.key.vk == VK_F4;
  if (!close && !(plain && q.key.vk == VK_ESCAPE)) return false;
  *target = top->hwnd;
  return true;
}

bool TakeKey(Queued &q) {
  if (TrackKey(q.key)) return false;
  HWND target = KeyTarget();
  if (!IconKey(q, &target)) return false;
  Window *top = Find(TopLevelOf(target));
  if (!target || !top || top->disabled) return false;
  bool system = q.key.alt || q.key.vk == VK_F10 || q.key.vk == VK_MENU;
  q.msg.hwnd = target;
  q.msg.message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
  q.msg.wParam = q.key.vk;
  q.msg.lParam = KeyLParam(q.key);
  return true;
}

bool TakeMouse(Queued &q) {
  const MouseInput &m = q.mouse;
  if (m.area == HitArea::MenuBarItem || m.area == HitArea::PopupItem ||
      m.area == HitArea::SystemMenuBox) {
    if (m.area == HitArea::PopupItem || Find(m.window)) TrackMouse(m);
    return false;
  }
  TrackMouse(m);  // anything else closes an open menu
  Window *top = Find(m.window);
  if (!top || top->kind != Kind::TopLevel || top->disabled || !top->visible) return false;
  switch (m.area) {
    case HitArea::MinimizeBox:
      if (m.action == MouseAction::Down) Post(m.window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      return false;
    case HitArea::Icon:
      if (m.action == MouseAction::Down || m.action == MouseAction::DoubleClick)
        Post(m.window, WM_SYSCOMMAND, SC_RESTORE, 0);
      return false;
    case HitArea::Caption:
      // A double click on the caption maximises the window, or restores it.
      if (m.action == MouseAction::DoubleClick && (top->style & WS_MAXIMIZEBOX))
        Post(m.window, WM_SYSCOMMAND, top->maximized ? SC_RESTORE : SC_MAXIMIZE, 0);
      if (m.action == MouseAction::Down) Activate(m.window);
      return false;
    case HitArea::Client:
      if (m.action == MouseAction::Down) Activate(m.window);
      return false;
    case HitArea::Control: {
      Window *c = Find(m.control);
      if (!c || TopLevelOf(m.control) != m.window || c->disabled || !c->visible) return false;
      q.msg.hwnd = m.control;
      q.msg.lParam = MAKELPARAM(m.col, m.row);
      WPARAM keys = (WPARAM)((m.shift ? MK_SHIFT : 0) | (m.ctrl ? MK_CONTROL : 0));
      switch (m.action) {
        case MouseAction::Down:
          q.msg.message = WM_LBUTTONDOWN;
          q.msg.wParam = keys;
          break;
        case MouseAction::DoubleClick:
          q.msg.message = WM_LBUTTONDBLCLK;
          q.msg.wParam = keys;
          break;
        case MouseAction::WheelUp:
        case MouseAction::WheelDown:
          q.msg.message = WM_MOUSEWHEEL;
          q.msg.wParam = (WPARAM)(int16_t)(m.action == MouseAction::WheelUp ? 120 : -120);
          break;
      }
      if (m.action == MouseAction::Down || m.action == MouseAction::DoubleClick) Activate(m.window);
      return Find(m.control) != nullptr;
    }
    default:
      return false;
  }
}

}  // namespace

// A key pressed or a click made before a box was shown, such as Enter on
// the icon meant to restore it, never answers the box: it is dropped.
bool BeforeItsBox(const Queued &q) {
  Window *top = Find(TopLevelOf(q.msg.hwnd));
  return top && top->owner && q.serial <= top->inputBeforeShow;
}

bool TakeInput(Queued &q) {
  bool taken = true;
  if (q.input == Input::Key) taken = TakeKey(q);
  if (q.input == Input::Mouse) taken = TakeMouse(q);
  return taken && !(q.input != Input::None && BeforeItsBox(q));
}

}  // namespace platform::wm
