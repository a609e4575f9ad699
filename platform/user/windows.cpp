// Window records and handles, classes, the z-order, activation and focus,
// texts, enabling, window words, icons and cursors.
#include <algorithm>
#include <cstring>

#include "platform/kernel.h"
#include "wm.h"

namespace platform::wm {

// Holds the window records and carries out the calls that show, activate, focus, enable and
// destroy windows. The one Desktop is made at first use and never freed; its table owns the
// records, and Find turns a handle into a pointer. A change of state is typically written to the
// record, counted by Touch and then told to the window procedure through Send. A handler may
// destroy any window, so a record pointer can be dead after a Send and the handle has to be looked
// up again. The z-order runs from bottom to top, and ActiveWindow derives the active window from
// it.
Desktop &D() {
  static Desktop *desktop = [] {
    PlugIntoLoop();
    return new Desktop;
  }();
  return *desktop;
}

void Touch() {
  D().generation++;
}

// Zero and handles of destroyed windows both give null. The pointer survives the creation of other
// windows, since the table holds each record through a unique_ptr.
Window *Find(HWND hwnd) {
  if (hwnd == 0) return nullptr;
  auto it = D().windows.find(hwnd);
  return it == D().windows.end() ? nullptr : it->second.get();
}

HWND TopLevelOf(HWND hwnd) {
  Window *w = Find(hwnd);
  while (w && w->parent) w = Find(w->parent);
  return w ? w->hwnd : 0;
}

// A window is within itself. Only parents are followed, not owners, so a box is not within the
// window that owns it.
bool IsWithin(HWND hwnd, HWND ancestor) {
  for (Window *w = Find(hwnd); w; w = Find(w->parent))
    if (w->hwnd == ancestor) return true;
  return false;
}

// The topmost window that is both visible and enabled. With A, B, C from the bottom, C hidden and
// B disabled, A is active. Being an icon does not rule a window out.
HWND ActiveWindow() {
  const auto &z = D().zorder;
  for (auto it = z.rbegin(); it != z.rend(); ++it) {
    Window *w = Find(*it);
    if (w && w->visible && !w->disabled) return w->hwnd;
  }
  return 0;
}

// Raising a window and telling it are separate: WM_ACTIVATE goes out only when the active window
// differs from the last one recorded. Raising a hidden or disabled window may therefore send
// nothing.
void Activate(HWND hwnd) {
  auto &z = D().zorder;
  auto it = std::find(z.begin(), z.end(), hwnd);
  if (it == z.end()) return;
  z.erase(it);
  z.push_back(hwnd);
  Touch();
  HWND active = ActiveWindow();
  if (active == D().lastActive) return;
  HWND previous = D().lastActive;
  // Recorded before the sends, so that a handler that calls Activate itself compares with the new
  // state.
  D().lastActive = active;
  if (previous) Send(previous, WM_ACTIVATE, 0, active);
  if (active) Send(active, WM_ACTIVATE, 1, previous);
}

Window *NewWindow(Kind kind) {
  Desktop &d = D();
  while (d.nextWindow == 0 || d.windows.count(d.nextWindow)) d.nextWindow++;
  auto w = std::make_unique<Window>();
  w->hwnd = d.nextWindow++;
  w->kind = kind;
  Window *raw = w.get();
  d.windows[raw->hwnd] = std::move(w);
  // Only top-level windows have a place in the z-order; Activate ignores controls and proxies for
  // that reason.
  if (kind == Kind::TopLevel) d.zorder.push_back(raw->hwnd);
  Touch();
  return raw;
}

const ClassRecord *FindClass(LPCSTR name) {
  if (!name || IS_INTRESOURCE(name)) return nullptr;
  for (const ClassRecord &c : D().classes)
    if (lstrcmpi(c.name.c_str(), name) == 0) return &c;
  return nullptr;
}

bool CanTakeFocus(const Window *w) {
  if (!w || !w->visible || w->disabled) return false;
  if (w->kind == Kind::ListBox || w->kind == Kind::Edit) return true;
  // The low four bits of the style hold the button type; a group box is only a frame and takes no
  // focus.
  return w->kind == Kind::Button && (w->style & 0xF) != BS_GROUPBOX;
}

bool IsPushButton(const Window *w) {
  if (!w || w->kind != Kind::Button) return false;
  DWORD type = w->style & 0xF;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// Gives the letter after the first single ampersand, in small form, or 0. A doubled ampersand is
// literal text and is skipped as a pair: Save && E&xit gives x. One at the very end marks nothing.
char Mnemonic(const std::string &text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    unsigned char c = (unsigned char)text[i + 1];
    return (char)((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  }
  return 0;
}

namespace {

void RemoveFromZOrder(HWND hwnd) {
  auto &z = D().zorder;
  z.erase(std::remove(z.begin(), z.end(), hwnd), z.end());
}

// Children first, then the window; records go only after every message.
void DestroyTree(HWND hwnd) {
  Window *w = Find(hwnd);
  if (!w) return;
  // Copied, because handlers run during the loop and may change the list.
  std::vector<HWND> children = w->children;
  for (HWND child : children) DestroyTree(child);
  // A child's handler may have destroyed this window as well; the same holds after the Send below.
  w = Find(hwnd);
  if (!w) return;
  Send(hwnd, WM_NCDESTROY, 0, 0);
  w = Find(hwnd);
  if (!w) return;
  if (w->menu) FreeMenu(w->menu);
  if (w->sysMenu) FreeMenu(w->sysMenu);
  // Must run while the record still exists, since it reads the handle and the socket mark from it.
  WithdrawClass(w);
  if (D().focus == hwnd) D().focus = 0;
  // Cleared without a message, so that a later Activate has no dead window to name as the previous
  // one.
  if (D().lastActive == hwnd) D().lastActive = 0;
  RemoveFromZOrder(hwnd);
  D().windows.erase(hwnd);
}

// Parents hear WM_DESTROY before their children, while the records are still there, so a handler
// can still read its controls. DestroyTree then goes the other way, children first.
void SendDestroy(HWND hwnd) {
  Send(hwnd, WM_DESTROY, 0, 0);
  Window *w = Find(hwnd);
  if (!w) return;
  std::vector<HWND> children = w->children;
  for (HWND child : children) SendDestroy(child);
}

}  // namespace

}  // namespace platform::wm

using namespace platform::wm;

BOOL RegisterClass(const WNDCLASS *wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || IS_INTRESOURCE(wc->lpszClassName))
    return FALSE;
  // Names compare without regard to case: once Main is registered, MAIN is refused.
  if (FindClass(wc->lpszClassName)) return FALSE;
  if (wc->cbWndExtra < 0 || wc->cbWndExtra > 1024) return FALSE;
  ClassRecord c;
  c.name = wc->lpszClassName;
  c.wc = *wc;
  c.wc.lpszClassName = nullptr;  // the caller's buffer need not outlive the call
  c.wc.lpszMenuName = nullptr;
  D().classes.push_back(c);
  return TRUE;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  Window *w = Find(hwnd);
  if (!w || w->kind == Kind::Proxy || index != GWLP_WNDPROC) return 0;
  return (LONG_PTR)w->proc;
}

// Returns the old procedure, which the new one can pass to CallWindowProc. Send reads the
// procedure afresh for each message, so the change counts from the next one. A null procedure is
// refused.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  Window *w = Find(hwnd);
  if (!w || w->kind == Kind::Proxy || index != GWLP_WNDPROC || !value) return 0;
  WINDOWPROC old = w->proc;
  w->proc = (WINDOWPROC)value;
  return (LONG_PTR)old;
}

