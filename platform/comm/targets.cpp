// Targets of ports, written as device URIs: a device path, socket://host:port,
// file:/path or a print server's queue; and opening each of the first three,
// locked for this port.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/kernel.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "port.h"

namespace platform::comm {
namespace {

constexpr int kDefaultSocketPort = 9100;
constexpr int kDefaultIppPort = 631;
// A socket's first send buffer; the port sizes it to the printer's pace.
constexpr int kSendBuffer = 4096;
// A socket is writable once no byte waits unsent, so that its poll tells
// when everything written has left.
constexpr int kUnsentLow = 1;

// Why the last open of this thread failed, without the target.
thread_local std::string failure;

// Keeps the system's reason for a failed open and returns the code.
int Fail(int code, int error) {
  failure = std::strerror(error);
  return code;
}

// Takes the exclusive lock that keeps two users off one printer.
int LockChannel(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  if (errno != EWOULDBLOCK) return Fail(IE_HARDWARE, errno);
  failure = "in use by another program";
  return IE_OPEN;
}

// Opens a target's path, following no other user's link out of a shared
// directory; the reason of a failure is kept.
int OpenTargetPath(const std::string &path, int flags) {
  return platform::OpenFollowingOwnLinks(path.c_str(), flags | O_NOCTTY | O_NONBLOCK, 0666,
                                         &failure);
}

int OpenDevice(const std::string &path, Channel *channel) {
  int fd = OpenTargetPath(path, O_RDWR);
  bool backChannel = fd >= 0;
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EINVAL)) {
    fd = OpenTargetPath(path, O_WRONLY);
  }
  if (fd < 0) return errno == EBUSY ? Fail(IE_OPEN, errno) : IE_HARDWARE;
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return Fail(IE_HARDWARE, EISDIR);
  }
  int locked = LockChannel(fd);
  if (locked < 0) {
    close(fd);
    return locked;
  }
  channel->fd = fd;
  channel->kind = TargetKind::Device;
  // A file or a pipe sends nothing back: reading it would take the job's own
  // bytes.
  channel->backChannel = backChannel && !S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode);
  channel->tty = isatty(fd) != 0;
  if (channel->tty) {
    if (ioctl(fd, TIOCEXCL) != 0 || tcgetattr(fd, &channel->saved) != 0) {
      int error = errno;
      close(fd);
      return Fail(IE_HARDWARE, error);
    }
    channel->haveSaved = true;
    termios raw = channel->saved;
    MakeRaw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
  }
  return 0;
}

// Opened without truncating: the file is cut, when anew, only once it is
// known to be an ordinary file reached by the rule and this port holds its
// lock.
int OpenFileTarget(const std::string &path, bool anew, Channel *channel) {
  int fd = OpenTargetPath(path, O_WRONLY | O_CREAT);
  if (fd < 0) return IE_HARDWARE;
  int locked = LockChannel(fd);
  // Each job writes the file anew, once it holds the lock.
  struct stat info {};
  if (locked == 0 && anew && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      ftruncate(fd, 0) != 0) {
    locked = Fail(IE_HARDWARE, errno);
  }
  if (locked < 0) {
    close(fd);
    return locked;
  }
  channel->fd = fd;
  channel->kind = TargetKind::File;
  return 0;
}

// Waits for a non-blocking connect in the platform's wait, keeping the
// window served: 0 once connected, else the reason as an errno value.
int AwaitConnect(int fd, int timeoutMs) {
  bool ready = false;
  platform::AddWaitSource(
      fd, [&ready] { ready = true; }, POLLOUT);
  platform::WaitDispatching([&ready] { return ready; }, timeoutMs);
  platform::RemoveWaitSource(fd);
  int error = 0;
  socklen_t size = sizeof error;
  if (!ready) return ETIMEDOUT;
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
}

