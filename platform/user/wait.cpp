// The one wait of the platform: poll() over the registered descriptors and
// a self-pipe that WakeWaiter writes to (from any thread or a signal
// handler).
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <vector>

#include "platform/platform.h"

namespace platform {
namespace {

struct WaitState {
  int pipe[2] = {-1, -1};
  std::map<int, std::function<void()>> sources;
};

WaitState &W() {
  static WaitState *state = [] {
    auto *s = new WaitState;
    if (pipe2(s->pipe, O_NONBLOCK | O_CLOEXEC) != 0) s->pipe[0] = s->pipe[1] = -1;
    return s;
  }();
  return *state;
}

void DrainWakePipe() {
  char buf[64];
  while (read(W().pipe[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace

void AddWaitSource(int fd, std::function<void()> onReadable) {
  W().sources[fd] = std::move(onReadable);
}

void RemoveWaitSource(int fd) {
  W().sources.erase(fd);
}

bool WaitForEvents(int timeoutMs) {
  WaitState &w = W();
  std::vector<pollfd> fds;
  fds.push_back({w.pipe[0], POLLIN, 0});
  for (const auto &source : w.sources) fds.push_back({source.first, POLLIN, 0});
  int n;
  do {
    n = poll(fds.data(), fds.size(), timeoutMs);
  } while (n < 0 && errno == EINTR && timeoutMs < 0);
  if (n <= 0) return n < 0;  // a signal's EINTR counts as something happening
  if (fds[0].revents != 0) DrainWakePipe();
  for (size_t i = 1; i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    auto it = w.sources.find(fds[i].fd);
    if (it == w.sources.end()) continue;          // removed by an earlier callback
    std::function<void()> callback = it->second;  // may remove itself
    callback();
  }
  return true;
}

void WakeWaiter() {
  int fd = W().pipe[1];
  if (fd < 0) return;
  char byte = 1;
  ssize_t ignored = write(fd, &byte, 1);  // a full pipe already wakes the waiter
  (void)ignored;
}

}  // namespace platform
