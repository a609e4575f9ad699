// Helpers for driver tests: a pty whose master side plays the printer, a
// profile of targets, and bounded reads and waits.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/comm.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace pagelark::test {

// A pty: the master is the printer's side, the slave path the port's target.
// A second descriptor on the slave, opened before the driver takes the line,
// lets the test look at its settings and sync with its input processing.
class PrinterPty {
 public:
  PrinterPty() {
    int slave = -1;
    char name[128];
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) return;
    path_ = name;
    probe_ = slave;
    fcntl(probe_, F_SETFL, fcntl(probe_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PrinterPty() {
    if (master_ >= 0) close(master_);
    if (probe_ >= 0) close(probe_);
  }
  PrinterPty(const PrinterPty &) = delete;
  PrinterPty &operator=(const PrinterPty &) = delete;

  const std::string &path() const { return path_; }
  int master() const { return master_; }
  int probe() const { return probe_; }

  // Sends bytes from the printer and waits until the line has processed
  // them: a read on the slave side flushes the line's input work first.
  void SendFlowControl(const std::string &bytes) {
    ssize_t ignored = write(master_, bytes.data(), bytes.size());
    (void)ignored;
    char sink[64];
    ignored = read(probe_, sink, sizeof sink);
  }

  // Reads what the port sent until count bytes are in or timeoutMs passed.
  std::string Receive(size_t count, int timeoutMs = 5000) {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < count) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) break;
      pollfd entry{master_, POLLIN, 0};
      if (poll(&entry, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(master_, buffer, std::min(sizeof buffer, count - got.size()));
      if (n > 0) got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

 private:
  int master_ = -1;
  int probe_ = -1;
  std::string path_;
};

// A profile that maps ports to targets, with short time-outs (seconds).
inline void UseTargets(const std::string &targets, int notSelected = 1, int retry = 1) {
  platform::UseProfileText("[targets]\n" + targets +
                           "[windows]\nDeviceNotSelectedTimeout=" + std::to_string(notSelected) +
                           "\nTransmissionRetryTimeout=" + std::to_string(retry) + "\n");
}

// Hands all of bytes to the port, sleeping in the platform's wait while the
// port drains (woken when its queue falls to half), as the program's pump
// does. False when the port stalls; *errors gathers the error bits read
// meanwhile.
inline bool WriteAll(int16_t port, const std::string &bytes, int *errors = nullptr) {
  size_t done = 0;
  while (done < bytes.size()) {
    done += static_cast<size_t>(
        WriteComm(port, bytes.data() + done, static_cast<int>(bytes.size() - done)));
    COMSTAT status;
    int error = GetCommError(port, &status);
    if (errors) *errors |= error;
    if (error & CE_PTO) return false;
    if (done < bytes.size()) platform::WaitForEvents(platform::WAIT_PENDING);
  }
  platform::WaitForEvents(0);  // the last bytes go on, as before any sleep
  return true;
}

// Status reads until one has all bits of want, for at most timeoutMs; the
// bits seen, or 0.
inline int AwaitCommError(int16_t port, int want, COMSTAT *status, int timeoutMs = 5000) {
  int error = 0;
  bool seen = pagelark::test::Eventually(
      [&] { return ((error = GetCommError(port, status)) & want) == want; }, timeoutMs,
      [](int ms) { platform::WaitForEvents(ms); });
  return seen ? error : 0;
}

// Waits until the output queue is empty, for at most timeoutMs.
inline bool AwaitDrained(int16_t port, int timeoutMs = 5000) {
  COMSTAT status;
  return pagelark::test::Eventually(
      [&] {
        GetCommError(port, &status);
        return status.cbOutQue == 0;
      },
      timeoutMs, [](int ms) { platform::WaitForEvents(ms); }, 50);
}

}  // namespace pagelark::test
