// The wait of the platform's own calls: it sleeps in the one wait and runs
// the dispatcher before every look, as the program's pump does.
#include <chrono>

#include "platform/loop.h"

namespace platform {
namespace {

std::function<void()> &Dispatcher() {
  static auto *dispatch = new std::function<void()>;
  return *dispatch;
}

}  // namespace

void SetDispatcher(std::function<void()> dispatch) {
  Dispatcher() = std::move(dispatch);
}

bool WaitDispatching(const std::function<bool()> &done, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (Dispatcher()) Dispatcher()();
    if (done()) return true;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return done();
    WaitForEvents(static_cast<int>(left) + 1);
  }
}

}  // namespace platform
