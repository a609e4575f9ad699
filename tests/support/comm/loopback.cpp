/*
 * Opens TCP sockets on the loopback address and can serve one connection on a background thread.
 * The peer makes its listener before it starts the thread, so both sides read the port and
 * descriptor without a lock. The thread accepts once, runs the callback and closes the connection;
 * without a listener no thread starts and joining returns at once.
 */
#include "support/comm/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pagelark::test {
namespace {

// Binds fd to 127.0.0.1 at a port the system picks; the port, or 0.
int BindLoopback(int fd) {
  // The port stays 0, which asks the system to choose; getsockname then reads the choice back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

}  // namespace

int ListenOnLoopback(int *port, int receiveBuffer) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Set before listen, because accepted sockets take their buffer size from the listener.
  if (receiveBuffer > 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  *port = BindLoopback(fd);
  if (*port == 0 || listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int AcceptOne(int listener, int timeoutMs, int flags) {
  pollfd entry{listener, POLLIN, 0};
  if (poll(&entry, 1, timeoutMs) <= 0) return -1;
  return accept4(listener, nullptr, nullptr, flags);
}

int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  int port = BindLoopback(fd);
  close(fd);
  return port;
}

LoopbackPeer::LoopbackPeer(const Options &options, std::function<void(int fd)> serve) {
  listener_ = ListenOnLoopback(&port_, options.receiveBuffer);
  if (listener_ < 0) return;
  thread_ = std::thread([this, options, serve = std::move(serve)] {
    int fd = AcceptOne(listener_, options.acceptTimeoutMs, options.acceptFlags);
    if (fd < 0) return;
    serve(fd);
    close(fd);
  });
}

LoopbackPeer::~LoopbackPeer() {
  // The shutdown ends a pending poll early. The close waits for the join, so the thread never
  // holds a descriptor number that has been reused.
  if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
  Join();
  if (listener_ >= 0) close(listener_);
}

void LoopbackPeer::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace pagelark::test
