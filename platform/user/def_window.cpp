// Default handling of the messages a window procedure passes on.
#include <cctype>

#include "wm.h"

using namespace platform::wm;

namespace {

// Keys with Alt (and F10) act on the top-level window: its menu bar, its
// system menu and Alt+F4.
void SystemKey(HWND hwnd, WPARAM vk, LPARAM lParam) {
  HWND top = TopLevelOf(hwnd);
  Window *w = Find(top);
  if (!w || w->disabled) return;
  switch (vk) {
    case VK_MENU:
    case VK_F10:
      StartMenuBar(top);
      break;
    case VK_F4:
      // Only plain Alt+F4 closes; with Shift or Ctrl held it does nothing.
      if (!KeyShift(lParam) && !KeyCtrl(lParam)) CloseFromKeyboard(top);
      break;
    case VK_SPACE:
      OpenSystemMenu(top);
      break;
    default:
      break;
  }
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = Find(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND: {
      HWND top = TopLevelOf(hwnd);
      // Windows reserves the low four bits of the command, so they are masked off: 0xF063 is still
      // SC_CLOSE, 0xF060.
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
          // CloseWindow minimizes in the Windows API; it does not destroy.
          CloseWindow(top);
          break;
        case SC_RESTORE:
          ShowWindow(top, SW_RESTORE);
          break;
        case SC_MAXIMIZE:
          if (Find(top) && (Find(top)->style & WS_MAXIMIZEBOX)) ShowWindow(top, SW_MAXIMIZE);
          break;
        case SC_CLOSE:
          // Sent as a message so that the window's own procedure can refuse or ask first;
          // DestroyWindow runs only if WM_CLOSE is passed on to this function.
          Send(top, WM_CLOSE, 0, 0);
          break;
        default:
          break;
      }
      return 0;
    }
    case WM_ACTIVATE:
      // A focus already inside the window stays on its control; wParam 0 means deactivation.
      if (wParam != 0 && !IsWithin(GetFocus(), hwnd)) SetFocus(hwnd);
      return 0;
    case WM_SYSKEYDOWN:
      SystemKey(hwnd, wParam, lParam);
      return 0;
    case WM_SYSCHAR: {
      unsigned char c = (unsigned char)wParam;
      // Alt+Space is left out because SystemKey has already opened the system menu for it.
      // Lowering the case makes Alt+F and Alt+Shift+F the same mnemonic.
      if (c != ' ') MenuBarMnemonic(TopLevelOf(hwnd), (char)std::tolower(c));
      return 0;
    }
    case WM_SETTEXT:
      SetWindowText(hwnd, (LPCSTR)lParam);
      return TRUE;
    case WM_GETTEXT:
      return GetWindowText(hwnd, (LPSTR)lParam, (int)wParam);
    case WM_GETTEXTLENGTH:
      return (LRESULT)w->text.size();
    case WM_ERASEBKGND:
      // Nonzero reports the background as erased.
      return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_PAINT:
      Touch();
      return 0;
    default:
      return 0;
  }
}
