// Menu interaction: the open menu bar or system menu, driven by keys and
// the mouse. A choice posts WM_COMMAND (WM_SYSCOMMAND for the system menu)
// to the window; an item that is grayed or disabled is never chosen.
#include <algorithm>
#include <cctype>

#include "wm.h"

namespace platform::wm {

namespace {

Menu *Bar(HWND top) {
  Window *w = Find(top);
  return w ? FindMenu(w->menu) : nullptr;
}

// Works the handle out afresh from the tracking state, so a window destroyed or a menu changed
// while tracking gives 0 instead of a stale popup. A bar entry without MF_POPUP also gives 0.
HMENU OpenMenuHandle() {
  MenuTrackView &t = D().track;
  Window *w = Find(t.window);
  if (!w || !t.popupOpen) return 0;
  if (t.systemMenu) return w->sysMenu;
  Menu *bar = FindMenu(w->menu);
  if (!bar || t.barIndex < 0 || t.barIndex >= (int)bar->items.size()) return 0;
  const MenuItem &it = bar->items[t.barIndex];
  return (it.flags & MF_POPUP) ? it.popup : 0;
}

// Steps from an entry to the nearest one that is not a separator, wrapping at both ends; grayed
// entries are not skipped. The double modulo keeps the index positive: with 5 entries, from 0 with
// step -1 gives (-1 + 5) % 5 = 4. So (-1, 1) finds the first entry and (0, -1) the last. Returns
// -1 when there is nothing but separators.
int NextEntry(int from, int step) {
  const auto &items = D().track.items;
  int n = (int)items.size();
  if (n == 0) return -1;
  int i = from;
  for (int k = 0; k < n; ++k) {
    i = ((i + step) % n + n) % n;
    if (!items[i].separator) return i;
  }
  return -1;
}

// The entry a page away from the highlighted one (step -1 or 1), the
// first or last entry when the page passes the end.
int EntryAPageAway(int step) {
  // The list must not be empty, or the clamp range would be 0 to -1; TrackKey checks this first.
  // With 10 entries, 4 visible rows and entry 7 highlighted, a page down aims at 11 and is clamped
  // to 9. If the target is a separator, the search turns back towards the start of the move.
  const MenuTrackView &t = D().track;
  int n = (int)t.items.size();
  int page = t.visibleRows > 0 ? t.visibleRows : n;
  int target = std::clamp(t.highlighted + step * page, 0, n - 1);
  if (!t.items[target].separator) return target;
  int found = NextEntry(target, -step);
  return found >= 0 ? found : t.highlighted;
}

// Updates the system menu's states to the window's state before it opens.
void PrepareSystemMenu(Window *w) {
  Menu *m = FindMenu(w->sysMenu);
  if (!m) return;
  for (MenuItem &it : m->items) {
    bool restores = w->iconic || w->maximized;
    // A minimised window can be maximised even if it was maximised before, so Restore and Maximize
    // may both be enabled.
    bool maximizes = (w->style & WS_MAXIMIZEBOX) && (w->iconic || !w->maximized);
    if (it.id == SC_RESTORE) it.flags = (it.flags & ~MF_GRAYED) | (restores ? 0 : MF_GRAYED);
    if (it.id == SC_MAXIMIZE) it.flags = (it.flags & ~MF_GRAYED) | (maximizes ? 0 : MF_GRAYED);
    if (it.id == SC_MINIMIZE)
      it.flags =
          (it.flags & ~MF_GRAYED) | ((w->iconic || !(w->style & WS_MINIMIZEBOX)) ? MF_GRAYED : 0);
  }
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): a copy, since EndMenu frees the view
void Choose(HWND top, bool systemMenu, MenuItemView item) {
  // An entry that cannot be chosen leaves the menu open.
  if (item.separator || item.disabled || item.grayed || item.popup) return;
  EndMenu();
  Post(top, systemMenu ? WM_SYSCOMMAND : WM_COMMAND, (WPARAM)item.id, 0);
}

void ChooseHighlighted() {
  MenuTrackView &t = D().track;
  if (t.highlighted < 0 || t.highlighted >= (int)t.items.size()) return;
  Choose(t.window, t.systemMenu, t.items[t.highlighted]);
}

// True also means that the window exists, which lets callers use Find(top) without a null check of
// their own.
bool InputAllowed(HWND top) {
  Window *w = Find(top);
  return w && w->kind == Kind::TopLevel && w->visible && !w->disabled;
}

void MoveBar(int step) {
  MenuTrackView &t = D().track;
  Menu *bar = Bar(t.window);
  if (!bar || bar->items.empty()) return;
  int n = (int)bar->items.size();
  // Read before OpenBarItem resets the view: moving along the bar keeps a popup open if one was
  // open, and otherwise only moves the highlight.
  bool wasOpen = t.popupOpen;
  t.systemMenu = false;
  int index = t.barIndex < 0 ? (step > 0 ? 0 : n - 1) : ((t.barIndex + step) % n + n) % n;
  if (wasOpen)
    OpenBarItem(t.window, index);
  else {
    t.barIndex = index;
    RefreshOpenMenu();
  }
}

// The first match wins, even if it is grayed. On false, *found is left unset.
bool MnemonicIn(const std::vector<MenuItemView> &items, char letter, int *found) {
  for (int i = 0; i < (int)items.size(); ++i) {
    if (!items[i].separator && Mnemonic(items[i].text) == letter) {
      *found = i;
      return true;
    }
  }
  return false;
}

}  // namespace

void ShowHighlightedEntry() {
  MenuTrackView &t = D().track;
  int n = (int)t.items.size();
  if (t.visibleRows <= 0 || t.visibleRows >= n) {
    t.topIndex = 0;
    return;
  }
  if (t.highlighted >= 0 && t.highlighted < t.topIndex) t.topIndex = t.highlighted;
  // Scrolls just far enough: with 5 visible rows and top 0, highlighting entry 7 makes the top 7 -
  // 5 + 1 = 3.
  if (t.highlighted >= t.topIndex + t.visibleRows) t.topIndex = t.highlighted - t.visibleRows + 1;
  t.topIndex = std::clamp(t.topIndex, 0, n - t.visibleRows);
}

void EndMenu() {
  // The view is overwritten in place, so references to the track still work afterwards, but
  // references to its items do not.
  D().track = MenuTrackView{};
  Touch();
}

// Must follow each change to which popup is open, since the items are a copy of the menu. The
// highlight is left to the caller.
void RefreshOpenMenu() {
  MenuTrackView &t = D().track;
  HMENU open = OpenMenuHandle();
  t.items = open ? ViewOfMenu(open) : std::vector<MenuItemView>{};
  Touch();
}

void StartMenuBar(HWND top) {
  if (!InputAllowed(top)) return;
  Menu *bar = Bar(top);
  if (!bar || bar->items.empty()) {
    OpenSystemMenu(top);
    return;
  }
  MenuTrackView &t = D().track;
  t = MenuTrackView{};
  t.active = true;
  t.window = top;
  t.barIndex = 0;
  RefreshOpenMenu();
}

void OpenBarItem(HWND top, int index) {
  if (!InputAllowed(top)) return;
  Menu *bar = Bar(top);
  if (!bar || index < 0 || index >= (int)bar->items.size()) return;
  MenuItem item = bar->items[index];
  MenuTrackView &t = D().track;
  if (!(item.flags & MF_POPUP)) {
    // A command on the bar itself is chosen at once.
    std::vector<MenuItemView> view = ViewOfMenu(Find(top)->menu);
    if (ItemUsable(item)) {
      Choose(top, false, view[index]);
    } else {
      // An unusable command is only highlighted on the bar.
      t = MenuTrackView{};
      t.active = true;
      t.window = top;
      t.barIndex = index;
      RefreshOpenMenu();
    }
    return;
  }
  t = MenuTrackView{};
  t.active = true;
  t.window = top;
  t.barIndex = index;
  t.popupOpen = ItemUsable(item);
  // The window's procedure runs here and may alter the menu, so the items are copied only after it
  // returns.
  if (t.popupOpen) Send(top, WM_INITMENUPOPUP, item.popup, index);
  RefreshOpenMenu();
  // The handler may also have ended tracking, so the state is read again before an entry is
  // highlighted.
  if (D().track.popupOpen) D().track.highlighted = NextEntry(-1, 1);
}

void OpenSystemMenu(HWND top) {
  if (!InputAllowed(top)) return;
  Window *w = Find(top);
  if (!w->sysMenu) return;
  // The states must be set before RefreshOpenMenu copies the entries.
  PrepareSystemMenu(w);
  MenuTrackView &t = D().track;
  t = MenuTrackView{};
  t.active = true;
  t.window = top;
  t.systemMenu = true;
  t.popupOpen = true;
  RefreshOpenMenu();
  t.highlighted = NextEntry(-1, 1);
}

bool MenuBarMnemonic(HWND top, char letter) {
  Window *w = Find(top);
  // InputAllowed is tested first because w may be null.
  if (!InputAllowed(top) || !w->menu) return false;
  int index;
  if (!MnemonicIn(ViewOfMenu(w->menu), letter, &index)) return false;
  OpenBarItem(top, index);
  return true;
}

void CloseFromKeyboard(HWND top) {
  Window *w = Find(top);
  if (!InputAllowed(top) || !w->sysMenu) return;
  Menu *m = FindMenu(w->sysMenu);
  for (const MenuItem &it : m->items) {
    if (it.id == SC_CLOSE && !(it.flags & MF_SEPARATOR)) {
      // Close works only through a usable SC_CLOSE entry, so graying or removing that entry blocks
      // it. The handler may destroy the window and its menu, so the loop must not go on after the
      // send.
      if (ItemUsable(it)) Send(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      return;
    }
  }
}

// True means the key is used up. If the window can no longer take input, tracking ends and the key
// goes on to normal routing.
bool TrackKey(const KeyInput &key) {
  MenuTrackView &t = D().track;
  if (!t.active) return false;
  if (!InputAllowed(t.window)) {
    EndMenu();
    return false;
  }
  switch (key.vk) {
    case VK_MENU:
    case VK_F10:
      EndMenu();
      return true;
    case VK_ESCAPE:
      // The first Escape closes the popup but stays on the bar; the next one leaves the menu.
      if (t.popupOpen && !t.systemMenu) {
        t.popupOpen = false;
        t.highlighted = -1;
        RefreshOpenMenu();
      } else {
        EndMenu();
      }
      return true;
    case VK_LEFT:
      MoveBar(-1);
      return true;
    case VK_RIGHT:
      MoveBar(1);
      return true;
    case VK_UP:
    case VK_DOWN:
      // With nothing highlighted, Down starts from -1 and reaches the first entry, while Up starts
      // from 0 and wraps to the last.
      if (t.popupOpen)
        t.highlighted = NextEntry(t.highlighted < 0 ? (key.vk == VK_DOWN ? -1 : 0) : t.highlighted,
                                  key.vk == VK_DOWN ? 1 : -1);
      else if (t.barIndex >= 0)
        OpenBarItem(t.window, t.barIndex);
      ShowHighlightedEntry();
      Touch();
      return true;
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
      if (!t.popupOpen || t.items.empty()) return true;
      if (key.vk == VK_HOME)
        t.highlighted = NextEntry(-1, 1);
      else if (key.vk == VK_END)
        t.highlighted = NextEntry(0, -1);
      else
        t.highlighted = EntryAPageAway(key.vk == VK_NEXT ? 1 : -1);
      ShowHighlightedEntry();
      Touch();
      return true;
    case VK_RETURN:
      if (t.popupOpen)
        ChooseHighlighted();
      else if (t.barIndex >= 0)
        OpenBarItem(t.window, t.barIndex);
      return true;
    default:
      break;
  }
  if (key.ch != 0) {
    char letter = (char)std::tolower((unsigned char)key.ch);
    int index;
    if (t.popupOpen) {
      if (MnemonicIn(t.items, letter, &index)) {
        t.highlighted = index;
        ChooseHighlighted();
      }
    } else if (Window *w = Find(t.window); w && MnemonicIn(ViewOfMenu(w->menu), letter, &index)) {
      OpenBarItem(t.window, index);
    }
  }
  // Keys that match nothing are swallowed too, so none reaches the focus while a menu is open.
  return true;
}

void TrackMouse(const MouseInput &mouse) {
  MenuTrackView &t = D().track;
  switch (mouse.area) {
    case HitArea::MenuBarItem:
      // A click on the entry whose popup is already open closes it.
      if (t.active && t.window == mouse.window && !t.systemMenu && t.barIndex == mouse.index &&
          t.popupOpen)
        EndMenu();
      else
        OpenBarItem(mouse.window, mouse.index);
      return;
    case HitArea::PopupItem:
      if (t.active && mouse.index >= 0 && mouse.index < (int)t.items.size()) {
        t.highlighted = mouse.index;
        ChooseHighlighted();
        // Redraws for the new highlight when the entry could not be chosen and the menu stayed
        // open.
        Touch();
      }
      return;
    case HitArea::SystemMenuBox:
      if (t.active && t.systemMenu && t.window == mouse.window)
        EndMenu();
      else
        OpenSystemMenu(mouse.window);
      return;
    default:
      if (t.active) EndMenu();
      return;
  }
}

}  // namespace platform::wm
