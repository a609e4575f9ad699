// Menus: the menu bar from a menu resource, popups, the system menu, and
// the SDK calls that build, change and read them.
#include <algorithm>
#include <cstring>

#include "wm.h"

namespace platform::wm {

namespace {

// Keeps each menu as a list of items under a numeric handle in the desktop's table, and lets a
// program build, read and change it. An item that opens a popup holds the popup's handle, not a
// pointer, so a walk down a menu tree is a series of FindMenu lookups, and FreeMenu follows the
// same handles. Calls that name an item by command or position mostly go through Locate, which
// gives the menu that really holds it and the index there. Changes to existing menus end in
// TouchMenu, so that the screen and an open popup follow.
constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED;

// Where an item lives: its menu and position.
struct Place {
  // Null when nothing was found. Pointer and index hold only until that menu is next changed or
  // freed.
  Menu *menu = nullptr;
  int index = -1;
};

// By command the search goes depth first, so an id inside an earlier popup wins over the same id
// further along the bar. Popup items and separators never match by id.
Place Locate(HMENU handle, UINT item, UINT flags, int depth = 0) {
  Menu *m = FindMenu(handle);
  // A menu can be inserted below itself, since popups are only handles; the depth limit ends such
  // a loop after levels 0 to 8.
  if (!m || depth > 8) return {};
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return {};
    return {m, (int)item};
  }
  for (int i = 0; i < (int)m->items.size(); ++i) {
    const MenuItem &it = m->items[i];
    if (it.flags & MF_POPUP) {
      Place inner = Locate(it.popup, item, flags, depth + 1);
      if (inner.menu) return inner;
    } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
      return {m, i};
    }
  }
  return {};
}

MenuItem MakeItem(UINT flags, UINT id, LPCSTR text) {
  MenuItem it;
  // Only what describes the item is kept; MF_BYPOSITION and a resource's MF_END are dropped here.
  it.flags = flags & (kStateFlags | MF_SEPARATOR | MF_POPUP | MF_HELP);
  if (flags & MF_POPUP) {
    // With MF_POPUP the id argument carries the popup's handle.
    it.popup = (HMENU)id;
  } else {
    it.id = id;
  }
  if (!(flags & MF_SEPARATOR) && text) it.text = text;
  return it;
}

// A change shows at once, in an open popup too.
void TouchMenu() {
  Touch();
  if (D().track.active) RefreshOpenMenu();
}

}  // namespace

// The counter passes over handles in use and over 0, which stands for no menu. A freed handle is
// not given out again until the counter has come round.
HMENU NewMenu() {
  Desktop &d = D();
  while (d.nextMenu == 0 || d.menus.count(d.nextMenu)) d.nextMenu++;
  HMENU h = d.nextMenu++;
  d.menus[h] = std::make_unique<Menu>();
  return h;
}

Menu *FindMenu(HMENU menu) {
  auto it = D().menus.find(menu);
  return it == D().menus.end() ? nullptr : it->second.get();
}

// Frees the whole tree. The popup handles are copied and the menu leaves the table before the
// recursion, so a popup that leads back here finds nothing and the recursion ends.
void FreeMenu(HMENU menu) {
  Menu *m = FindMenu(menu);
  if (!m) return;
  std::vector<HMENU> popups;
  for (const MenuItem &it : m->items)
    if (it.flags & MF_POPUP) popups.push_back(it.popup);
  D().menus.erase(menu);
  for (HMENU p : popups) FreeMenu(p);
}

