// What the window manager starts with its first top-level window: close
// signals and the profile watch.
//
// SIGINT, SIGTERM and SIGHUP are caught from the first window on and each
// becomes a WM_CLOSE posted to every box (which ends it as its Cancel
// would) and then to every other top-level window with a system menu, so
// that the program decides, as for its Close item, what a close means.
// So do the signals whose default would end the process at once, cutting
// the file being sent and leaving the terminal as the screen had it
// (SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM); SIGPIPE is ignored, a write to a
// closed pipe or socket failing instead.
//
// The profile file is watched through its directory, so that a file
// replaced by rename (as editors save) is still seen. When it changes, the
// profile is read again and each top-level window is sent WM_WININICHANGE
// naming each section whose content changed (in small letters), from the
// next GetMessage or PeekMessage.
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/loop.h"
#include "platform/platform.h"
#include "wm.h"

namespace platform::wm {

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int signo) {
  int saved = errno;
  unsigned char byte = (unsigned char)signo;
  ssize_t ignored = write(signalPipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (HWND h : D().zorder)
    if (Window *w = Find(h); w && w->kind == Kind::TopLevel) out.push_back(h);
  return out;
}

void PostCloses() {
  unsigned char buf[32];
  bool any = false;
  while (read(signalPipe[0], buf, sizeof buf) > 0) any = true;
  if (!any) return;
  // The boxes first, top first, whatever their style: a modal box would
  // otherwise hold the loop that its owner's close has to return through.
  std::vector<HWND> windows = TopLevelWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if (Window *w = Find(*it); w && w->owner) Post(*it, WM_CLOSE, 0, 0);
  for (HWND h : windows)
    if (Window *w = Find(h); w && !w->owner && (w->style & WS_SYSMENU)) Post(h, WM_CLOSE, 0, 0);
}

void InstallCloseSignals() {
  if (pipe2(signalPipe, O_NONBLOCK | O_CLOEXEC) != 0) return;
  AddWaitSource(signalPipe[0], PostCloses);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM})
    sigaction(s, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

struct ProfileWatch {
  int fd = -1;
  std::string path;  // the profile file watched
  std::string name;  // its name inside the watched directory
};

ProfileWatch &Watch() {
  static auto *watch = new ProfileWatch;
  return *watch;
}

// The sections that changed with the profile read again, each named once
// in small letters as the profile's sections are conventionally written:
// they are found without regard to case, and a window that compares the
// name it is sent exactly still knows "[Devices]" for its "devices".
std::vector<std::string> ChangedSectionNames() {
  std::vector<std::string> names;
  for (std::string section : ReloadProfile()) {
    for (char &c : section)
      if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (std::find(names.begin(), names.end(), section) == names.end()) names.push_back(section);
  }
  return names;
}

void ProfileChanged() {
  alignas(inotify_event) char buf[4096];
  bool ours = false;
  ssize_t n;
  while ((n = read(Watch().fd, buf, sizeof buf)) > 0) {
    for (char *p = buf; p < buf + n;) {
      auto *ev = (inotify_event *)p;
      if (ev->len > 0 && Watch().name == ev->name) ours = true;
      p += sizeof(inotify_event) + ev->len;
    }
  }
  if (!ours) return;
  D().pendingSends.push_back([] {
    for (const std::string &section : ChangedSectionNames())
      for (HWND h : TopLevelWindows())
        if (Find(h)) Send(h, WM_WININICHANGE, 0, (LPARAM)section.c_str());
  });
}

// Watches the profile file in use; a profile chosen anew (tests) moves the
// watch to the new file.
void WatchProfile() {
  std::string path = ProfilePath();
  if (path == Watch().path) return;
  if (Watch().fd >= 0) {
    RemoveWaitSource(Watch().fd);
    close(Watch().fd);
    Watch() = ProfileWatch{};
  }
  Watch().path = path;
  if (path.empty()) return;
  std::filesystem::path file(path);
  std::string dir = file.parent_path().empty() ? "." : file.parent_path().string();
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return;
  if (inotify_add_watch(fd, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
    close(fd);
    return;
  }
  Watch().fd = fd;
  Watch().name = file.filename().string();
  AddWaitSource(fd, ProfileChanged);
}

}  // namespace

void StartWatchers() {
  if (!D().watchersStarted) {
    D().watchersStarted = true;
    InstallCloseSignals();
  }
  WatchProfile();
}

}  // namespace platform::wm
