/*
 * Keeps what is needed to undo the terminal's changes in static storage, where a signal handler
 * can reach it without allocating. SaveTerminal and SetResetSequence fill it, and the normal and
 * crash paths both use it. The resize handler only leaves a flag for TakeResize to collect.
 */
#include "restore.h"

#include <curses.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/loop.h"

namespace platform::terminal {
namespace {

termios savedTermios;
bool haveTermios = false;
// True while a restore is owed. Each path claims it with exchange, so the destructor's call and
// the later one at exit restore only once.
std::atomic<bool> active{false};
std::atomic<bool> resized{false};
char resetBytes[256];
size_t resetLength = 0;

void WriteAll(const char *p, size_t n) {
  while (n > 0) {
    ssize_t w = write(STDOUT_FILENO, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Leaves out endwin, which is not async-signal-safe. The raised signal stays blocked until this
// handler returns; then the default action ends the process.
void OnCrash(int sig) {
  if (active.exchange(false)) {
    WriteAll(resetBytes, resetLength);
    if (haveTermios) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void OnResize(int) {
  resized = true;
  WakeWaiter();
}

void AtExit() {
  RestoreTerminal();
}

}  // namespace

void SaveTerminal() {
  haveTermios = tcgetattr(STDIN_FILENO, &savedTermios) == 0;
}

void SetResetSequence(const std::string &bytes) {
  resetLength = std::min(bytes.size(), sizeof resetBytes);
  std::memcpy(resetBytes, bytes.data(), resetLength);
  // Set last, so a crash before this finds nothing to write.
  active = true;
}

void InstallRestoreHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(AtExit);
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
    struct sigaction sa {};
    sa.sa_handler = OnCrash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    sigaction(sig, &sa, nullptr);
  }
}

void RestoreTerminal() {
  if (!active.exchange(false)) return;
  endwin();
  // endwin knows nothing of the mouse reports the front end turned on.
  WriteAll(resetBytes, resetLength);
  if (haveTermios) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
}

void InstallResizeHandler() {
  struct sigaction sa {};
  sa.sa_handler = OnResize;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
}

// Clears the flag as it reads it, so several resizes between two calls count as one.
bool TakeResize() {
  return resized.exchange(false);
}

}  // namespace platform::terminal
