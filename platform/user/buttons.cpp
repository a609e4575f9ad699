// Push buttons, group boxes and static text.
#include "wm.h"

namespace platform::wm {

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = Find(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_LBUTTONDOWN:
    // The second of two quick presses arrives as a double click; without this case it would not
    // press the button.
    case WM_LBUTTONDBLCLK:
      // Group boxes share this procedure, so a click on one ends here without taking the focus.
      if (!IsPushButton(w) || w->disabled) return 0;
      SetFocus(hwnd);
      PressButton(hwnd);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && IsPushButton(w)) PressButton(hwnd);
      return 0;
    case WM_CHAR:
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace platform::wm
