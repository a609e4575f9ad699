// A small program on the terminal front end for the tmux tests: the main
// window of the real templates with a few list entries; every key and
// mouse message the window manager makes from the terminal's input, and
// every command, is written to the log given as the first argument.
//   term_driver LOG [--abort]   (--abort: crash once the screen is drawn)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/terminal.h"
#include "support/screen/main_window.h"

namespace {

FILE *logFile = nullptr;

void Log(const MSG &msg) {
  int id = GetDlgCtrlID(msg.hwnd);
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      std::fprintf(logFile, "key vk=%u shift=%d ctrl=%d alt=%d ch=%d\n", msg.wParam,
                   (msg.lParam & MK_SHIFT) != 0, (msg.lParam & MK_CONTROL) != 0,
                   msg.message == WM_SYSKEYDOWN, (int)((msg.lParam >> 16) & 0xFF));
      break;
    case WM_LBUTTONDOWN:
      std::fprintf(logFile, "down id=%d row=%d col=%d\n", id, (int16_t)HIWORD(msg.lParam),
                   (int16_t)LOWORD(msg.lParam));
      break;
    case WM_LBUTTONDBLCLK:
      std::fprintf(logFile, "double id=%d row=%d\n", id, (int16_t)HIWORD(msg.lParam));
      break;
    case WM_MOUSEWHEEL:
      std::fprintf(logFile, "wheel id=%d delta=%d\n", id, (int16_t)msg.wParam);
      break;
    default:
      return;
  }
  std::fflush(logFile);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  logFile = std::fopen(argv[1], "w");
  if (!logFile) return 2;
  std::string error;
  std::unique_ptr<platform::FrontEnd> terminal = platform::CreateTerminalFrontEnd(&error);
  if (!terminal) {
    std::fprintf(stderr, "term_driver: %s\n", error.c_str());
    return 1;
  }
  platform::SetFrontEnd(terminal.get());
  HWND main = pagelark::test::CreateMainWindow();
  const char *fonts[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo\x1b]0;owned\x07", "Foxtrot"};
  for (const char *f : fonts) SendDlgItemMessage(main, 12, LB_ADDSTRING, 0, (LPARAM)f);
  bool abortOnce = argc > 2 && std::strcmp(argv[2], "--abort") == 0;
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    if (abortOnce) std::abort();
    Log(msg);
    if (!IsDialogMessage(main, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    for (WPARAM c : pagelark::test::Commands()) {
      std::fprintf(logFile, "command %u\n", c);
      if (c == IDCANCEL) PostQuitMessage(0);
    }
    std::fflush(logFile);
    pagelark::test::Commands().clear();
    if (!IsWindow(main)) break;  // closed: SIGINT, SIGTERM, SIGHUP
  }
  platform::SetFrontEnd(nullptr);
  terminal.reset();
  std::fprintf(logFile, "end\n");
  std::fclose(logFile);
  return 0;
}
