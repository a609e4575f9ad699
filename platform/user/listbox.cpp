// The list box: sorted or unsorted entries with item data, single or
// extended multiple selection, keys, mouse and scrolling.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/kernel.h"
#include "wm.h"

namespace platform::wm {

void ListEntries::Locate(int index, size_t *run, size_t *offset) const {
  size_t at = std::upper_bound(starts_.begin(), starts_.end(), index) - starts_.begin() - 1;
  *run = at;
  *offset = (size_t)(index - starts_[at]);
}

void ListEntries::Restart(size_t from) {
  starts_.resize(runs_.size());
  for (size_t i = from; i < runs_.size(); ++i)
    starts_[i] = i == 0 ? 0 : starts_[i - 1] + (int)runs_[i - 1].size();
}

ListEntry &ListEntries::operator[](int index) {
  size_t run, offset;
  Locate(index, &run, &offset);
  return runs_[run][offset];
}

const ListEntry &ListEntries::operator[](int index) const {
  size_t run, offset;
  Locate(index, &run, &offset);
  return runs_[run][offset];
}

void ListEntries::insert(int index, ListEntry entry) {
  if (runs_.empty()) runs_.emplace_back();
  size_t run, offset;
  if (index >= count_) {
    run = runs_.size() - 1;
    offset = runs_[run].size();
  } else {
    Locate(index, &run, &offset);
  }
  std::vector<ListEntry> &into = runs_[run];
  into.insert(into.begin() + (long)offset, std::move(entry));
  ++count_;
  if (into.size() > 2 * kRun) {
    std::vector<ListEntry> back(std::make_move_iterator(into.begin() + kRun),
                                std::make_move_iterator(into.end()));
    into.resize(kRun);
    // The half kept gives back the room it grew into, so that runs hold
    // at most about twice their entries.
    into.shrink_to_fit();
    runs_.insert(runs_.begin() + (long)run + 1, std::move(back));
  }
  Restart(run);
}

void ListEntries::erase(int index) {
  size_t run, offset;
  Locate(index, &run, &offset);
  runs_[run].erase(runs_[run].begin() + (long)offset);
  --count_;
  if (runs_[run].empty()) runs_.erase(runs_.begin() + (long)run);
  Restart(run);
}

void ListEntries::clear() {
  runs_.clear();
  starts_.clear();
  count_ = 0;
}

int ListEntries::SortedPlace(const char *text) const {
  auto after = [&](const ListEntry &e) { return lstrcmpi(e.Text(), text) > 0; };
  // The first run whose last entry sorts after text holds the place.
  size_t lo = 0, hi = runs_.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (after(runs_[mid].back()))
      hi = mid;
    else
      lo = mid + 1;
  }
  if (lo == runs_.size()) return count_;
  const std::vector<ListEntry> &run = runs_[lo];
  size_t first =
      std::partition_point(run.begin(), run.end(), [&](const ListEntry &e) { return !after(e); }) -
      run.begin();
  return starts_[lo] + (int)first;
}

