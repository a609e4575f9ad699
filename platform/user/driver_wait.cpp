// The waits of the platform's own calls: they sleep in the one wait and
// dispatch what arrives meanwhile, as the program's pump does.
#include <chrono>

#include "platform/desktop.h"
#include "platform/platform.h"
#include "platform/user.h"
#include "wm.h"

namespace platform {
namespace {

void DispatchPending() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    HWND top = msg.hwnd ? wm::TopLevelOf(msg.hwnd) : 0;
    if (top && IsDialogMessage(top, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

}  // namespace

bool WaitDispatching(const std::function<bool()> &done, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    DispatchPending();
    if (done()) return true;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return done();
    WaitForEvents(static_cast<int>(left) + 1);
  }
}

}  // namespace platform
