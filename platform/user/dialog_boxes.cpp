// The dialog manager: dialogs made from templates, modal boxes, dialog
// items, and the default dialog procedure.
#include <algorithm>

#include "platform/kernel.h"
#include "platform/platform.h"
#include "wm.h"

namespace platform::wm {

namespace {

HWND FirstTabStop(HWND dialog) {
  Window *d = Find(dialog);
  if (!d) return 0;
  for (HWND c : d->children) {
    Window *w = Find(c);
    if (w && (w->style & WS_TABSTOP) && CanTakeFocus(w)) return c;
  }
  return 0;
}

// Messages a dialog procedure leaves unhandled.
LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = Find(hwnd);
  DIALOGPROC proc = w ? w->dlgProc : nullptr;
  if (proc) {
    BOOL handled = proc(hwnd, message, wParam, lParam);
    if (message == WM_INITDIALOG) return handled;
    if (handled) return handled;
  }
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_CLOSE:
      Send(hwnd, WM_COMMAND, IDCANCEL, MAKELPARAM(GetDlgItem(hwnd, IDCANCEL), BN_CLICKED));
      return 0;
    case WM_ACTIVATE:
      if (wParam != 0 && !IsWithin(GetFocus(), hwnd)) {
        HWND first = FirstTabStop(hwnd);
        SetFocus(first ? first : hwnd);
      }
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

Kind ControlKindOf(LPCSTR className) {
  if (className && lstrcmpi(className, "BUTTON") == 0) return Kind::Button;
  if (className && lstrcmpi(className, "LISTBOX") == 0) return Kind::ListBox;
  if (className && lstrcmpi(className, "EDIT") == 0) return Kind::Edit;
  return Kind::Static;
}

void AddControl(Window *dialog, const DIALOGITEMRESOURCE &item) {
  HWND parent = dialog->hwnd;
  Window *c = NewWindow(ControlKindOf(item.className));
  c->parent = parent;
  c->instance = dialog->instance;
  c->className = item.className ? item.className : "STATIC";
  c->id = item.id;
  c->style = item.style;
  c->text = item.text ? item.text : "";
  c->x = item.x;
  c->y = item.y;
  c->cx = item.cx;
  c->cy = item.cy;
  c->visible = true;
  c->disabled = (item.style & WS_DISABLED) != 0;
  c->proc = c->kind == Kind::Button    ? ButtonProc
            : c->kind == Kind::ListBox ? ListBoxProc
            : c->kind == Kind::Edit    ? EditProc
                                       : StaticProc;
  dialog->children.push_back(c->hwnd);
  Send(c->hwnd, WM_CREATE, 0, 0);
}

// A box with one button ends as IDOK whichever way it is closed; one with
// Retry and Cancel ends with the button's identifier, Escape being Cancel.
BOOL MessageBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return FALSE;
  // A box with a Cancel button ends with the button chosen; OK alone ends
  // with IDOK whatever closed it.
  bool two = GetDlgItem(hwnd, IDCANCEL) != 0;
  if (wParam == IDOK || wParam == IDCANCEL || (two && wParam == IDRETRY)) {
    EndDialog(hwnd, two ? (int)wParam : IDOK);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

HWND MakeDialog(HINSTANCE instance, const DIALOGRESOURCE *tmpl, HWND owner, DIALOGPROC proc,
                LPARAM initParam) {
  const ClassRecord *cls = nullptr;
  if (tmpl->className) {
    cls = FindClass(tmpl->className);
    if (!cls) return 0;  // the template names a class nobody registered
  }
  Window *w = NewWindow(Kind::TopLevel);
  HWND h = w->hwnd;
  w->className = cls ? cls->name : "#32770";
  w->instance = instance;
  w->owner = TopLevelOf(owner);
  w->style = tmpl->style;
  w->text = tmpl->caption ? tmpl->caption : "";
  w->x = tmpl->x;
  w->y = tmpl->y;
  w->cx = tmpl->cx;
  w->cy = tmpl->cy;
  w->absolute = (tmpl->style & DS_ABSALIGN) != 0 || w->owner == 0;
  w->isDialog = true;
  w->dlgProc = proc;
  w->proc = cls ? cls->wc.lpfnWndProc : DefDlgProc;
  w->extra.assign(cls ? (size_t)cls->wc.cbWndExtra : (size_t)DLGWINDOWEXTRA, 0);
  if (tmpl->style & WS_SYSMENU) w->sysMenu = NewSystemMenu();
  if (tmpl->menuName) {
    if (const MENURESOURCE *m = FindMenuResource(instance, tmpl->menuName))
      w->menu = MenuFromResource(m);
  }
  Send(h, WM_CREATE, 0, 0);
  for (int i = 0; i < tmpl->count && Find(h); ++i) AddControl(Find(h), tmpl->items[i]);
  if (!Find(h)) return 0;
  if (cls) AnnounceClass(Find(h));
  StartWatchers();
  HWND first = FirstTabStop(h);
  LRESULT setFocus = Send(h, WM_INITDIALOG, first, initParam);
  if (!Find(h)) return 0;
  if (setFocus && first && Find(first)) SetFocus(first);
  if ((tmpl->style & WS_VISIBLE) && Find(h) && !Find(h)->dialogEnded) ShowWindow(h, SW_SHOWNORMAL);
  return Find(h) ? h : 0;
}

// Runs a box made from tmpl modally: its owner is disabled before the box
// exists (its WM_INITDIALOG may already end it), the loop runs until
// EndDialog, then the owner, its activation and the focus come back.
int RunModalTemplate(HINSTANCE instance, const DIALOGRESOURCE *tmpl, HWND owner, DIALOGPROC proc,
                     bool messageBox) {
  Desktop &d = D();
  HWND ownerTop = TopLevelOf(owner);
  HWND previousFocus = d.focus;
  bool disableOwner = ownerTop && IsWindowEnabled(ownerTop);
  if (disableOwner) EnableWindow(ownerTop, FALSE);
  HWND box = MakeDialog(instance, tmpl, ownerTop, proc, 0);
  int result = -1;
  if (box) {
    Window *b = Find(box);
    b->messageBox = messageBox;
    if (!b->dialogEnded && !b->visible) ShowWindow(box, SW_SHOWNORMAL);
    d.modalDepth++;
    while ((b = Find(box)) && !b->dialogEnded) {
      MSG m;
      if (!GetMessage(&m, 0, 0, 0)) {
        PostQuitMessage((int)m.wParam);  // the main loop still has to see it
        break;
      }
      if (!IsDialogMessage(box, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
    }
    d.modalDepth--;
    result = b && b->dialogEnded ? b->dialogResult : 0;
  }
  if (disableOwner && Find(ownerTop)) EnableWindow(ownerTop, TRUE);
  if (Find(box)) DestroyWindow(box);
  if (Find(ownerTop)) Activate(ownerTop);
  if (Find(previousFocus)) SetFocus(previousFocus);
  return result;
}

HWND DefaultButton(HWND dialog) {
  Window *d = Find(dialog);
  if (!d) return 0;
  Window *f = Find(GetFocus());
  if (f && f->parent == dialog && IsPushButton(f)) return f->hwnd;
  for (HWND c : d->children) {
    Window *w = Find(c);
    if (w && w->kind == Kind::Button && (w->style & 0xF) == BS_DEFPUSHBUTTON) return c;
  }
  return 0;
}

void PressButton(HWND button) {
  Window *w = Find(button);
  if (!w || w->disabled || !IsPushButton(w)) return;
  Window *top = Find(TopLevelOf(button));
  if (!top || top->disabled) return;
  Send(w->parent, WM_COMMAND, (WPARAM)w->id, MAKELPARAM(button, BN_CLICKED));
}

// Breaks each line of a message's text so that none is longer than width
// characters: at the last blank that fits, else (a long path) in the word.
// The longest line of a message box's text.
constexpr size_t kMessageColumns = 64;

static std::string WrapMessageText(const std::string &text, size_t width) {
  std::string wrapped;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    while (line.size() > width) {
      size_t cut = line.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) cut = width;
      wrapped += line.substr(0, cut) + '\n';
      line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
    }
    wrapped += line;
    if (end == std::string::npos) break;
    wrapped += '\n';
    start = end + 1;
  }
  return wrapped;
}

// A message box is a modal dialog built here: the exclamation icon (a text
// control reading "!"), the text, and an OK button, or OK or Retry (the
// default) and Cancel. The text is wrapped, so that a box with a long path in it still
// fits a terminal of 80 columns.
int RunMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  HWND ownerTop = TopLevelOf(owner);
  Window *o = Find(ownerTop);
  bool icon = (style & 0x00F0) == MB_ICONEXCLAMATION;
  int textX = icon ? 24 : 8;
  std::string body = WrapMessageText(text ? text : "", kMessageColumns);
  int lines = 1, longest = 0, current = 0;
  for (char c : body) {
    if (c == '\n') {
      lines++;
      current = 0;
    } else {
      longest = std::max(longest, ++current);
    }
  }
  int cx = std::max({textX + longest * 4 + 8, (int)(caption ? lstrlen(caption) : 0) * 4 + 24, 64});
  int textCy = lines * 8;
  int cy = 8 + std::max(textCy, 16) + 8 + 14 + 6;
  // Two buttons (the first the default) or OK alone.
  UINT buttons = style & 0x000F;
  bool two = buttons == MB_RETRYCANCEL || buttons == MB_OKCANCEL;
  if (two) cx = std::max(cx, 104);
  DIALOGITEMRESOURCE items[4];
  int count = 0;
  if (icon) items[count++] = {"STATIC", "!", -1, SS_LEFT, 8, 8, 8, 8};
  items[count++] = {
      "STATIC",       body.c_str(), -1, SS_LEFT, (int16_t)textX, 8, (int16_t)(longest * 4 + 4),
      (int16_t)textCy};
  if (two) {
    bool retry = buttons == MB_RETRYCANCEL;
    items[count++] = {"BUTTON",
                      retry ? "&Retry" : "OK",
                      (int16_t)(retry ? IDRETRY : IDOK),
                      BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
                      (int16_t)(cx / 2 - 44),
                      (int16_t)(cy - 20),
                      40,
                      14};
    items[count++] = {
        "BUTTON",           "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, (int16_t)(cx / 2 + 4),
        (int16_t)(cy - 20), 40,       14};
  } else {
    items[count++] = {"BUTTON",
                      "OK",
                      IDOK,
                      BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
                      (int16_t)((cx - 40) / 2),
                      (int16_t)(cy - 20),
                      40,
                      14};
  }
  DIALOGRESOURCE tmpl{};
  tmpl.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  tmpl.cx = (int16_t)cx;
  tmpl.cy = (int16_t)cy;
  tmpl.x = (int16_t)(o ? (o->cx - cx) / 2 : 40);
  tmpl.y = (int16_t)(o ? (o->cy - cy) / 2 : 40);
  if (!o) tmpl.style |= DS_ABSALIGN;
  tmpl.caption = caption ? caption : "";
  tmpl.items = items;
  tmpl.count = count;
  int result = RunModalTemplate(o ? o->instance : 0, &tmpl, ownerTop, MessageBoxProc, true);
  if (result == -1) return 0;
  if (!two) return IDOK;
  int first = buttons == MB_RETRYCANCEL ? IDRETRY : IDOK;
  return result == first ? first : IDCANCEL;
}

}  // namespace platform::wm

using namespace platform::wm;

HWND CreateDialog(HINSTANCE instance, LPCSTR templateName, HWND owner, DIALOGPROC proc) {
  const DIALOGRESOURCE *tmpl = FindDialogResource(instance, templateName);
  if (!tmpl) return 0;
  return MakeDialog(instance, tmpl, owner, proc, 0);
}

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DIALOGPROC proc) {
  const DIALOGRESOURCE *tmpl = FindDialogResource(instance, templateName);
  if (!tmpl) return -1;
  return RunModalTemplate(instance, tmpl, owner, proc, false);
}

BOOL EndDialog(HWND dialog, int result) {
  Window *w = Find(dialog);
  if (!w || !w->isDialog) return FALSE;
  w->dialogEnded = true;
  w->dialogResult = result;
  return TRUE;
}

DIALOGPROC MakeProcInstance(DIALOGPROC proc, HINSTANCE) {
  if (proc) platform::CountProcInstance(1);
  return proc;
}

void FreeProcInstance(DIALOGPROC proc) {
  if (proc) platform::CountProcInstance(-1);
}

HWND GetDlgItem(HWND dialog, int id) {
  Window *d = Find(dialog);
  if (!d) return 0;
  for (HWND c : d->children) {
    Window *w = Find(c);
    if (w && (int16_t)w->id == (int16_t)id) return c;
  }
  return 0;
}

int GetDlgCtrlID(HWND control) {
  Window *w = Find(control);
  return w && w->parent ? w->id : 0;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  SetWindowText(GetDlgItem(dialog, id), text);
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control ? Send(control, message, wParam, lParam) : 0;
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  return RunMessageBox(owner, text, caption, style);
}