LRESULT CallWindowProc(WINDOWPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc && Find(hwnd) ? proc(hwnd, message, wParam, lParam) : 0;
}

BOOL DestroyWindow(HWND hwnd) {
  Window *w = Find(hwnd);
  if (!w) return FALSE;
  if (w->kind == Kind::Proxy) {
    // A proxy has no procedure to tell and no place in the z-order; the window in the other copy
    // is left alone.
    D().windows.erase(hwnd);
    return TRUE;
  }
  if (D().track.active && D().track.window == hwnd) EndMenu();
  // Owned windows (a modal box) go first.
  std::vector<HWND> owned;
  // The handles are gathered first, since destroying a window changes the table this loop walks.
  for (const auto &entry : D().windows)
    if (entry.second->owner == hwnd && entry.second->kind == Kind::TopLevel)
      owned.push_back(entry.first);
  for (HWND o : owned) DestroyWindow(o);
  // A handler of an owned box may already have destroyed this window, which is what the caller
  // wanted.
  if (!Find(hwnd)) return TRUE;
  // Asked while the window is still in the z-order; afterwards it could not be told.
  bool wasActive = ActiveWindow() == hwnd;
  // This also covers a focused control inside the window. The focus is cleared before the message,
  // so a handler that asks finds none.
  if (IsWithin(D().focus, hwnd)) {
    HWND old = D().focus;
    D().focus = 0;
    Send(old, WM_KILLFOCUS, 0, 0);
  }
  Window *parent = Find(Find(hwnd) ? Find(hwnd)->parent : 0);
  if (parent) {
    auto &c = parent->children;
    c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
  }
  SendDestroy(hwnd);
  DestroyTree(hwnd);
  // Messages for the dead windows are dropped with them.
  auto &q = D().queue;
  // Has to follow DestroyTree, since a missing record is what marks a message as dead. Messages
  // without a window stay.
  q.erase(std::remove_if(q.begin(), q.end(),
                         [](const Queued &m) { return m.msg.hwnd != 0 && !Find(m.msg.hwnd); }),
          q.end());
  Touch();
  if (wasActive) {
    // This window may already be on top, but it has not been told; Activate sends it WM_ACTIVATE.
    HWND next = ActiveWindow();
    if (next) Activate(next);
  }
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  return Find(hwnd) != nullptr;
}

