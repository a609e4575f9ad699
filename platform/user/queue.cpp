// The message queue: posting, sending, retrieving and dispatching.
//
// Rules: posted messages and input keep one order. Input becomes a message
// for a window only when it is taken, so the locks in force at that moment
// decide. Messages from another copy of the program (peer messages) are
// delivered only by GetMessage called outside any handler and outside any
// modal box: the main loop while idle. WM_QUIT is delivered only by
// GetMessage, once nothing else waits, so that a pump inside a handler
// cannot swallow the end of the program.
#include <time.h>

#include "platform/platform.h"
#include "wm.h"

namespace platform::wm {

DWORD MessageTime() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (DWORD)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

namespace {

bool Matches(const Queued &e, HWND hwnd, UINT first, UINT last) {
  bool unfiltered = hwnd == 0 && first == 0 && last == 0;
  if (e.input != Input::None) return unfiltered;
  if (hwnd != 0 && e.msg.hwnd != hwnd && !IsWithin(e.msg.hwnd, hwnd)) return false;
  if ((first != 0 || last != 0) && (e.msg.message < first || e.msg.message > last)) return false;
  return true;
}

void RunPendingSends() {
  Desktop &d = D();
  while (!d.pendingSends.empty()) {
    std::function<void()> send = std::move(d.pendingSends.front());
    d.pendingSends.pop_front();
    send();
  }
}

bool Take(LPMSG msg, HWND hwnd, UINT first, UINT last, bool remove, bool allowPeer) {
  Desktop &d = D();
  RunPendingSends();
  for (size_t i = 0; i < d.queue.size();) {
    if (!Matches(d.queue[i], hwnd, first, last)) {
      ++i;
      continue;
    }
    if (!remove) {
      if (d.queue[i].input != Input::None) {  // input becomes a message only when taken
        ++i;
        continue;
      }
      *msg = d.queue[i].msg;
      return true;
    }
    Queued e = d.queue[i];
    d.queue.erase(d.queue.begin() + (long)i);
    if (e.input != Input::None && !TakeInput(e)) {
      i = 0;  // consumed; it may have queued messages of its own
      continue;
    }
    *msg = e.msg;
    return true;
  }
  while (allowPeer && hwnd == 0 && !d.peerQueue.empty()) {
    MSG m = d.peerQueue.front();
    if (remove || !Find(m.hwnd)) d.peerQueue.pop_front();
    if (!Find(m.hwnd)) continue;  // its window is gone
    *msg = m;
    return true;
  }
  return false;
}

}  // namespace

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = Find(hwnd);
  if (!w || w->kind == Kind::Proxy || !w->proc) return 0;
  WINDOWPROC proc = w->proc;
  D().dispatchDepth++;
  LRESULT r = proc(hwnd, message, wParam, lParam);
  D().dispatchDepth--;
  return r;
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Queued q;
  q.msg.hwnd = hwnd;
  q.msg.message = message;
  q.msg.wParam = wParam;
  q.msg.lParam = lParam;
  q.msg.time = MessageTime();
  D().queue.push_back(q);
}

}  // namespace platform::wm

using namespace platform::wm;

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd != 0) {
    Window *w = Find(hwnd);
    if (!w) return FALSE;
    if (w->kind == Kind::Proxy) return PeerRequest(w, message, wParam, lParam, nullptr);
  }
  Post(hwnd, message, wParam, lParam);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  D().quitPending = true;
  D().quitCode = exitCode;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return Send(hwnd, message, wParam, lParam);
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last) {
  Desktop &d = D();
  for (;;) {
    bool allowPeer = d.modalDepth == 0 && d.dispatchDepth == 0;
    if (Take(msg, hwnd, first, last, true, allowPeer)) return TRUE;
    if (d.quitPending) {
      d.quitPending = false;
      *msg = MSG{};
      msg->message = WM_QUIT;
      msg->wParam = (WPARAM)d.quitCode;
      return FALSE;
    }
    platform::CurrentFrontEnd()->Idle(true);
  }
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  bool take = (remove & PM_REMOVE) != 0;
  if (Take(msg, hwnd, first, last, take, false)) return TRUE;
  platform::CurrentFrontEnd()->Idle(false);
  return Take(msg, hwnd, first, last, take, false) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG *msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  char ch = KeyChar(msg->lParam);
  if (ch == 0) return FALSE;
  Queued q;
  q.msg = *msg;
  q.msg.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  q.msg.wParam = (WPARAM)(unsigned char)ch;
  D().queue.push_front(q);
  return TRUE;
}

LRESULT DispatchMessage(const MSG *msg) {
  if (!msg || msg->hwnd == 0) return 0;
  return Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
