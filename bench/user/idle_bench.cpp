// CPU use of an idle program: a main window waiting in GetMessage, and a
// job polling with PeekMessage (as a transfer does while a slow printer
// takes nothing), each for a few seconds, with the built-in front end.
// Prints the CPU time as a share of the wall time.
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "clock.h"
#include "platform/desktop.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "platform/resources.h"
#include "platform/user.h"

namespace {

constexpr HINSTANCE kInstance = 1;

const DIALOGITEMRESOURCE kItems[] = {
    {"BUTTON", "&Ok", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 20, 151, 40, 14},
    {"LISTBOX", "", 12, LBS_SORT | LBS_NOTIFY | WS_BORDER | WS_TABSTOP, 60, 56, 96, 93},
};
const DIALOGRESOURCE kDialog = {"Main",  WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
                                0,       0,
                                161,     169,
                                nullptr, "BenchMain",
                                "Bench", "Helv",
                                8,       kItems,
                                2};
const RESOURCETABLE kTable = {nullptr, 0, nullptr, 0, &kDialog, 1, nullptr, 0, nullptr, 0};

LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void Report(const char *what, double wall, double cpu) {
  printf("%-34s wall %.2f s  cpu %.4f s  = %.3f%% of one core\n", what, wall, cpu,
         100.0 * cpu / wall);
}

}  // namespace

int main(int argc, char **argv) {
  double seconds = argc > 1 ? atof(argv[1]) : 5.0;
  SetInstanceResources(kInstance, &kTable);
  WNDCLASS wc{};
  wc.lpfnWndProc = Proc;
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = kInstance;
  wc.lpszClassName = "BenchMain";
  if (!RegisterClass(&wc)) return 1;
  HWND main = CreateDialog(kInstance, "Main", 0, nullptr);
  if (!main) return 1;

  // Idle in the main loop until a timer ends it.
  int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  itimerspec spec{};
  spec.it_value.tv_sec = (time_t)seconds;
  spec.it_value.tv_nsec = (long)((seconds - (time_t)seconds) * 1e9);
  timerfd_settime(timer, 0, &spec, nullptr);
  platform::AddWaitSource(timer, [timer] {
    uint64_t expirations;
    if (read(timer, &expirations, sizeof expirations) > 0) PostQuitMessage(0);
  });
  double wall0 = Seconds(), cpu0 = CpuSeconds();
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    if (!IsDialogMessage(main, &msg)) DispatchMessage(&msg);
  }
  Report("idle main loop (GetMessage)", Seconds() - wall0, CpuSeconds() - cpu0);
  platform::RemoveWaitSource(timer);
  close(timer);

  // A job pumping messages while it waits.
  wall0 = Seconds();
  cpu0 = CpuSeconds();
  long polls = 0;
  while (Seconds() - wall0 < seconds) {
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    polls++;
  }
  Report("job pumping (PeekMessage)", Seconds() - wall0, CpuSeconds() - cpu0);
  printf("%ld empty polls, %.2f ms each\n", polls, 1000.0 * (Seconds() - wall0) / (double)polls);
  DestroyWindow(main);
  return 0;
}
