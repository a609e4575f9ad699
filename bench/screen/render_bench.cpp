// One repaint at 80 x 24 of the main window (real templates) whose font
// list holds 500, 5,000 and 100,000 fonts, beside the same repaint with 35
// fonts, measured side by side in one run: a status line change, as a
// download makes once a file, and a wheel step of the list. Prints
// microseconds a repaint and the ratio to 35 fonts.
//   screen_render_bench [ROUNDS]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clock.h"
#include "screen/screen.h"
#include "support/screen/main_window.h"
#include "support/temp_dir.h"

namespace {

HWND MainWindow(int fonts) {
  HWND hwnd = pagelark::test::CreateMainWindow();
  char name[40];
  for (int i = 0; i < fonts; ++i) {
    std::snprintf(name, sizeof name, "NimbusSans-Font%06d", i);
    SendDlgItemMessage(hwnd, 12, LB_ADDSTRING, 0, (LPARAM)name);
  }
  return hwnd;
}

template <typename Change>
double PerRepaint(platform::screen::Screen &screen, int rounds, Change change) {
  double best = BestOf(3, [&] {
    for (int i = 0; i < rounds; ++i) {
      change(i);
      screen.Render(80, 24);
    }
  });
  return best / rounds * 1e6;
}

struct Figures {
  double status;
  double wheel;
};

Figures Measure(int fonts, int rounds) {
  HWND hwnd = MainWindow(fonts);
  HWND list = GetDlgItem(hwnd, 12);
  platform::screen::Screen screen;
  screen.Render(80, 24);
  char text[50];
  Figures f;
  f.status = PerRepaint(screen, rounds, [&](int i) {
    std::snprintf(text, sizeof text, "Downloading font %d of %d", i + 1, rounds);
    SetDlgItemText(hwnd, 17, text);
  });
  f.wheel = PerRepaint(screen, rounds, [&](int i) {
    SendMessage(list, LB_SETTOPINDEX, (WPARAM)(i % (fonts - 10)), 0);
  });
  DestroyWindow(hwnd);
  return f;
}

}  // namespace

int main(int argc, char **argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  // The one-copy channel of a window of class Pagelark: kept private.
  pagelark::test::TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  Figures anchor = Measure(35, rounds);
  std::printf("%-8s %18s %8s %18s %8s\n", "fonts", "status change us", "ratio", "wheel step us",
              "ratio");
  std::printf("%-8d %18.1f %8.2f %18.1f %8.2f\n", 35, anchor.status, 1.0, anchor.wheel, 1.0);
  for (int fonts : {500, 5000, 100000}) {
    Figures f = Measure(fonts, rounds);
    std::printf("%-8d %18.1f %8.2f %18.1f %8.2f\n", fonts, f.status, f.status / anchor.status,
                f.wheel, f.wheel / anchor.wheel);
  }
  return 0;
}