namespace {

// Reads one level of the flat resource list and returns the position after it. A popup's items
// follow it directly, and MF_END marks the last of a level. With File (popup), Open, Exit (end),
// Help (end), the inner call starts at 1 and returns 3, and the outer one goes on with Help and
// returns 4.
int Build(HMENU into, const MENURESOURCE *res, int pos) {
  while (pos < res->count) {
    const MENUITEMRESOURCE &r = res->items[pos++];
    // MF_POPUP is held back because MakeItem would take the resource's id for a menu handle; the
    // real handle is made below.
    MenuItem it = MakeItem(r.flags & ~MF_POPUP, r.id, r.text);
    if (r.flags & MF_POPUP) {
      it.flags |= MF_POPUP;
      it.id = 0;
      it.popup = NewMenu();
      FindMenu(into)->items.push_back(it);
      pos = Build(it.popup, res, pos);
    } else {
      FindMenu(into)->items.push_back(it);
    }
    // r is still the item this pass began with, so a popup that ends its level does so only after
    // its own items are read.
    if (r.flags & MF_END) break;
  }
  return pos;
}

}  // namespace

HMENU MenuFromResource(const MENURESOURCE *res) {
  HMENU bar = NewMenu();
  // Build stops at an MF_END of the bar's own level; calling it again puts any items after that in
  // the bar too.
  int pos = 0;
  while (pos < res->count) pos = Build(bar, res, pos);
  return bar;
}

// Move and Size stay grayed, since a window on the terminal has no place or
// size of its own to change, yet keep their places, so that Close stays at
// position 6; the task list has no place on a terminal and is left out.
HMENU NewSystemMenu() {
  HMENU h = NewMenu();
  Menu *m = FindMenu(h);
  m->items = {
      MakeItem(MF_GRAYED, SC_RESTORE, "&Restore"),   MakeItem(MF_GRAYED, SC_MOVE, "&Move"),
      MakeItem(MF_GRAYED, SC_SIZE, "&Size"),         MakeItem(0, SC_MINIMIZE, "Mi&nimize"),
      MakeItem(MF_GRAYED, SC_MAXIMIZE, "Ma&ximize"), MakeItem(MF_SEPARATOR, 0, nullptr),
      MakeItem(0, SC_CLOSE, "&Close\tAlt+F4"),
  };
  return h;
}

bool ItemUsable(const MenuItem &item) {
  return !(item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR));
}

// View i is the item at position i. An unknown handle gives an empty list.
std::vector<MenuItemView> ViewOfMenu(HMENU menu) {
  std::vector<MenuItemView> out;
  Menu *m = FindMenu(menu);
  if (!m) return out;
  for (const MenuItem &it : m->items) {
    MenuItemView v{};
    v.text = it.text;
    v.rightJustified = (it.flags & MF_HELP) != 0;
    // A leading backspace is a mark, not text: it asks for the right end of the bar, as MF_HELP
    // does.
    if (!v.text.empty() && v.text[0] == '\b') {
      v.text.erase(0, 1);
      v.rightJustified = true;
    }
    v.id = it.id;
    v.separator = (it.flags & MF_SEPARATOR) != 0;
    v.popup = (it.flags & MF_POPUP) != 0;
    v.checked = (it.flags & MF_CHECKED) != 0;
    v.grayed = (it.flags & MF_GRAYED) != 0;
    v.disabled = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    out.push_back(v);
  }
  return out;
}

}  // namespace platform::wm

using namespace platform::wm;

HMENU GetMenu(HWND hwnd) {
  Window *w = Find(hwnd);
  return w ? w->menu : 0;
}

HMENU GetSubMenu(HMENU menu, int position) {
  Menu *m = FindMenu(menu);
  if (!m || position < 0 || position >= (int)m->items.size()) return 0;
  const MenuItem &it = m->items[position];
  return (it.flags & MF_POPUP) ? it.popup : 0;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  Window *w = Find(hwnd);
  if (!w || !(w->style & WS_SYSMENU) || w->kind != Kind::TopLevel) return 0;
  // The old menu is freed, so handles fetched earlier stop working; a call without revert gives
  // the new one.
  if (revert) {
    if (w->sysMenu) FreeMenu(w->sysMenu);
    w->sysMenu = NewSystemMenu();
    TouchMenu();
    return 0;
  }
  return w->sysMenu;
}

HMENU CreatePopupMenu(void) {
  return NewMenu();
}

