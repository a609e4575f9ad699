// One copy per user: a window of a registered class announces itself on a
// Unix socket named after the class, in a directory that only this user can
// enter. FindWindow in another copy connects there and gets a proxy handle;
// IsIconic, OpenIcon, BringWindowToTop and PostMessage on the proxy become
// requests that the first copy checks (same user, known request, WM_COMMAND
// as the only message that may be posted) and carries out.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/kernel.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "wm.h"

namespace platform::wm {

namespace {

constexpr uint32_t kMagic = 0x574D5031;  // protocol version 1
constexpr int kReplyTimeoutMs = 2000;
constexpr int kRequestTimeoutMs = 500;

enum Op : uint32_t { kQueryIconic = 1, kRestore = 2, kRaise = 3, kPost = 4 };

struct Request {
  uint32_t magic;
  uint32_t op;
  uint32_t message;
  uint32_t wParam;
};

struct Reply {
  uint32_t magic;
  int32_t result;
};

struct Listener {
  int fd = -1;
  std::string path;
  ino_t inode = 0;
};

std::map<HWND, Listener> &Listeners() {
  static auto *listeners = new std::map<HWND, Listener>;
  return *listeners;
}

// The directory only this user can enter, created when missing; empty when
// it exists with the wrong owner or mode.
std::string ChannelDir() {
  std::string base;
  const char *runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/')
    base = std::string(runtime) + "/wm-classes";
  else
    base = "/tmp/wm-classes-" + std::to_string(geteuid());
  int folder = OpenPrivateFolder(base, true, nullptr);
  if (folder < 0) return "";
  close(folder);
  return base;
}

std::string SocketPath(const std::string &className) {
  std::string dir = ChannelDir();
  if (dir.empty()) return "";
  std::string name;
  for (unsigned char c : className) {
    if (std::isalnum(c) || c == '-' || c == '_') {
      name += (char)std::tolower(c);
    } else {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", c);
      name += hex;
    }
  }
  std::string path = dir + "/" + name + ".sock";
  return path.size() < sizeof(sockaddr_un{}.sun_path) ? path : "";
}

sockaddr_un Address(const std::string &path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

int Connect(const std::string &path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr = Address(path);
  if (connect(fd, (sockaddr *)&addr, sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool ReadFull(int fd, void *data, size_t size, int timeoutMs) {
  size_t got = 0;
  while (got < size) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    ssize_t n = read(fd, (char *)data + got, size - got);
    if (n <= 0) return false;
    got += (size_t)n;
  }
  return true;
}

bool WriteFull(int fd, const void *data, size_t size) {
  return send(fd, data, size, MSG_NOSIGNAL) == (ssize_t)size;
}

// The process at the other end of the socket when it is this user's, else 0.
pid_t ProcessOfSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) return 0;
  return cred.pid;
}

bool SameUser(int fd) {
  return ProcessOfSameUser(fd) != 0;
}

// Raises the window and, above it, any box it owns, so that a modal box
// stays in front of the window it holds.
void RaiseWithOwned(HWND hwnd) {
  Activate(hwnd);
  std::vector<HWND> owned;
  for (HWND h : D().zorder)
    if (Window *w = Find(h); w && w->owner == hwnd && w->visible) owned.push_back(h);
  for (HWND h : owned) Activate(h);
}

int32_t Carry(HWND hwnd, const Request &r) {
  Window *w = Find(hwnd);
  if (!w) return 0;
  switch (r.op) {
    case kQueryIconic:
      return w->iconic ? 1 : 0;
    case kRestore:
      D().pendingSends.push_back([hwnd] {
        if (IsIconic(hwnd)) OpenIcon(hwnd);
        if (Find(hwnd)) RaiseWithOwned(hwnd);
      });
      return 1;
    case kRaise:
      D().pendingSends.push_back([hwnd] {
        if (Find(hwnd)) RaiseWithOwned(hwnd);
      });
      return 1;
    case kPost:
      if (r.message != WM_COMMAND || r.wParam > 0xFFFF) return 0;
      D().peerQueue.push_back(MSG{hwnd, WM_COMMAND, (WPARAM)r.wParam, 0, 0, {0, 0}});
      return 1;
    default:
      return 0;
  }
}

// Removes a socket file only while it is still the one we bound, never one
// a later copy put there.
void UnlinkOwn(const Listener &l) {
  struct stat st;
  if (stat(l.path.c_str(), &st) == 0 && st.st_ino == l.inode) unlink(l.path.c_str());
}

// A program that ends without destroying its windows takes its sockets
// away too, so that the next start finds no file left behind.
void UnlinkAllAtExit() {
  for (const auto &entry : Listeners()) UnlinkOwn(entry.second);
}

void Serve(HWND hwnd, int listenFd) {
  int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  Request r{};
  if (SameUser(fd) && ReadFull(fd, &r, sizeof r, kRequestTimeoutMs) && r.magic == kMagic) {
    Reply reply{kMagic, Carry(hwnd, r)};
    WriteFull(fd, &reply, sizeof reply);
  }
  close(fd);
}

}  // namespace

void AnnounceClass(Window *w) {
  std::string path = SocketPath(w->className);
  if (path.empty()) return;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  sockaddr_un addr = Address(path);
  if (bind(fd, (sockaddr *)&addr, sizeof addr) != 0) {
    int live = errno == EADDRINUSE ? Connect(path) : -1;
    if (live >= 0 || errno != ECONNREFUSED) {
      // Another copy answers there (or the path is unusable): leave it.
      if (live >= 0) close(live);
      close(fd);
      return;
    }
    // Left by a copy that ended without removing it.
    unlink(path.c_str());
    if (bind(fd, (sockaddr *)&addr, sizeof addr) != 0) {
      close(fd);
      return;
    }
  }
  struct stat st;
  if (listen(fd, 8) != 0 || stat(path.c_str(), &st) != 0) {
    close(fd);
    return;
  }
  static bool cleanupRegistered = false;
  if (!cleanupRegistered) cleanupRegistered = atexit(UnlinkAllAtExit) == 0;
  HWND hwnd = w->hwnd;
  Listeners()[hwnd] = {fd, path, st.st_ino};
  w->classSocket = true;
  AddWaitSource(fd, [hwnd, fd] { Serve(hwnd, fd); });
}

void WithdrawClass(Window *w) {
  if (!w->classSocket) return;
  w->classSocket = false;
  auto it = Listeners().find(w->hwnd);
  if (it == Listeners().end()) return;
  RemoveWaitSource(it->second.fd);
  close(it->second.fd);
  UnlinkOwn(it->second);
  Listeners().erase(it);
}

HWND FindPeerWindow(LPCSTR className) {
  if (!className || IS_INTRESOURCE(className)) return 0;
  std::string path = SocketPath(className);
  if (path.empty()) return 0;
  int fd = Connect(path);
  if (fd < 0) return 0;
  pid_t peer = ProcessOfSameUser(fd);
  close(fd);
  if (peer == 0) return 0;
  Window *proxy = NewWindow(Kind::Proxy);
  proxy->className = className;
  proxy->peerSocket = path;
  proxy->peerProcess = (DWORD)peer;
  return proxy->hwnd;
}

bool PeerRequest(Window *proxy, UINT message, WPARAM wParam, LPARAM, LRESULT *result) {
  Request r{kMagic, kPost, message, wParam};
  if (message == WM_SIZE)
    r.op = kQueryIconic;
  else if (message == WM_SYSCOMMAND && wParam == SC_RESTORE)
    r.op = kRestore;
  else if (message == WM_ACTIVATE)
    r.op = kRaise;
  else if (message != WM_COMMAND)
    return false;
  int fd = Connect(proxy->peerSocket);
  if (fd < 0) return false;
  Reply reply{};
  bool ok = SameUser(fd) && WriteFull(fd, &r, sizeof r) &&
            ReadFull(fd, &reply, sizeof reply, kReplyTimeoutMs) && reply.magic == kMagic;
  close(fd);
  if (!ok) return false;
  if (result) *result = reply.result;
  return reply.result != 0 || r.op == kQueryIconic;
}

}  // namespace platform::wm

using namespace platform::wm;

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
  for (HWND h : D().zorder) {
    Window *w = Find(h);
    if (!w || w->kind != Kind::TopLevel) continue;
    if (className && !IS_INTRESOURCE(className) && lstrcmpi(w->className.c_str(), className) != 0)
      continue;
    if (windowName && w->text != windowName) continue;
    return h;
  }
  return windowName ? 0 : FindPeerWindow(className);
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD *processId) {
  Window *w = Find(hwnd);
  if (!w) return 0;
  // The program runs its windows on its one thread: the thread is the
  // process's main thread, whose id is the process id.
  DWORD process = w->kind == Kind::Proxy ? w->peerProcess : (DWORD)getpid();
  if (processId) *processId = process;
  return process;
}
