// The program's real dialog templates and menu, installed for an instance,
// and a main window made from them with a window procedure that records
// the commands it receives. Shared by the headless test, the terminal
// tests' driver and the screen benchmark.
#pragma once

#include <string>
#include <vector>

#include "app/app_resources.h"
#include "platform/desktop.h"
#include "platform/resources.h"
#include "platform/user.h"

namespace pagelark::test {

inline constexpr HINSTANCE kInstance = 7;

inline std::vector<WPARAM> &Commands() {
  static std::vector<WPARAM> commands;
  return commands;
}

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    Commands().push_back(wParam);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

inline void InstallResources() {
  static const RESOURCETABLE table = {nullptr,      0,       MENU_TABLE, MENU_COUNT, DIALOG_TABLE,
                                      DIALOG_COUNT, nullptr, 0,          nullptr,    0};
  SetInstanceResources(kInstance, &table);
  static bool registered = false;
  if (registered) return;
  WNDCLASS wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = kInstance;
  wc.lpszClassName = "Pagelark";
  registered = RegisterClass(&wc) != 0;
}

// The main window as the program fills it at its first show.
inline HWND CreateMainWindow() {
  InstallResources();
  Commands().clear();
  HWND hwnd = CreateDialog(kInstance, "Pagelark", 0, nullptr);
  HMENU printers = CreatePopupMenu();
  AppendMenu(printers, MF_STRING | MF_CHECKED, 39, "PostScript Printer on LPT1:");
  InsertMenu(GetMenu(hwnd), 0, MF_BYPOSITION | MF_POPUP, printers, "&Printers");
  DrawMenuBar(hwnd);
  SetDlgItemText(hwnd, 17, "Run Minimized");
  SetDlgItemText(hwnd, 15, "PostScript Printer on LPT1:");
  SetDlgItemText(hwnd, 14, "C:\\FONTS");
  SetDlgItemText(hwnd, 13, "0");
  return hwnd;
}

// The program's loop: dialog keys first, then the rest. Returns the exit code.
inline int RunLoop(HWND main) {
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    if (IsWindow(main) && IsDialogMessage(main, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return msg.wParam;
}

}  // namespace pagelark::test
