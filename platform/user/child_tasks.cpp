// Child tasks: programs the program starts and hears from without waiting
// on them. Their output, their end and their time limit are wait sources of
// the platform's one wait (a pipe, a pidfd, a timerfd), so nothing here
// sleeps except EndChildTask, in that same wait, for a task it has killed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "platform/loop.h"
#include "wm.h"

extern char **environ;

namespace platform::wm {

namespace {

constexpr size_t kOutputKept = 64 * 1024;
// A killed process exits at once unless the system holds it in a device
// wait; this bounds how long EndChildTask waits for that.
constexpr int kEndBoundMs = 5000;

struct ChildTask {
  pid_t pid = -1;
  int outFd = -1;
  int pidFd = -1;
  int timerFd = -1;
  HWND hwnd = 0;
  UINT message = 0;
  bool killed = false;
  bool exited = false;
  bool ending = false;  // EndChildTask waits for it: no message
  std::string output;
};

std::map<HTASK, ChildTask> &Tasks() {
  static auto *tasks = new std::map<HTASK, ChildTask>;
  return *tasks;
}

void CloseSource(int *fd) {
  if (*fd < 0) return;
  RemoveWaitSource(*fd);
  close(*fd);
  *fd = -1;
}

void ReadOutput(ChildTask *task) {
  char buf[4096];
  ssize_t n;
  while ((n = read(task->outFd, buf, sizeof buf)) > 0) {
    size_t room = kOutputKept - std::min(kOutputKept, task->output.size());
    task->output.append(buf, std::min((size_t)n, room));
  }
  if (n == 0) CloseSource(&task->outFd);
}

void Kill(ChildTask *task) {
  if (task->exited || task->killed) return;
  kill(task->pid, SIGKILL);
  task->killed = true;
}

// The process has exited: it is reaped, what it wrote last is read (its
// pipe has no other writer), and its window hears of it.
void Reap(HTASK id) {
  auto found = Tasks().find(id);
  if (found == Tasks().end()) return;
  ChildTask &task = found->second;
  int status = 0;
  // The pidfd is ready only once the process has exited; a process that
  // someone else reaped has exited too, its status unknown.
  pid_t reaped = waitpid(task.pid, &status, WNOHANG);
  if (reaped == 0) return;
  if (reaped < 0) task.killed = true;
  task.exited = true;
  if (task.outFd >= 0) ReadOutput(&task);
  CloseSource(&task.outFd);
  CloseSource(&task.pidFd);
  CloseSource(&task.timerFd);
  int code = WIFEXITED(status) && !task.killed ? WEXITSTATUS(status) : -1;
  if (!task.ending) Post(task.hwnd, task.message, id, code);
}

void Forget(HTASK id) {
  ChildTask &task = Tasks().at(id);
  CloseSource(&task.outFd);
  CloseSource(&task.pidFd);
  CloseSource(&task.timerFd);
  Tasks().erase(id);
}

HTASK NextId() {
  static HTASK last;
  do ++last;
  while (last == 0 || Tasks().count(last));
  return last;
}

int StartTimer(int timeoutMs) {
  int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd < 0) return -1;
  itimerspec when{};
  when.it_value.tv_sec = timeoutMs / 1000;
  when.it_value.tv_nsec = (long)(timeoutMs % 1000) * 1000000L + 1;
  timerfd_settime(fd, 0, &when, nullptr);
  return fd;
}

// Spawns path with standard output on the pipe's writing end, with the
// default signal dispositions and mask.
pid_t Spawn(LPCSTR path, LPCSTR const *args, int outFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  int failed = posix_spawn(&pid, path, &actions, &attr, const_cast<char *const *>(args), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

}  // namespace

}  // namespace platform::wm

using namespace platform::wm;

HTASK ExecChildTask(HWND hwnd, UINT message, LPCSTR path, LPCSTR const *args, int timeoutMs) {
  int out[2];
  if (!path || !args || !args[0] || pipe2(out, O_CLOEXEC) != 0) return 0;
  pid_t pid = Spawn(path, args, out[1]);
  close(out[1]);
  int pidFd = pid > 0 ? (int)syscall(SYS_pidfd_open, pid, 0) : -1;
  if (pidFd < 0) {
    close(out[0]);
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    return 0;
  }
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  HTASK id = NextId();
  ChildTask &task = Tasks()[id];
  task.pid = pid;
  task.outFd = out[0];
  task.pidFd = pidFd;
  task.hwnd = hwnd;
  task.message = message;
  task.timerFd = StartTimer(timeoutMs);
  platform::AddWaitSource(task.outFd, [id] { ReadOutput(&Tasks().at(id)); });
  platform::AddWaitSource(task.pidFd, [id] { Reap(id); });
  if (task.timerFd >= 0) {
    platform::AddWaitSource(task.timerFd, [id] {
      ChildTask &timed = Tasks().at(id);
      CloseSource(&timed.timerFd);
      Kill(&timed);
    });
  }
  return id;
}

int GetChildTaskOutput(HTASK id, LPSTR buffer, int size) {
  auto found = Tasks().find(id);
  if (found == Tasks().end() || !buffer || size <= 0) return -1;
  const std::string &output = found->second.output;
  size_t length = std::min(output.size(), (size_t)size - 1);
  output.copy(buffer, length);
  buffer[length] = '\0';
  return (int)length;
}

BOOL EndChildTask(HTASK id) {
  auto found = Tasks().find(id);
  if (found == Tasks().end()) return TRUE;
  ChildTask &task = found->second;
  task.ending = true;
  Kill(&task);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndBoundMs);
  while (!task.exited) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    platform::WaitForEvents((int)left.count());
  }
  BOOL exited = task.exited;
  // An end message queued before is taken for a task no longer known.
  Forget(id);
  return exited;
}
