// Loopback sockets for tests that stand in for a network printer.
#pragma once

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

}  // namespace pagelark::test