// A socket printer has no device to lock: a lock file named after its
// address, in the user's own folder, keeps a second writer off it while the
// first is connected. 0, or IE_OPEN or IE_HARDWARE.
int LockSocketTarget(const addrinfo &address, LockFile *lock) {
  char host[NI_MAXHOST], service[NI_MAXSERV];
  if (getnameinfo(address.ai_addr, address.ai_addrlen, host, sizeof host, service, sizeof service,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return IE_HARDWARE;
  }
  std::string name = std::string("printer-socket-") + host + "-" + service + ".lock";
  for (char &c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
  }
  return TakeLockFile(name, lock, &failure);
}

int OpenSocket(const std::string &address, const Timeouts &timeouts, Channel *channel) {
  std::string host;
  std::string service = std::to_string(kDefaultSocketPort);
  if (!SplitHostPort(address.substr(0, address.find('/')), &host, &service)) {
    failure = "names no host and port";
    return IE_DEFAULT;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  int resolved = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (resolved != 0) {
    failure = gai_strerror(resolved);
    return IE_HARDWARE;
  }
  LockFile lock;
  int locked = LockSocketTarget(*found, &lock);
  if (locked < 0) {
    freeaddrinfo(found);
    return locked;
  }
  int fd = -1;
  int error = EADDRNOTAVAIL;
  for (addrinfo *each = found; each && fd < 0; each = each->ai_next) {
    fd = socket(each->ai_family, each->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                each->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    // A small send buffer to start with keeps the bytes that have not left
    // this machine few, so that the queue's level follows the printer; the
    // last bytes of a job go at once rather than wait for an acknowledgement.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
    setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &kUnsentLow, sizeof kUnsentLow);
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    error = connect(fd, each->ai_addr, each->ai_addrlen) == 0 ? 0 : errno;
    if (error == EINPROGRESS) error = AwaitConnect(fd, timeouts.deviceNotSelectedMs);
    if (error != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) {
    ReleaseLockFile(&lock);
    return Fail(IE_HARDWARE, error);
  }
  channel->fd = fd;
  channel->lock = lock;
  channel->kind = TargetKind::Socket;
  channel->backChannel = true;
  return 0;
}

// A relative path is taken from the directory of the profile that names it
// (from the current one when the profile is no file).
std::string FromProfileDirectory(const std::string &path) {
  if (path[0] == '/') return path;
  std::string profile = ProfilePath();
  size_t slash = profile.rfind('/');
  if (slash == std::string::npos) return path;
  return profile.substr(0, slash + 1) + path;
}

// The channels of the kinds of target, each from the whole target text. A
// job opens anew, which empties a file; a probe leaves it as it is.
int OpenSocketChannel(const std::string &target, const Timeouts &timeouts, bool, Channel *channel) {
  return OpenSocket(target.substr(std::strlen("socket://")), timeouts, channel);
}

int OpenFileChannel(const std::string &target, const Timeouts &, bool anew, Channel *channel) {
  std::string path = target.substr(std::strlen("file:"));
  if (path.rfind("//", 0) == 0) path.erase(0, 2);
  failure = "names no printer";
  return path.empty() ? IE_DEFAULT : OpenFileTarget(FromProfileDirectory(path), anew, channel);
}

int OpenDeviceChannel(const std::string &target, const Timeouts &, bool, Channel *channel) {
  return OpenDevice(target, channel);
}

// A port over a channel: the queued port, with the printer's messages of
// the port name started anew.
using ChannelOpen = int (*)(const std::string &, const Timeouts &, bool, Channel *);

template <ChannelOpen OpenChannel>
int OpenQueued(const PortRequest &request, std::unique_ptr<Port> *port, std::string *reason) {
  Channel channel;
  int error = OpenChannel(request.target, request.timeouts, true, &channel);
  if (error < 0) {
    *reason = failure;
    return error;
  }
  *port = MakeQueuedPort(channel, request.inQueue, request.outQueue, request.timeouts, request.id,
                         StartMessages(request.key));
  return 0;
}

// Opens and locks the channel as a job would, without emptying a file, and
// lets it go again.
template <ChannelOpen OpenChannel>
int ProbeQueued(const PortRequest &request, std::string *reason) {
  Channel channel;
  int error = OpenChannel(request.target, request.timeouts, false, &channel);
  if (error < 0) {
    *reason = failure;
    return error;
  }
  if (channel.haveSaved) tcsetattr(channel.fd, TCSANOW, &channel.saved);
  close(channel.fd);
  ReleaseLockFile(&channel.lock);
  return 0;
}

// A port over a print server's queue: one job that lasts until the close.
int OpenServerQueue(const PortRequest &request, std::unique_ptr<Port> *port, std::string *reason) {
  return OpenPrintQueue(request.target, request.key, request.outQueue, request.timeouts, request.id,
                        port, reason);
}

int ProbeServerQueue(const PortRequest &request, std::string *reason) {
  return ProbePrintQueue(request.target, request.timeouts, reason);
}

// The output queue of a link that shows no pace of its own (a socket, a
// file, a print server's queue): tens of KB a write. A device keeps the
// queue asked for, which shows the printer's pace.
constexpr UINT kLinkQueue = 32 * 1024;

// Every kind of target, by how its text begins; a device is any path.
const TargetKindEntry kTargetKinds[] = {
    {"socket://", TargetKind::Socket, kLinkQueue, OpenQueued<OpenSocketChannel>,
     ProbeQueued<OpenSocketChannel>},
    {"file:", TargetKind::File, kLinkQueue, OpenQueued<OpenFileChannel>,
     ProbeQueued<OpenFileChannel>},
    {"ipp://", TargetKind::PrintQueue, kLinkQueue, OpenServerQueue, ProbeServerQueue},
    {"ipps://", TargetKind::PrintQueue, kLinkQueue, OpenServerQueue, ProbeServerQueue},
    {"cups:", TargetKind::PrintQueue, kLinkQueue, OpenServerQueue, ProbeServerQueue},
    {"/", TargetKind::Device, 0, OpenQueued<OpenDeviceChannel>, ProbeQueued<OpenDeviceChannel>},
};

}  // namespace

bool SplitHostPort(std::string host, std::string *name, std::string *service) {
  if (!host.empty() && host[0] == '[') {
    size_t close = host.find(']');
    if (close == std::string::npos) return false;
    if (close + 1 < host.size() && host[close + 1] == ':') *service = host.substr(close + 2);
    host = host.substr(1, close - 1);
  } else if (size_t colon = host.rfind(':'); colon != std::string::npos) {
    *service = host.substr(colon + 1);
    host.resize(colon);
  }
  *name = host;
  return !host.empty() && !service->empty();
}

const TargetKindEntry *FindTargetKind(const std::string &target) {
  for (const TargetKindEntry &entry : kTargetKinds) {
    if (target.rfind(entry.prefix, 0) == 0) return &entry;
  }
  return nullptr;
}

std::string UnknownTargetReason(const std::string &target) {
  size_t colon = target.find(':');
  if (colon == std::string::npos || colon == 0) return "names no printer";
  return "the scheme " + target.substr(0, colon + 1) +
         " is not known (a device path, socket://, file:, ipp://, ipps:// or cups:)";
}

namespace {

// %XX escapes of a URL's user and password, decoded.
std::string Unescaped(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

bool ParsePrintQueue(const std::string &target, PrintQueue *queue) {
  if (target.rfind("cups:", 0) == 0) {
    std::string name = target.substr(5);
    if (name.empty() || name.find_first_of("/#? \t") != std::string::npos) return false;
    queue->defaultServer = true;
    queue->resource = "/printers/" + name;
    queue->uri = "ipp://localhost" + queue->resource;
    return true;
  }
  queue->encrypted = target.rfind("ipps://", 0) == 0;
  std::string scheme = queue->encrypted ? "ipps://" : "ipp://";
  std::string rest = target.substr(scheme.size());
  size_t slash = rest.find('/');
  if (slash == std::string::npos || slash + 1 == rest.size()) return false;
  std::string authority = rest.substr(0, slash);
  size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    std::string credentials = authority.substr(0, at);
    size_t colon = credentials.find(':');
    queue->user = Unescaped(credentials.substr(0, colon));
    if (colon != std::string::npos) queue->password = Unescaped(credentials.substr(colon + 1));
    explicit_bzero(credentials.data(), credentials.size());
    authority.erase(0, at + 1);
  }
  std::string service = std::to_string(kDefaultIppPort);
  if (!SplitHostPort(authority, &queue->host, &service)) return false;
  char *end = nullptr;
  long port = std::strtol(service.c_str(), &end, 10);
  if (*end || port <= 0 || port > 65535) return false;
  queue->port = static_cast<int>(port);
  queue->resource = rest.substr(slash);
  queue->uri = scheme + authority + queue->resource;
  return true;
}

std::string ShownTarget(const std::string &target) {
  if (target.rfind("ipp://", 0) != 0 && target.rfind("ipps://", 0) != 0) return target;
  size_t start = target.find("//") + 2;
  size_t slash = target.find('/', start);
  size_t at = target.rfind('@', slash);
  if (at == std::string::npos || at < start) return target;
  size_t colon = target.find(':', start);
  if (colon == std::string::npos || colon > at) return target;
  return target.substr(0, colon) + target.substr(at);
}

bool DeviceExists(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool HasTarget(const PortName &name) {
  char value[2];
  std::string listed;
  return GetProfileString("targets", name.key.c_str(), "", value, sizeof value) > 0 ||
         ListedQueueTarget(name.key, &listed);
}

std::string TargetOf(const PortName &name) {
  char value[256];
  GetProfileString("targets", name.key.c_str(), "", value, sizeof value);
  if (value[0]) return value;
  std::string listed;
  if (name.named) return ListedQueueTarget(name.key, &listed) ? listed : "";
  std::string number = std::to_string(name.number - 1);
  if (!name.lpt) return "/dev/ttyS" + number;
  std::string usb = "/dev/usb/lp" + number;
  return DeviceExists(usb) ? usb : "/dev/lp" + number;
}

}  // namespace platform::comm
