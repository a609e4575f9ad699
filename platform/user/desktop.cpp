// The desktop as front ends see it: the view to draw, input to inject, and
// the front end the message loop idles in.
#include <algorithm>

#include "platform/platform.h"
#include "wm.h"

namespace platform {

namespace wm {

namespace {

ControlKind KindOf(const Window *w) {
  if (w->kind == Kind::ListBox) return ControlKind::ListBox;
  if (w->kind == Kind::Button) {
    DWORD type = w->style & 0xF;
    if (type == BS_GROUPBOX) return ControlKind::GroupBox;
    return type == BS_DEFPUSHBUTTON ? ControlKind::DefPushButton : ControlKind::PushButton;
  }
  return (w->style & 0xF) == SS_CENTER ? ControlKind::CenteredText : ControlKind::Text;
}

ControlView ViewOfControl(const Window *c, HWND defaultButton) {
  ControlView v{};
  v.hwnd = c->hwnd;
  v.id = (int16_t)c->id;
  v.kind = KindOf(c);
  v.text = c->text;
  v.x = c->x;
  v.y = c->y;
  v.cx = c->cx;
  v.cy = c->cy;
  v.visible = c->visible;
  v.enabled = !c->disabled;
  v.focused = D().focus == c->hwnd;
  v.isDefault = c->hwnd == defaultButton;
  v.border = (c->style & WS_BORDER) != 0;
  v.vscroll = (c->style & WS_VSCROLL) != 0;
  v.topIndex = c->list.top;
  v.caretIndex = c->list.items.empty() ? -1 : c->list.caret;
  v.multiSelect = (c->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  v.redraw = c->list.redraw;
  v.itemCount = c->list.items.size();
  int rows = c->list.visibleRows > 0 ? c->list.visibleRows : std::max(1, c->cy / 8);
  for (int i = c->list.top; i < v.itemCount && i < c->list.top + rows; ++i) {
    const ListEntry &e = c->list.items[i];
    v.items.push_back({e.text, e.selected});
  }
  return v;
}

// The built-in front end: draws nothing and waits on the wait sources.
class WaitOnlyFrontEnd : public FrontEnd {
 public:
  void Idle(bool mayBlock) override { WaitForEvents(mayBlock ? -1 : WAIT_PENDING); }
  void Refresh() override {}
  void Beep() override {}
};

WaitOnlyFrontEnd &BuiltIn() {
  static WaitOnlyFrontEnd *frontEnd = new WaitOnlyFrontEnd;
  return *frontEnd;
}

FrontEnd *current = nullptr;

// The window keys go to: the focus when it lies in the active window, else
// the active window itself.
HWND KeyTarget() {
  HWND active = ActiveWindow();
  if (!active) return 0;
  HWND focus = D().focus;
  return focus && TopLevelOf(focus) == active ? focus : active;
}

bool TakeKey(Queued &q) {
  if (TrackKey(q.key)) return false;
  HWND target = KeyTarget();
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

void QueueInput(Queued q) {
  q.msg.time = MessageTime();
  D().queue.push_back(q);
}

}  // namespace

bool TakeInput(Queued &q) {
  if (q.input == Input::Key) return TakeKey(q);
  if (q.input == Input::Mouse) return TakeMouse(q);
  return true;
}

}  // namespace wm

using namespace wm;

DesktopView SnapshotDesktop() {
  DesktopView view;
  HWND active = ActiveWindow();
  for (HWND h : D().zorder) {
    Window *w = Find(h);
    if (!w || !w->visible) continue;
    WindowView v{};
    v.hwnd = h;
    v.owner = w->owner;
    v.caption = w->text;
    v.x = w->x;
    v.y = w->y;
    v.cx = w->cx;
    v.cy = w->cy;
    v.absolute = w->absolute;
    v.hasCaption = (w->style & WS_CAPTION) == WS_CAPTION;
    v.hasSysMenu = (w->style & WS_SYSMENU) != 0;
    v.hasMinimizeBox = (w->style & WS_MINIMIZEBOX) != 0;
    v.iconic = w->iconic;
    v.enabled = !w->disabled;
    v.active = h == active;
    v.messageBox = w->messageBox;
    HWND defaultButton = DefaultButton(h);
    for (HWND c : w->children)
      if (Window *cw = Find(c)) v.controls.push_back(ViewOfControl(cw, defaultButton));
    v.menuBar = ViewOfMenu(w->menu);
    view.windows.push_back(v);
  }
  view.menu = D().track;
  view.waitCursor = D().waitCursor;
  return view;
}

unsigned long DesktopGeneration() {
  return D().generation;
}

void InjectKey(const KeyInput &key) {
  Queued q;
  q.input = Input::Key;
  q.key = key;
  QueueInput(q);
}

void InjectMouse(const MouseInput &mouse) {
  Queued q;
  q.input = Input::Mouse;
  q.mouse = mouse;
  QueueInput(q);
}

void SetListVisibleRows(HWND listBox, int rows) {
  Window *w = Find(listBox);
  if (!w || w->kind != Kind::ListBox || rows < 1 || w->list.visibleRows == rows) return;
  w->list.visibleRows = rows;
  Touch();
}

void SetFrontEnd(FrontEnd *frontEnd) {
  current = frontEnd;
}

FrontEnd *CurrentFrontEnd() {
  return current ? current : &BuiltIn();
}

}  // namespace platform

namespace platform {

void ResetDesktop() {
  using namespace wm;
  Desktop &d = D();
  EndMenu();
  while (!d.zorder.empty()) DestroyWindow(d.zorder.back());
  std::vector<HWND> rest;
  for (const auto &entry : d.windows) rest.push_back(entry.first);
  for (HWND h : rest) DestroyWindow(h);
  while (!d.menus.empty()) FreeMenu(d.menus.begin()->first);
  d.classes.clear();
  d.queue.clear();
  d.peerQueue.clear();
  d.pendingSends.clear();
  d.quitPending = false;
  d.focus = 0;
  d.lastActive = 0;
  d.waitCursor = false;
  Touch();
}

}  // namespace platform
