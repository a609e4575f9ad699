// The dialog keyboard: Tab and Shift+Tab over tab stops, arrows within a
// group, Enter for the default button, Escape for Cancel, and mnemonics;
// a control keeps the Tab or arrow keys its WM_GETDLGCODE asks for.
// A disabled control is skipped and a disabled button is never pressed.
#include <cctype>

#include "wm.h"

namespace platform::wm {

namespace {

int IndexOf(const Window *dialog, HWND control) {
  for (int i = 0; i < (int)dialog->children.size(); ++i)
    if (dialog->children[i] == control) return i;
  return -1;
}

void MoveTab(Window *dialog, bool backwards) {
  const auto &c = dialog->children;
  int n = (int)c.size();
  int at = IndexOf(dialog, GetFocus());
  if (at < 0) at = backwards ? 0 : n - 1;
  for (int step = 1; step <= n; ++step) {
    int i = ((at + (backwards ? -step : step)) % n + n) % n;
    Window *w = Find(c[i]);
    if (w && (w->style & WS_TABSTOP) && CanTakeFocus(w)) {
      SetFocus(c[i]);
      return;
    }
  }
}

void MoveInGroup(Window *dialog, bool backwards) {
  const auto &c = dialog->children;
  int at = IndexOf(dialog, GetFocus());
  if (at < 0) return;
  int start = at;
  while (start > 0 && !(Find(c[start])->style & WS_GROUP)) start--;
  int end = at + 1;
  while (end < (int)c.size() && !(Find(c[end])->style & WS_GROUP)) end++;
  int size = end - start;
  for (int step = 1; step < size; ++step) {
    int i = start + ((at - start + (backwards ? -step : step)) % size + size) % size;
    if (CanTakeFocus(Find(c[i]))) {
      SetFocus(c[i]);
      return;
    }
  }
}

// Acts on the control whose text marks the letter: a button is pressed, a
// text or group box hands the focus to the next control that can take it.
bool PressMnemonic(Window *dialog, char letter) {
  const auto &c = dialog->children;
  for (int i = 0; i < (int)c.size(); ++i) {
    Window *w = Find(c[i]);
    if (!w || !w->visible || w->disabled || w->kind == Kind::ListBox) continue;
    if (Mnemonic(w->text) != letter) continue;
    if (IsPushButton(w)) {
      PressButton(c[i]);
      return true;
    }
    for (int k = i + 1; k < (int)c.size(); ++k) {
      if (CanTakeFocus(Find(c[k]))) {
        SetFocus(c[k]);
        return true;
      }
    }
  }
  return false;
}

void SendCommand(HWND dialog, int id) {
  Send(dialog, WM_COMMAND, (WPARAM)id, MAKELPARAM(0, BN_CLICKED));
}

// Returns true when the key was the dialog's own.
bool DialogKey(HWND dialog, const MSG *msg) {
  Window *d = Find(dialog);
  // The focused control keeps the keys it asks for (WM_GETDLGCODE).
  HWND focus = GetFocus();
  LRESULT wants = focus != dialog && IsWithin(focus, dialog)
                      ? Send(focus, WM_GETDLGCODE, msg->wParam, (LPARAM)msg)
                      : 0;
  switch (msg->wParam) {
    case VK_TAB:
      if (KeyCtrl(msg->lParam) || (wants & DLGC_WANTTAB)) return false;
      MoveTab(d, KeyShift(msg->lParam));
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (wants & DLGC_WANTARROWS) return false;
      MoveInGroup(d, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
      return true;
    case VK_RETURN: {
      // A dialog without a default button still hears IDOK.
      HWND button = DefaultButton(dialog);
      if (button)
        PressButton(button);
      else
        SendCommand(dialog, IDOK);
      return true;
    }
    case VK_ESCAPE: {
      Window *cancel = Find(GetDlgItem(dialog, IDCANCEL));
      if (!cancel)
        SendCommand(dialog, IDCANCEL);
      else if (IsPushButton(cancel))
        PressButton(cancel->hwnd);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

}  // namespace platform::wm

using namespace platform::wm;

BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
  Window *d = Find(dialog);
  if (!msg || !d || d->kind != Kind::TopLevel) return FALSE;
  if (msg->hwnd != dialog && !IsWithin(msg->hwnd, dialog)) return FALSE;
  char letter = (char)std::tolower((unsigned char)msg->wParam);
  switch (msg->message) {
    case WM_KEYDOWN:
      if (!d->disabled && DialogKey(dialog, msg)) return TRUE;
      break;
    case WM_CHAR: {
      Window *focus = Find(GetFocus());
      if (!d->disabled && focus && IsPushButton(focus) && std::isalnum((unsigned char)letter) &&
          PressMnemonic(d, letter))
        return TRUE;
      break;
    }
    case WM_SYSCHAR:
      if (!d->disabled && letter != ' ' && PressMnemonic(d, letter)) return TRUE;
      break;
    default:
      break;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}