// The result says whether the window was visible before, not whether the command worked.
BOOL ShowWindow(HWND hwnd, int command) {
  Window *w = Find(hwnd);
  if (!w || w->kind == Kind::Proxy) return FALSE;
  BOOL wasVisible = w->visible;
  switch (command) {
    case SW_HIDE:
      if (!w->visible) return wasVisible;
      w->visible = false;
      Touch();
      Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
      if (w->kind == Kind::TopLevel && ActiveWindow()) Activate(ActiveWindow());
      return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      CloseWindow(hwnd);
      return wasVisible;
    case SW_RESTORE:
      // An icon opens to the size it had; an open window leaves its
      // maximised state.
      if (!w->iconic && w->maximized) {
        w->maximized = false;
        Touch();
        Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->cx, w->cy));
      }
      OpenIcon(hwnd);
      return wasVisible;
    case SW_MAXIMIZE:
      if (w->kind != Kind::TopLevel) return wasVisible;
      if (!w->maximized || w->iconic) {
        w->maximized = true;
        w->iconic = false;
        Touch();
        Send(hwnd, WM_SIZE, SIZE_MAXIMIZED, 0);
      }
      if (Find(hwnd)) Activate(hwnd);
      return wasVisible;
    default:
      break;
  }
  // Other commands simply show the window. One already visible gets no WM_SHOWWINDOW, but a
  // top-level one is still raised.
  if (!w->visible) {
    w->visible = true;
    w->inputBeforeShow = D().inputs;
    Touch();
    Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
  }
  w = Find(hwnd);
  if (w && w->kind == Kind::TopLevel) Activate(hwnd);
  return wasVisible;
}

// Turns the window into an icon and destroys nothing. The maximized mark is kept, so that OpenIcon
// can bring it back.
BOOL CloseWindow(HWND hwnd) {
  Window *w = Find(hwnd);
  if (!w || w->kind != Kind::TopLevel) return FALSE;
  if (!w->iconic) {
    w->iconic = true;
    Touch();
    Send(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
  }
  return TRUE;
}

BOOL IsIconic(HWND hwnd) {
  Window *w = Find(hwnd);
  if (!w) return FALSE;
  if (w->kind == Kind::Proxy) {
    LRESULT r = 0;
    // WM_SIZE is only PeerRequest's sign for the iconic question. An answered question returns
    // true even when the answer is no, so r is tested too; no answer counts as not iconic.
    return PeerRequest(w, WM_SIZE, 0, 0, &r) && r != 0;
  }
  return w->iconic;
}

BOOL IsZoomed(HWND hwnd) {
  Window *w = Find(hwnd);
  return w && w->kind == Kind::TopLevel && w->maximized && !w->iconic;
}

BOOL OpenIcon(HWND hwnd) {
  Window *w = Find(hwnd);
  if (!w) return FALSE;
  // TRUE means that the other copy has queued the request, not that its window is open yet.
  if (w->kind == Kind::Proxy) return PeerRequest(w, WM_SYSCOMMAND, SC_RESTORE, 0, nullptr);
  if (w->kind != Kind::TopLevel) return FALSE;
  if (w->iconic) {
    w->iconic = false;
    Touch();
    // A window maximized and then minimized opens maximized again.
    Send(hwnd, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(w->cx, w->cy));
  }
  if (Find(hwnd)) Activate(hwnd);
  return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) {
  Window *w = Find(hwnd);
  if (!w) return FALSE;
  if (w->kind == Kind::Proxy) return PeerRequest(w, WM_ACTIVATE, 1, 0, nullptr);
  // A control brings up the window it sits in; its order among its siblings is unchanged.
  HWND top = TopLevelOf(hwnd);
  if (!top) return FALSE;
  Activate(top);
  return TRUE;
}

void SetWindowText(HWND hwnd, LPCSTR text) {
  Window *w = Find(hwnd);
  if (!w || w->kind == Kind::Proxy) return;
  // An edit keeps its caret and its password's buffer itself.
  if (w->kind == Kind::Edit) {
    Send(hwnd, WM_SETTEXT, 0, (LPARAM)text);
    return;
  }
  w->text = text ? text : "";
  Touch();
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  Window *w = Find(hwnd);
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!w) return 0;
  // One byte is kept for the ending zero: a size of 5 takes at most 4 characters.
  int n = std::min<int>((int)w->text.size(), size - 1);
  memcpy(buffer, w->text.data(), n);
  buffer[n] = 0;
  return n;
}

