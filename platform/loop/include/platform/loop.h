// The event loop of the platform: the one wait that every blocking call
// sleeps in, the hooks that the layers above plug into it, and the wait that
// keeps the window served while the platform itself waits. It knows nothing
// of windows or ports: the window manager gives it its dispatch, the front
// ends their repaint, the comm driver its hand-on and its pending work.
#pragma once

#include <poll.h>

#include <functional>

namespace platform {

// Every blocking wait of the platform sleeps in WaitForEvents, on poll(),
// over the registered descriptors and a wake-up pipe, until a source is
// ready, WakeWaiter is called or the wait's own deadline passes. Callbacks
// and hooks run on the waiting (program) thread.
void AddWaitSource(int fd, std::function<void()> onReady, short events = POLLIN);
void RemoveWaitSource(int fd);
// Hooks run before every sleep of the wait (a wait of 0 included): a front
// end repaints there, the comm driver hands its queued bytes on. Returns the
// hook's id for RemoveWaitHook.
int AddWaitHook(std::function<void()> beforeSleep);
void RemoveWaitHook(int id);
// Work the platform does for the program in the background (a port that
// drains): the probe gives the longest the program may sleep while some of
// it is under way (the work calls WakeWaiter when the program should look
// again: room in a queue, an empty queue, an error, a stall), or -1 when
// none is.
void SetPendingWork(std::function<int()> underWay);
// A time-out for WaitForEvents: sleep while pending work is under way, until
// it wakes the waiter or a source is ready; without any, take what is ready
// and return.
constexpr int WAIT_PENDING = -2;
// Sleeps until a source is ready, WakeWaiter is called, or timeoutMs passes
// (-1: no bound; WAIT_PENDING: see above); runs the callbacks of the ready
// sources. Returns true when something happened before the time ran out.
bool WaitForEvents(int timeoutMs);
// Thread-safe and async-signal-safe: ends the current or next wait.
void WakeWaiter();

// The dispatch of whatever the program's queue holds, which the window
// manager plugs in; without one a dispatching wait only waits.
void SetDispatcher(std::function<void()> dispatch);
// A wait inside the platform (the comm driver's test write, connect and
// close): sleeps in WaitForEvents until done() holds or timeoutMs passes,
// and runs the dispatcher before every look, so that the window is painted
// and takes input meanwhile. Returns done().
bool WaitDispatching(const std::function<bool()> &done, int timeoutMs);

}  // namespace platform
