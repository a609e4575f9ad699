// The one bounded polling wait of the tests, for conditions that nothing
// signals (a screen that tmux shows, a file another process writes).
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace pagelark::test {

// Checks condition every stepMs until it holds or timeoutMs have passed;
// false when it never held. Between checks it sleeps, or calls pause(stepMs)
// when given one (a test of the program passes the platform's wait, so
// that the program's events are served meanwhile).
inline bool Eventually(const std::function<bool()> &condition, int timeoutMs = 15000,
                       const std::function<void(int)> &pause = {}, int stepMs = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (pause) {
      pause(stepMs);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
  }
  return true;
}

}  // namespace pagelark::test