namespace {

bool Multi(const Window *w) {
  return (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}
bool Extended(const Window *w) {
  return (w->style & LBS_EXTENDEDSEL) != 0;
}

int Rows(const Window *w) {
  if (w->list.visibleRows > 0) return w->list.visibleRows;
  return std::max(1, w->cy / 8);
}

int Count(const Window *w) {
  return (int)w->list.items.size();
}

void Notify(HWND hwnd, WORD code) {
  Window *w = Find(hwnd);
  if (!w || !(w->style & LBS_NOTIFY)) return;
  Send(w->parent, WM_COMMAND, (WPARAM)w->id, MAKELPARAM(hwnd, code));
}

void ClampTop(Window *w) {
  int maxTop = std::max(0, Count(w) - Rows(w));
  w->list.top = std::clamp(w->list.top, 0, maxTop);
}

void ShowIndex(Window *w, int index) {
  if (index < 0) return;
  int rows = Rows(w);
  if (index < w->list.top) w->list.top = index;
  if (index >= w->list.top + rows) w->list.top = index - rows + 1;
  ClampTop(w);
}

std::vector<bool> Selection(const Window *w) {
  std::vector<bool> s;
  s.reserve((size_t)Count(w));
  w->list.items.ForEach([&](int, const ListEntry &e) { s.push_back(e.selected); });
  return s;
}

bool AnySelected(const Window *w) {
  bool any = false;
  w->list.items.ForEach([&](int, const ListEntry &e) { any |= e.selected; });
  return any;
}

void SelectOnly(Window *w, int index) {
  w->list.items.ForEach([&](int i, ListEntry &e) { e.selected = i == index; });
}

void SelectRange(Window *w, int from, int to, bool clearOthers) {
  if (from > to) std::swap(from, to);
  w->list.items.ForEach([&](int i, ListEntry &e) {
    bool inside = i >= from && i <= to;
    if (inside)
      e.selected = true;
    else if (clearOthers)
      e.selected = false;
  });
}

// An index of -1 adds the entry: at its sorted place in an LBS_SORT list,
// else at the end. Any other index inserts it there, sorted list or not.
int Insert(Window *w, int index, LPCSTR text) {
  ListEntry e;
  e.SetText(text ? text : "");
  ListEntries &items = w->list.items;
  bool add = index < 0;
  if (index < 0 || index > Count(w)) index = Count(w);
  if (add && (w->style & LBS_SORT)) index = items.SortedPlace(e.Text());
  // While nothing is selected the caret stays on the top entry as the list
  // fills; otherwise caret and anchor stay with their entries. (The
  // selection is only looked at when an entry goes in before them.)
  bool moves = w->list.caret >= index || w->list.anchor >= index;
  bool anySelected = moves && AnySelected(w);
  items.insert(index, std::move(e));
  if (anySelected && w->list.caret >= index) w->list.caret++;
  if (anySelected && w->list.anchor >= index) w->list.anchor++;
  if (w->list.caret < 0) w->list.caret = 0;
  ClampTop(w);
  Touch();
  return index;
}

// Moves the caret to index as a key or click without modifiers does: in a
// single or extended list the entry becomes the selection.
void MoveTo(Window *w, int index, bool shift, bool ctrl) {
  int n = Count(w);
  if (n == 0) return;
  index = std::clamp(index, 0, n - 1);
  ListState &l = w->list;
  if (!Multi(w)) {
    SelectOnly(w, index);
    l.anchor = index;
  } else if (Extended(w)) {
    if (l.anchor < 0) l.anchor = l.caret >= 0 ? l.caret : index;
    if (shift)
      SelectRange(w, l.anchor, index, !ctrl);
    else if (!ctrl) {
      SelectOnly(w, index);
      l.anchor = index;
    }
  }
  l.caret = index;
  ShowIndex(w, index);
  Touch();
}

void Key(HWND hwnd, WPARAM vk, LPARAM lParam) {
  Window *w = Find(hwnd);
  if (!w || w->disabled || Count(w) == 0) return;
  ListState &l = w->list;
  bool shift = KeyShift(lParam), ctrl = KeyCtrl(lParam);
  int caret = l.caret < 0 ? 0 : l.caret;
  int page = std::max(1, Rows(w) - 1);
  int target;
  switch (vk) {
    case VK_UP:
      target = l.caret < 0 ? 0 : caret - 1;
      break;
    case VK_DOWN:
      target = l.caret < 0 ? 0 : caret + 1;
      break;
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = Count(w) - 1;
      break;
    case VK_PRIOR:
      target = caret - page;
      break;
    case VK_NEXT:
      target = caret + page;
      break;
    case VK_SPACE: {
      if (!Multi(w)) {
        target = caret;
        break;
      }
      // Space selects the entry at the caret and leaves the others as they
      // are, so that Ctrl with the arrows, then Space, picks entries here
      // and there; Ctrl+Space toggles it; Shift+Space selects from the
      // anchor.
      l.typed.clear();
      std::vector<bool> before = Selection(w);
      l.caret = caret;
      if (shift && Extended(w)) {
        if (l.anchor < 0) l.anchor = caret;
        SelectRange(w, l.anchor, caret, !ctrl);
      } else {
        l.items[caret].selected = ctrl || !Extended(w) ? !l.items[caret].selected : true;
        l.anchor = caret;
      }
      Touch();
      if (Selection(w) != before) Notify(hwnd, LBN_SELCHANGE);
      return;
    }
    case 'A': {
      // Ctrl+A: every entry of an extended list.
      if (!ctrl || !Extended(w)) return;
      l.typed.clear();
      std::vector<bool> before = Selection(w);
      l.items.ForEach([](int, ListEntry &e) { e.selected = true; });
      Touch();
      if (Selection(w) != before) Notify(hwnd, LBN_SELCHANGE);
      return;
    }
    default:
      return;
  }
  l.typed.clear();  // a key that moves ends the prefix typed before it
  std::vector<bool> before = Selection(w);
  int oldCaret = l.caret;
  MoveTo(w, target, shift, ctrl || (Multi(w) && !Extended(w)));
  w = Find(hwnd);
  if (w && (Selection(w) != before || (!Multi(w) && oldCaret != w->list.caret)))
    Notify(hwnd, LBN_SELCHANGE);
}

// How long after a letter the next one still lengthens the prefix.
constexpr DWORD kTypeAheadMs = 1000;

// The text an entry is matched by: a directory list's entry ("[name]",
// "[-a-]") by the name inside its brackets.
bool StartsWith(const std::string &text, const std::string &prefix) {
  size_t first = text.find_first_not_of("[-");
  if (first == std::string::npos || text.size() - first < prefix.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k) {
    if (std::tolower((unsigned char)text[first + k]) != prefix[k]) return false;
  }
  return true;
}

// The entry the prefix reaches, looking from the entry after `after` on and
// wrapping around; -1 when none starts with it.
int FindPrefix(const Window *w, int after, const std::string &prefix) {
  int n = Count(w);
  for (int step = 1; step <= n; ++step) {
    int i = (after + step + n) % n;
    if (StartsWith(w->list.items[i].Text(), prefix)) return i;
  }
  return -1;
}

// Type-ahead: the letters typed within a second of each other are one
// prefix, looked for from the caret on ("sh" reaches [share] past [sbin]);
// a first letter looks from the entry after the caret, so that typing it
// again goes on to the next match, and so does a letter whose longer
// prefix matches nothing.
void TypeAhead(HWND hwnd, char ch) {
  Window *w = Find(hwnd);
  if (!w || w->disabled || Count(w) == 0 || (unsigned char)ch <= ' ') return;
  ListState &l = w->list;
  DWORD now = MessageTime();
  char lower = (char)std::tolower((unsigned char)ch);
  bool lengthens = !l.typed.empty() && now - l.typedTime < kTypeAheadMs &&
                   !(l.typed.size() == 1 && l.typed[0] == lower);
  l.typedTime = now;
  int caret = l.caret < 0 ? -1 : l.caret;
  int found = -1;
  if (lengthens) {
    // The caret's own entry may match the longer prefix.
    found = FindPrefix(w, caret < 0 ? -1 : caret - 1, l.typed + lower);
    if (found >= 0) l.typed += lower;
  }
  if (found < 0) {
    l.typed = std::string(1, lower);
    found = FindPrefix(w, caret, l.typed);
  }
  if (found < 0) return;
  std::vector<bool> before = Selection(w);
  MoveTo(w, found, false, Multi(w) && !Extended(w));
  if (Selection(w) != before || !Multi(w)) Notify(hwnd, LBN_SELCHANGE);
}

LRESULT Message(Window *w, UINT message, WPARAM wParam, LPARAM lParam) {
  ListState &l = w->list;
  int n = Count(w);
  int index = (int32_t)wParam;
  switch (message) {
    case LB_ADDSTRING:
      return Insert(w, -1, (LPCSTR)lParam);
    case LB_INSERTSTRING:
      return Insert(w, index < 0 ? n : std::min(index, n), (LPCSTR)lParam);
    case LB_DELETESTRING:
      if (index < 0 || index >= n) return LB_ERR;
      l.items.erase(index);
      if (l.caret >= Count(w)) l.caret = Count(w) - 1;
      if (l.anchor >= Count(w)) l.anchor = Count(w) - 1;
      ClampTop(w);
      Touch();
      return Count(w);
    case LB_RESETCONTENT:
      l.items.clear();
      l.typed.clear();
      l.caret = l.anchor = -1;
      l.top = 0;
      Touch();
      return 0;
    case LB_SETSEL: {
      if (!Multi(w)) return LB_ERR;
      int i = (int)lParam;
      if (i < -1 || i >= n) return LB_ERR;
      if (i == -1)
        l.items.ForEach([&](int, ListEntry &e) { e.selected = wParam != 0; });
      else
        l.items[i].selected = wParam != 0;
      if (i >= 0) l.caret = i;
      Touch();
      return 0;
    }
    case LB_SETCURSEL:
      if (Multi(w)) return LB_ERR;
      if (index < 0 || index >= n) {
        SelectOnly(w, -1);
        Touch();
        return LB_ERR;
      }
      SelectOnly(w, index);
      l.caret = l.anchor = index;
      ShowIndex(w, index);
      Touch();
      return index;
    case LB_GETSEL:
      if (index < 0 || index >= n) return LB_ERR;
      return l.items[index].selected ? 1 : 0;
    case LB_GETCURSEL:
      if (Multi(w)) return l.caret;
      {
        int first = LB_ERR;
        l.items.ForEach([&](int k, const ListEntry &e) {
          if (e.selected && first == LB_ERR) first = k;
        });
        return first;
      }
    case LB_GETTEXT:
      if (index < 0 || index >= n || !lParam) return LB_ERR;
      memcpy((char *)lParam, l.items[index].Text(), l.items[index].TextLength() + 1);
      return (LRESULT)l.items[index].TextLength();
    case LB_GETTEXTLEN:
      if (index < 0 || index >= n) return LB_ERR;
      return (LRESULT)l.items[index].TextLength();
    case LB_GETCOUNT:
      return n;
    case LB_GETTOPINDEX:
      return l.top;
    case LB_SETTOPINDEX:
      if (index < 0 || index >= std::max(n, 1)) return LB_ERR;
      l.top = index;
      ClampTop(w);
      Touch();
      return 0;
    case LB_GETSELCOUNT: {
      if (!Multi(w)) return LB_ERR;
      int count = 0;
      l.items.ForEach([&](int, const ListEntry &e) { count += e.selected ? 1 : 0; });
      return count;
    }
    case LB_GETSELITEMS: {
      if (!Multi(w)) return LB_ERR;
      int *out = (int *)lParam;  // 32-bit entries
      int count = 0;
      if (out)
        l.items.ForEach([&](int k, const ListEntry &e) {
          if (e.selected && count < (int)wParam) out[count++] = k;
        });
      return count;
    }
    case LB_GETITEMDATA:
      if (index < 0 || index >= n) return LB_ERR;
      return l.items[index].data;
    case LB_SETITEMDATA:
      if (index < 0 || index >= n) return LB_ERR;
      l.items[index].data = lParam;
      return 0;
    case LB_SETITEMNOTE:
      if (index < 0 || index >= n) return LB_ERR;
      l.items[index].SetNote(lParam ? (LPCSTR)lParam : "");
      Touch();
      return 0;
    case LB_SETCARETINDEX:
      if (index < 0 || index >= n) return LB_ERR;
      l.caret = index;
      ShowIndex(w, index);
      Touch();
      return 0;
    case LB_GETCARETINDEX:
      return l.caret;
    case WM_SETREDRAW:
      l.redraw = wParam != 0;
      Touch();
      return 0;
    default:
      return DefWindowProc(w->hwnd, message, wParam, lParam);
  }
}

}  // namespace

void ListClick(Window *w, int row, bool shift, bool ctrl, bool doubleClick) {
  HWND hwnd = w->hwnd;
  int itemRow = row - ((w->style & WS_BORDER) ? 1 : 0);
  if (itemRow < 0 || itemRow >= Rows(w)) return;
  int index = w->list.top + itemRow;
  SetFocus(hwnd);
  w = Find(hwnd);
  if (!w || index >= Count(w)) return;
  std::vector<bool> before = Selection(w);
  ListState &l = w->list;
  if (Multi(w) && !Extended(w)) {
    if (doubleClick)
      l.items[index].selected = true;
    else
      l.items[index].selected = !l.items[index].selected;
    l.caret = index;
  } else if (Extended(w) && ctrl && !shift && !doubleClick) {
    l.items[index].selected = !l.items[index].selected;
    l.caret = l.anchor = index;
  } else {
    MoveTo(w, index, shift && !doubleClick, ctrl && !doubleClick);
  }
  Touch();
  if (Selection(w) != before) Notify(hwnd, LBN_SELCHANGE);
  if (doubleClick && Find(hwnd)) Notify(hwnd, LBN_DBLCLK);
}

void ListWheel(Window *w, bool up) {
  w->list.top += up ? -3 : 3;
  ClampTop(w);
  Touch();
}

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = Find(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_KEYDOWN:
      Key(hwnd, wParam, lParam);
      return 0;
    case WM_CHAR:
      TypeAhead(hwnd, (char)wParam);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!w->disabled)
        ListClick(w, (int16_t)HIWORD(lParam), (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0,
                  message == WM_LBUTTONDBLCLK);
      return 0;
    case WM_MOUSEWHEEL:
      if (!w->disabled) ListWheel(w, (int16_t)wParam > 0);
      return 0;
    default:
      return Message(w, message, wParam, lParam);
  }
}

}  // namespace platform::wm
