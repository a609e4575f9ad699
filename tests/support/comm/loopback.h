// Loopback sockets for tests that stand in for a network printer.
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace pagelark::test {

// A socket listening on 127.0.0.1 at a port the system picks, with a
// receive buffer of receiveBuffer bytes when that is not 0 (a slow printer
// whose kernel holds little). The descriptor, with *port set, or -1.
int ListenOnLoopback(int *port, int receiveBuffer = 0);
// The first connection to listener within timeoutMs, with the accept4
// flags given; -1 when none came or the listener was shut down.
int AcceptOne(int listener, int timeoutMs, int flags = 0);
// A loopback port that nothing listens on now.
int FreeLoopbackPort();

// A peer on a free loopback port that serves its first connection, on a
// thread of its own, with serve(fd); the descriptor is closed after serve
// returns. The listener is given up at the destruction, which waits for
// the serving to end.
class LoopbackPeer {
 public:
  struct Options {
    int acceptTimeoutMs = 10000;
    int receiveBuffer = 0;  // as ListenOnLoopback
    int acceptFlags = 0;    // as accept4
  };
  LoopbackPeer(const Options &options, std::function<void(int fd)> serve);
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer &) = delete;
  LoopbackPeer &operator=(const LoopbackPeer &) = delete;

  int port() const { return port_; }
  std::string Target() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  // Waits until the connection has been served (or none came in time).
  void Join();

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace pagelark::test
