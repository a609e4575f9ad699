// The one wait of the platform: poll() over the registered descriptors and
// a self-pipe that WakeWaiter writes to (from any thread or a signal
// handler), after the hooks that must run before the program sleeps.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <vector>

#include "platform/loop.h"

namespace platform {
namespace {

struct Source {
  short events;
  std::function<void()> onReady;
};

struct WaitState {
  int pipe[2] = {-1, -1};
  std::map<int, Source> sources;
  std::map<int, std::function<void()>> hooks;
  int nextHook = 1;
  std::function<int()> pending;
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

// A hook may remove itself (or another) while it runs.
void RunHooks() {
  auto &hooks = W().hooks;
  for (auto it = hooks.begin(); it != hooks.end();) {
    int id = it->first;
    std::function<void()> hook = it->second;
    hook();
    it = hooks.upper_bound(id);
  }
}

}  // namespace

void AddWaitSource(int fd, std::function<void()> onReady, short events) {
  W().sources[fd] = Source{events, std::move(onReady)};
}

void RemoveWaitSource(int fd) {
  W().sources.erase(fd);
}

int AddWaitHook(std::function<void()> beforeSleep) {
  WaitState &w = W();
  w.hooks[w.nextHook] = std::move(beforeSleep);
  return w.nextHook++;
}

void RemoveWaitHook(int id) {
  W().hooks.erase(id);
}

void SetPendingWork(std::function<int()> underWay) {
  W().pending = std::move(underWay);
}

bool WaitForEvents(int timeoutMs) {
  WaitState &w = W();
  RunHooks();
  if (timeoutMs == WAIT_PENDING) timeoutMs = w.pending ? std::max(w.pending(), 0) : 0;
  std::vector<pollfd> fds;
  fds.push_back({w.pipe[0], POLLIN, 0});
  for (const auto &source : w.sources) fds.push_back({source.first, source.second.events, 0});
  int n;
  do {
    n = poll(fds.data(), fds.size(), timeoutMs);
  } while (n < 0 && errno == EINTR && timeoutMs < 0);
  if (n <= 0) return n < 0;  // a signal's EINTR counts as something happening
  if (fds[0].revents != 0) DrainWakePipe();
  for (size_t i = 1; i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    auto it = w.sources.find(fds[i].fd);
    if (it == w.sources.end()) continue;                  // removed by an earlier callback
    std::function<void()> callback = it->second.onReady;  // may remove itself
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