// Returns TRUE when the window was disabled before. Focus and z-order are not moved here, but
// ActiveWindow passes over a disabled window from now on.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window *w = Find(hwnd);
  if (!w || w->kind == Kind::Proxy) return FALSE;
  BOOL wasDisabled = w->disabled;
  bool disable = enable == 0;
  if (w->disabled == disable) return wasDisabled;
  w->disabled = disable;
  Touch();
  // The menu may be tracked for a control inside, so its top-level window is compared; a disabled
  // window must not keep an open menu.
  if (D().track.active && disable && TopLevelOf(D().track.window) == hwnd) EndMenu();
  Send(hwnd, WM_ENABLE, disable ? FALSE : TRUE, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window *w = Find(hwnd);
  return w && !w->disabled;
}

HWND SetFocus(HWND hwnd) {
  Desktop &d = D();
  HWND old = d.focus;
  if (hwnd != 0 && (!Find(hwnd) || Find(hwnd)->kind == Kind::Proxy)) return old;
  if (hwnd == old) return old;
  // Set before the messages, so that a WM_KILLFOCUS handler already sees the new focus.
  d.focus = hwnd;
  Touch();
  if (old && Find(old)) Send(old, WM_KILLFOCUS, hwnd, 0);
  // That handler may have moved the focus on or destroyed this window; WM_SETFOCUS would then be
  // untrue.
  if (hwnd && d.focus == hwnd && Find(hwnd)) Send(hwnd, WM_SETFOCUS, old, 0);
  return old;
}

HWND GetFocus(void) {
  return D().focus;
}

HWND GetParent(HWND hwnd) {
  Window *w = Find(hwnd);
  if (!w) return 0;
  return w->parent ? w->parent : w->owner;
}

// The topmost visible window owned directly by this one, or the window itself when there is none.
HWND GetLastActivePopup(HWND hwnd) {
  const std::vector<HWND> &order = D().zorder;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Window *w = Find(*it);
    if (w && w->owner == hwnd && w->visible) return *it;
  }
  return Find(hwnd) ? hwnd : 0;
}

// No rectangle is kept: any call marks the whole screen as changed.
void InvalidateRect(HWND hwnd, LPCRECT, BOOL) {
  if (Find(hwnd) || hwnd == 0) Touch();
}

void UpdateWindow(HWND) {
  if (platform::FrontEnd *fe = platform::CurrentFrontEnd()) fe->Refresh();
}

// The offset counts bytes and the low byte comes first: 0x1234 is stored as 0x34, 0x12. With 4
// extra bytes, offsets 0 to 2 are valid.
WORD GetWindowWord(HWND hwnd, int offset) {
  Window *w = Find(hwnd);
  if (!w || offset < 0 || offset + 2 > (int)w->extra.size()) return 0;
  return (WORD)(w->extra[offset] | (w->extra[offset + 1] << 8));
}

WORD SetWindowWord(HWND hwnd, int offset, WORD value) {
  Window *w = Find(hwnd);
  if (!w || offset < 0 || offset + 2 > (int)w->extra.size()) return 0;
  WORD old = (WORD)(w->extra[offset] | (w->extra[offset + 1] << 8));
  w->extra[offset] = (BYTE)(value & 0xFF);
  w->extra[offset + 1] = (BYTE)(value >> 8);
  return old;
}

// Icons and cursors are named, not drawn: a handle stands for the name.
HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
  if (!name) return 0;
  if (IS_INTRESOURCE(name)) return (HICON)(uintptr_t)name;
  // A named icon has no number to serve as handle, so 1 says only that it exists.
  return FindIconResource(instance, name) ? (HICON)1 : 0;
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name) {
  if (!name || !IS_INTRESOURCE(name)) return 0;
  return (HCURSOR)(uintptr_t)name;
}

HCURSOR SetCursor(HCURSOR cursor) {
  static HCURSOR current = (HCURSOR)(uintptr_t)IDC_ARROW;
  HCURSOR old = current;
  current = cursor;
  bool wait = cursor == (HCURSOR)(uintptr_t)IDC_WAIT;
  // Only a change to or from the wait cursor shows; other changes cost no repaint.
  if (D().waitCursor != wait) {
    D().waitCursor = wait;
    Touch();
    // A cursor shows at once, before the work it announces.
    if (platform::FrontEnd *fe = platform::CurrentFrontEnd()) fe->Refresh();
  }
  return old;
}

void MessageBeep(UINT) {
  if (platform::FrontEnd *fe = platform::CurrentFrontEnd()) fe->Beep();
}
