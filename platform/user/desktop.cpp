// The desktop as front ends see it: the view to draw, input to inject, and
// the front end the message loop idles in.
#include <unistd.h>

#include <algorithm>

#include "platform/loop.h"
#include "wm.h"

namespace platform {

namespace wm {

namespace {

// Turns the window manager's shared state, reached through D(), into value copies a front end can
// draw, and carries its input back. SnapshotDesktop walks the z-order and copies visible windows
// with their controls, menu bars, menu tracking and progress. InjectKey and InjectMouse both end
// in QueueInput, which stamps the event and appends it to the desktop's queue. Changes to what is
// drawn call Touch, while SetFrontEnd chooses the object that CurrentFrontEnd returns.
// ResetDesktop empties the same state again.
ControlKind KindOf(const Window *w) {
  if (w->kind == Kind::ListBox) return ControlKind::ListBox;
  if (w->kind == Kind::Edit) return ControlKind::Edit;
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
  // Follows the focus, unlike kind, which reads the style: DefaultButton prefers a focused push
  // button over the BS_DEFPUSHBUTTON one.
  v.isDefault = c->hwnd == defaultButton;
  v.border = (c->style & WS_BORDER) != 0;
  v.vscroll = (c->style & WS_VSCROLL) != 0;
  v.topIndex = c->list.top;
  v.caretIndex = c->list.items.empty() ? -1 : c->list.caret;
  v.multiSelect = (c->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  v.redraw = c->list.redraw;
  v.itemCount = c->list.items.size();
  if (v.caretIndex >= 0 && v.caretIndex < v.itemCount) {
    v.caretText = c->list.items[v.caretIndex].Text();
    v.caretNote = c->list.items[v.caretIndex].Note();
  }
  // Until a row count has been set, the height decides at 8 units a row: cy 60 gives 7 rows, and
  // cy 5 still gives 1.
  int rows = c->list.visibleRows > 0 ? c->list.visibleRows : std::max(1, c->cy / 8);
  for (int i = c->list.top; i < v.itemCount && i < c->list.top + rows; ++i) {
    const ListEntry &e = c->list.items[i];
    v.items.push_back({e.Text(), e.selected, e.Note()});
  }
  // Must come after the list code, which uses caretIndex to index items; here it becomes a text
  // position. Caret 3 with anchor 7 gives the selection 3 to 7, whichever end moved.
  if (c->kind == Kind::Edit) {
    v.text = EditShownText(c);
    v.caretIndex = (int)c->edit.caret;
    v.topIndex = (int)c->edit.scroll;
    v.selStart = (int)std::min(c->edit.caret, c->edit.anchor);
    v.selEnd = (int)std::max(c->edit.caret, c->edit.anchor);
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
  // Never deleted, so the reference stays valid even while static objects are destroyed at exit.
  static WaitOnlyFrontEnd *frontEnd = new WaitOnlyFrontEnd;
  return *frontEnd;
}

FrontEnd *current = nullptr;

void QueueInput(Queued q) {
  // A job's outcome stays on the status line until the user goes on.
  if (D().progress.total == 0 && !D().progress.text.empty()) {
    D().progress.text.clear();
    Touch();
  }
  q.msg.time = MessageTime();
  // Incremented before use, so later events in the queue carry higher serials.
  q.serial = ++D().inputs;
  D().queue.push_back(q);
}

}  // namespace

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
    v.className = w->className;
    v.caption = w->text;
    v.x = w->x;
    v.y = w->y;
    v.cx = w->cx;
    v.cy = w->cy;
    v.absolute = w->absolute;
    // WS_CAPTION spans two bits, one of them WS_BORDER, so a plain border must not count as a
    // caption.
    v.hasCaption = (w->style & WS_CAPTION) == WS_CAPTION;
    v.hasSysMenu = (w->style & WS_SYSMENU) != 0;
    v.hasMinimizeBox = (w->style & WS_MINIMIZEBOX) != 0;
    v.iconic = w->iconic;
    v.maximized = w->maximized && !w->iconic;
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
  view.progress = D().progress;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) view.currentDirectory = cwd;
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
  // An unchanged count returns before Touch, so repeating the same value does not mark the desktop
  // as changed.
  if (!w || w->kind != Kind::ListBox || rows < 1 || w->list.visibleRows == rows) return;
  w->list.visibleRows = rows;
  Touch();
}

void SetMenuVisibleRows(int rows) {
  MenuTrackView &t = wm::D().track;
  // Zero is accepted here, whereas a list box needs at least one row.
  if (!t.active || rows < 0 || t.visibleRows == rows) return;
  t.visibleRows = rows;
  wm::ShowHighlightedEntry();
  wm::Touch();
}

// Only the pointer is kept, so the object must outlive its use; null brings back the built-in
// front end.
void SetFrontEnd(FrontEnd *frontEnd) {
  PlugIntoLoop();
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
  // Handles are copied first because destroying windows may change d.windows during iteration.
  std::vector<HWND> rest;
  for (const auto &entry : d.windows) rest.push_back(entry.first);
  for (HWND h : rest) DestroyWindow(h);
  while (!d.menus.empty()) FreeMenu(d.menus.begin()->first);
  d.classes.clear();
  d.accelerators.clear();
  // Emptied after the windows are gone, so messages queued during their destruction are dropped
  // too.
  d.queue.clear();
  d.peerQueue.clear();
  d.pendingSends.clear();
  d.quitPending = false;
  d.focus = 0;
  d.lastActive = 0;
  d.waitCursor = false;
  d.progress = ProgressView{};
  Touch();
}

}  // namespace platform
