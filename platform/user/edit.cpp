// The single-line edit: typed characters at the caret, Backspace, Delete
// and the caret keys, a selection that typing replaces, scrolling that
// keeps the caret in view, a limit, and passwords shown as '*' and wiped.
#include <string.h>

#include <algorithm>

#include "wm.h"

namespace platform::wm {

namespace {

constexpr size_t kDefaultLimit = 30000;

bool IsPassword(const Window *w) {
  return (w->style & ES_PASSWORD) != 0;
}

// A character the user may type: no control character, and none of the
// bytes that code page 1252 leaves undefined.
bool Typable(unsigned char c) {
  return c >= 0x20 && c != 0x7F && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D;
}

// Clears every byte the text's buffer holds, stale ones after its end too.
void Wipe(std::string *text) {
  text->resize(text->capacity());
  explicit_bzero(text->data(), text->size());
  text->clear();
}

// A password's buffer holds its limit, so that typing never moves the
// text and leaves a copy of it in freed memory.
void KeepPasswordRoom(Window *w) {
  if (!IsPassword(w) || w->text.capacity() >= w->edit.limit) return;
  std::string room;
  room.reserve(w->edit.limit);
  room.assign(w->text);
  Wipe(&w->text);
  w->text.swap(room);
}

void NotifyChange(HWND hwnd) {
  Window *w = Find(hwnd);
  if (w) Send(w->parent, WM_COMMAND, (WPARAM)w->id, MAKELPARAM(hwnd, EN_CHANGE));
}

// Keeps the caret in view: the text scrolls once the caret passes either
// end of the control, and shows no blank room after its end while some of
// it is scrolled out on the left.
void ShowCaret(Window *w) {
  EditState &e = w->edit;
  size_t cols = EditColumns(w);
  if (e.caret < e.scroll) e.scroll = e.caret;
  if (e.caret >= e.scroll + cols) e.scroll = e.caret - cols + 1;
  size_t needed = w->text.size() + 1;
  if (needed < e.scroll + cols) e.scroll = needed > cols ? needed - cols : 0;
  Touch();
}

// Replaces the selection with typed, cut to the limit and, without
// ES_AUTOHSCROLL, to what the control shows; a cut beeps.
void ReplaceSelection(HWND hwnd, const std::string &typed) {
  Window *w = Find(hwnd);
  EditState &e = w->edit;
  size_t from = std::min(e.caret, e.anchor), to = std::max(e.caret, e.anchor);
  size_t room = e.limit;
  if (!(w->style & ES_AUTOHSCROLL)) room = std::min(room, EditColumns(w) - 1);
  size_t kept = w->text.size() - (to - from);
  size_t n = kept >= room ? 0 : std::min(typed.size(), room - kept);
  if (n < typed.size()) MessageBeep(0);
  if (n == 0 && from == to) return;
  w->text.erase(from, to - from);
  w->text.insert(from, typed, 0, n);
  e.caret = e.anchor = from + n;
  ShowCaret(w);
  NotifyChange(hwnd);
}

void Key(HWND hwnd, WPARAM vk) {
  Window *w = Find(hwnd);
  EditState &e = w->edit;
  size_t length = w->text.size();
  size_t from = std::min(e.caret, e.anchor), to = std::max(e.caret, e.anchor);
  switch (vk) {
    case VK_BACK:
    case VK_DELETE:
      if (from == to) {
        if (vk == VK_BACK ? e.caret == 0 : e.caret >= length) return;
        e.anchor = vk == VK_BACK ? e.caret - 1 : e.caret + 1;
      }
      ReplaceSelection(hwnd, "");
      return;
    case VK_LEFT:
      e.caret = from < to ? from : (e.caret > 0 ? e.caret - 1 : 0);
      break;
    case VK_RIGHT:
      e.caret = from < to ? to : std::min(e.caret + 1, length);
      break;
    case VK_HOME:
      e.caret = 0;
      break;
    case VK_END:
      e.caret = length;
      break;
    default:
      return;
  }
  e.anchor = e.caret;
  ShowCaret(w);
}

void SetText(HWND hwnd, LPCSTR text) {
  Window *w = Find(hwnd);
  if (IsPassword(w)) Wipe(&w->text);
  w->text = text ? text : "";
  KeepPasswordRoom(w);
  w->edit.caret = w->edit.anchor = w->text.size();
  w->edit.scroll = 0;
  ShowCaret(w);
  NotifyChange(hwnd);
}

}  // namespace

size_t EditColumns(const Window *w) {
  int cols = std::max(1, w->cx / 4) - ((w->style & WS_BORDER) ? 2 : 0);
  return (size_t)std::max(1, cols);
}

std::string EditShownText(const Window *w) {
  return IsPassword(w) ? std::string(w->text.size(), '*') : w->text;
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = Find(hwnd);
  if (!w) return 0;
  EditState &e = w->edit;
  switch (message) {
    case WM_CREATE:
      KeepPasswordRoom(w);
      e.caret = e.anchor = w->text.size();
      ShowCaret(w);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTARROWS;
    case WM_KEYDOWN:
      if (!w->disabled) Key(hwnd, wParam);
      return 0;
    case WM_CHAR:
      if (!w->disabled && Typable((unsigned char)wParam))
        ReplaceSelection(hwnd, std::string(1, (char)wParam));
      return 0;
    case WM_LBUTTONDOWN: {
      if (w->disabled) return 0;
      SetFocus(hwnd);
      if (!(w = Find(hwnd))) return 0;
      int col = (int16_t)LOWORD(lParam) - ((w->style & WS_BORDER) ? 1 : 0);
      w->edit.caret = w->edit.anchor = std::min(w->text.size(), w->edit.scroll + std::max(0, col));
      ShowCaret(w);
      return 0;
    }
    case WM_SETTEXT:
      SetText(hwnd, (LPCSTR)lParam);
      return TRUE;
    case EM_GETSEL:
      return MAKELONG(std::min(e.caret, e.anchor), std::max(e.caret, e.anchor));
    case EM_SETSEL:
      e.anchor = std::min<size_t>(LOWORD(lParam), w->text.size());
      e.caret = std::min<size_t>(HIWORD(lParam), w->text.size());
      ShowCaret(w);
      return TRUE;
    case EM_LIMITTEXT:
      e.limit = wParam ? (size_t)wParam : kDefaultLimit;
      KeepPasswordRoom(w);
      return 0;
    case WM_NCDESTROY:
      if (IsPassword(w)) Wipe(&w->text);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::wm