BOOL DestroyMenu(HMENU menu) {
  if (!FindMenu(menu)) return FALSE;
  FreeMenu(menu);
  TouchMenu();
  return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT id, LPCSTR text) {
  Menu *target = FindMenu(menu);
  if (!target) return FALSE;
  if ((flags & MF_POPUP) && !FindMenu((HMENU)id)) return FALSE;
  int index;
  if (flags & MF_BYPOSITION) {
    // With 3 items, position 7 becomes index 3, the end.
    index = position >= target->items.size() ? (int)target->items.size() : (int)position;
  } else {
    Place p = Locate(menu, position, MF_BYCOMMAND);
    if (!p.menu) {
      index = (int)target->items.size();  // no such command: appended
    } else {
      // The command may lie in a popup; the new item then goes in front of it there, not into the
      // menu the caller named.
      target = p.menu;
      index = p.index;
    }
  }
  target->items.insert(target->items.begin() + index, MakeItem(flags, id, text));
  TouchMenu();
  return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT id, LPCSTR text) {
  return InsertMenu(menu, 0xFFFF, flags | MF_BYPOSITION, id, text);
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  Place p = Locate(menu, position, flags);
  if (!p.menu) return FALSE;
  // Copied, because the erase destroys the item whose popup is freed next.
  MenuItem it = p.menu->items[p.index];
  p.menu->items.erase(p.menu->items.begin() + p.index);
  if (it.flags & MF_POPUP) FreeMenu(it.popup);
  TouchMenu();
  return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT id, LPCSTR text) {
  Place p = Locate(menu, position, flags);
  if (!p.menu) return FALSE;
  if ((flags & MF_POPUP) && !FindMenu((HMENU)id)) return FALSE;
  MenuItem &it = p.menu->items[p.index];
  // When the new item names the same popup, the popup has to live on; otherwise nothing would hold
  // the old one any more.
  if ((it.flags & MF_POPUP) && (!(flags & MF_POPUP) || it.popup != (HMENU)id)) FreeMenu(it.popup);
  // The whole item is replaced, so a check mark not passed again is lost.
  it = MakeItem(flags, id, text);
  TouchMenu();
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  Menu *m = FindMenu(menu);
  return m ? (int)m->items.size() : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  Menu *m = FindMenu(menu);
  if (!m || position < 0 || position >= (int)m->items.size()) return 0xFFFF;
  const MenuItem &it = m->items[position];
  return (it.flags & MF_POPUP) ? 0xFFFF : it.id;
}

BOOL CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  Place p = Locate(menu, item, flags);
  if (!p.menu) return -1;
  MenuItem &it = p.menu->items[p.index];
  // The result is the flag itself, MF_CHECKED or 0, and -1 when there is no such item.
  BOOL previous = (BOOL)(it.flags & MF_CHECKED);
  it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  TouchMenu();
  return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  Place p = Locate(menu, item, flags);
  if (!p.menu) return -1;
  MenuItem &it = p.menu->items[p.index];
  BOOL previous = (BOOL)(it.flags & (MF_GRAYED | MF_DISABLED));
  // Both bits are replaced together, so an item changed from grayed to disabled keeps no gray.
  it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  TouchMenu();
  return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Place p = Locate(menu, item, flags);
  if (!p.menu) return 0xFFFF;
  const MenuItem &it = p.menu->items[p.index];
  UINT state = it.flags & (kStateFlags | MF_SEPARATOR | MF_POPUP | MF_HELP);
  if (it.flags & MF_POPUP) {
    int count = GetMenuItemCount(it.popup);
    // A popup's item count sits above the low byte: 3 items add 0x300. A popup that no longer
    // exists counts as 0.
    state |= (UINT)((count < 0 ? 0 : count) << 8);
  }
  return state;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  Place p = Locate(menu, item, flags);
  if (!p.menu) return 0;
  const std::string &text = p.menu->items[p.index].text;
  if (!buffer || size <= 0) return (int)text.size();
  // size includes the ending zero: Close with size 4 gives Clo and returns 3.
  int n = std::min<int>((int)text.size(), size - 1);
  memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return n;
}

void DrawMenuBar(HWND hwnd) {
  if (Find(hwnd)) Touch();
}
