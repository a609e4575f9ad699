// Targets of ports, written as device URIs: a device path, socket://host:port,
// file:/path or a print server's queue; and opening each of the first three,
// locked for this port.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/desktop.h"
#include "platform/kernel.h"
#include "platform/platform.h"
#include "port.h"

namespace platform::comm {
namespace {

constexpr int kDefaultSocketPort = 9100;
constexpr int kDefaultIppPort = 631;
constexpr int kSendBuffer = 4096;
// A socket is writable while fewer bytes than this wait unsent.
constexpr int kUnsentLow = 256;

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

int OpenDevice(const std::string &path, Channel *channel) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  bool backChannel = fd >= 0;
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EINVAL)) {
    fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) return Fail(errno == EBUSY ? IE_OPEN : IE_HARDWARE, errno);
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

int OpenFileTarget(const std::string &path, bool anew, Channel *channel) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(IE_HARDWARE, errno);
  int locked = LockChannel(fd);
  // Each job writes the file anew, once it holds the lock.
  if (locked == 0 && anew && ftruncate(fd, 0) != 0) locked = Fail(IE_HARDWARE, errno);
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
// address (under $XDG_RUNTIME_DIR, else /tmp) keeps a second writer off it
// while the first is connected. Its descriptor, or IE_OPEN or IE_HARDWARE.
int LockSocketTarget(const addrinfo &address) {
  char host[NI_MAXHOST], service[NI_MAXSERV];
  if (getnameinfo(address.ai_addr, address.ai_addrlen, host, sizeof host, service, sizeof service,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return IE_HARDWARE;
  }
  std::string name = std::string("printer-socket-") + host + "-" + service + ".lock";
  for (char &c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
  }
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string dir = runtime && runtime[0] == '/' ? runtime : "/tmp";
  int fd = open((dir + "/" + name).c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return Fail(IE_HARDWARE, errno);
  int locked = LockChannel(fd);
  if (locked < 0) {
    close(fd);
    return locked;
  }
  return fd;
}

// Splits "host[:port]" or "[v6address][:port]"; *service keeps its default
// when no port is given. False when the text names no host.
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
  int lock = LockSocketTarget(*found);
  if (lock < 0) {
    freeaddrinfo(found);
    return lock;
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
    // A small send buffer keeps the bytes that have not left this machine
    // few, so that the queue's level follows the printer.
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
    setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &kUnsentLow, sizeof kUnsentLow);
    error = connect(fd, each->ai_addr, each->ai_addrlen) == 0 ? 0 : errno;
    if (error == EINPROGRESS) error = AwaitConnect(fd, timeouts.deviceNotSelectedMs);
    if (error != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) {
    close(lock);
    return Fail(IE_HARDWARE, error);
  }
  channel->fd = fd;
  channel->lockFd = lock;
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

// Opens the target by its kind; a file is emptied when anew.
int OpenTargetOfKind(const std::string &target, const Timeouts &timeouts, bool anew,
                     Channel *channel) {
  if (target.rfind("socket://", 0) == 0) return OpenSocket(target.substr(9), timeouts, channel);
  size_t colon = target.find(':');
  if (colon != std::string::npos && target[0] != '/' && target.rfind("file:", 0) != 0)
    failure = "the scheme " + target.substr(0, colon + 1) +
              " is not known (a device path, socket://, file:, ipp://, ipps:// or cups:)";
  else
    failure = "names no printer";
  if (target.rfind("file:", 0) == 0) {
    std::string path = target.substr(5);
    if (path.rfind("//", 0) == 0) path.erase(0, 2);
    return path.empty() ? IE_DEFAULT : OpenFileTarget(FromProfileDirectory(path), anew, channel);
  }
  if (target.empty() || target[0] != '/') return IE_DEFAULT;
  return OpenDevice(target, channel);
}

}  // namespace

bool IsPrintQueue(const std::string &target) {
  return target.rfind("ipp://", 0) == 0 || target.rfind("ipps://", 0) == 0 ||
         target.rfind("cups:", 0) == 0;
}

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
  std::string rest = target.substr(queue->encrypted ? 7 : 6);
  size_t slash = rest.find('/');
  if (slash == std::string::npos || slash + 1 == rest.size()) return false;
  std::string service = std::to_string(kDefaultIppPort);
  if (!SplitHostPort(rest.substr(0, slash), &queue->host, &service)) return false;
  char *end = nullptr;
  long port = std::strtol(service.c_str(), &end, 10);
  if (*end || port <= 0 || port > 65535) return false;
  queue->port = static_cast<int>(port);
  queue->resource = rest.substr(slash);
  queue->uri = target;
  return true;
}

bool DeviceExists(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool HasTarget(const PortName &name) {
  char value[2];
  return GetProfileString("targets", name.key.c_str(), "", value, sizeof value) > 0;
}

std::string TargetOf(const PortName &name) {
  char value[256];
  GetProfileString("targets", name.key.c_str(), "", value, sizeof value);
  if (value[0] || name.named) return value;
  std::string number = std::to_string(name.number - 1);
  if (!name.lpt) return "/dev/ttyS" + number;
  std::string usb = "/dev/usb/lp" + number;
  return DeviceExists(usb) ? usb : "/dev/lp" + number;
}

int OpenTarget(const std::string &target, const Timeouts &timeouts, Channel *channel) {
  int result = OpenTargetOfKind(target, timeouts, true, channel);
  if (result < 0) NoteOpenFailure(target, failure);
  return result;
}

int ProbeTarget(const std::string &target, const Timeouts &timeouts) {
  Channel channel;
  int result = OpenTargetOfKind(target, timeouts, false, &channel);
  if (result < 0) {
    NoteOpenFailure(target, failure);
    return result;
  }
  if (channel.haveSaved) tcsetattr(channel.fd, TCSANOW, &channel.saved);
  close(channel.fd);
  if (channel.lockFd >= 0) close(channel.lockFd);
  return 0;
}

}  // namespace platform::comm
