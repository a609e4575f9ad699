// Console control handlers for a program without a window: SIGINT, SIGTERM
// and SIGHUP become calls of the handler on the program's thread, from its
// next wait, so that what it does (ending a job cleanly) runs where the
// program's state lives.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/loop.h"
#include "platform/user.h"

namespace {

int ctrlPipe[2] = {-1, -1};
PHANDLER_ROUTINE handler;

void OnCtrlSignal(int signo) {
  int saved = errno;
  unsigned char byte = static_cast<unsigned char>(signo);
  ssize_t ignored = write(ctrlPipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

DWORD EventOf(int signo) {
  return signo == SIGINT ? CTRL_C_EVENT : signo == SIGHUP ? CTRL_CLOSE_EVENT : CTRL_SHUTDOWN_EVENT;
}

// A handler that does not take the event lets the signal end the process.
void DispatchCtrlEvents() {
  unsigned char signals[16];
  ssize_t n;
  while ((n = read(ctrlPipe[0], signals, sizeof signals)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (handler && handler(EventOf(signals[i]))) continue;
      signal(signals[i], SIG_DFL);
      raise(signals[i]);
    }
  }
}

}  // namespace

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE routine, BOOL add) {
  if (!add) {
    if (routine == handler) handler = nullptr;
    return TRUE;
  }
  if (ctrlPipe[0] < 0) {
    if (pipe2(ctrlPipe, O_NONBLOCK | O_CLOEXEC) != 0) return FALSE;
    platform::AddWaitSource(ctrlPipe[0], DispatchCtrlEvents);
  }
  handler = routine;
  struct sigaction action {};
  action.sa_handler = OnCtrlSignal;
  sigemptyset(&action.sa_mask);
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) sigaction(signo, &action, nullptr);
  return TRUE;
}
