// The cost of one repaint of the desktop in cells, as both front ends make
// it whenever the desktop changed: the snapshot of the window manager's
// view, the layout and the drawing of the main window (real templates) at
// 80 x 24, with font lists of several lengths. A download changes the
// caption and the status line once a file; a list scrolled by the wheel
// repaints once a step. Prints microseconds per repaint.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clock.h"
#include "main_window.h"
#include "screen/screen.h"
#include "temp_dir.h"

namespace {

// The main window as the program fills it, its font list holding fonts
// entries.
HWND MainWindow(int fonts) {
  HWND hwnd = screentest::CreateMainWindow();
  char name[40];
  for (int i = 0; i < fonts; ++i) {
    std::snprintf(name, sizeof name, "NimbusSans-Font%05d", i);
    SendDlgItemMessage(hwnd, 12, LB_ADDSTRING, 0, (LPARAM)name);
  }
  return hwnd;
}

// Repaints after each change made by change(i); returns microseconds a repaint.
template <typename Change>
double PerRepaint(platform::screen::Screen &screen, int rounds, Change change) {
  double start = Seconds();
  for (int i = 0; i < rounds; ++i) {
    change(i);
    screen.Render(80, 24);
  }
  return (Seconds() - start) / rounds * 1e6;
}

}  // namespace

int main(int argc, char **argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  // The one-copy channel of a window of class Pagelark: kept private.
  pagelark::test::TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  std::printf("%-8s %24s %24s\n", "fonts", "status change (us)", "wheel step (us)");
  for (int fonts : {35, 500, 5000}) {
    HWND hwnd = MainWindow(fonts);
    HWND list = GetDlgItem(hwnd, 12);
    platform::screen::Screen screen;
    screen.Render(80, 24);
    char text[50];
    double status = PerRepaint(screen, rounds, [&](int i) {
      std::snprintf(text, sizeof text, "Downloading font %d of %d", i + 1, rounds);
      SetDlgItemText(hwnd, 17, text);
    });
    double wheel = PerRepaint(screen, rounds, [&](int i) {
      SendMessage(list, LB_SETTOPINDEX, (WPARAM)(i % (fonts > 10 ? fonts - 10 : 1)), 0);
    });
    std::printf("%-8d %24.1f %24.1f\n", fonts, status, wheel);
    DestroyWindow(hwnd);
  }
  return 0;
}
