// A real port: the output queue of the requested size in user space, a ring
// with one producer (the program's thread) and one consumer at a time; the
// input queue filled from what the device sends back.
//
// The program's thread hands the queued bytes to the device itself whenever
// the device takes them at once: when the queue passes half its size, when
// it reads the status of a queue it has not added to since its last read,
// and before it sleeps. A writer thread that sleeps in poll() takes over
// only while the device holds bytes back; it wakes the platform's waiter
// when the queue falls to half its size or empties, and when the printer's
// state changes (an error, a stall). A byte counts as taken once it has left
// this machine: what a socket's or a tty's kernel queue has not yet sent
// counts as queued. A tty's kernel queue is kept to half the port's queue
// and looked at on time, since no event says when it drains; a socket says
// when it has sent everything (its low-water mark is one byte), and its
// send buffer follows the pace the printer takes bytes at.
#include <linux/sockios.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/loop.h"
#include "port.h"

namespace platform::comm {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// After a write error the device is tried again this much later.
constexpr int kErrorBackoffMs = 250;
// A device that reports room and then takes nothing is asked again later.
constexpr int kBusyBackoffMs = 10;
// Bounds of the next look at a tty's kernel queue that is full: no event
// says when it drains, so the look is timed by the pace it drained at so far.
constexpr int kKernelLookMinMs = 1;
constexpr int kKernelLookMaxMs = 200;
// While a socket printer finishes the job, its progress is looked at this
// often: no event says that it read bytes the kernel already acknowledged.
constexpr int kSocketEndLookMs = 100;

// Why a socket printer was lost.
constexpr char kClosed[] = "The printer closed the connection";
constexpr char kReset[] = "The printer reset the connection";
constexpr char kNotRead[] = "The printer took the connection but did not read the job";
// What runs ahead of a socket printer, this queue and the kernel's send
// buffer, holds about half a second of the pace bytes leave at, within
// these bounds. The pace is measured over spans that carry more than a
// printer's own buffers hold, or else last a quarter of a second; the
// slower of the last two spans counts, so that those buffers filling at
// the start do not pass for the printer's pace.
constexpr size_t kSocketQueueMin = 512;
constexpr int kSendBufferMin = 4096;
constexpr int kSendBufferMax = 4 * 1024 * 1024;
constexpr int kPaceSpanMs = 10;
constexpr uint64_t kPaceSpanBytes = 256 * 1024;
constexpr int kPaceSpanLongMs = 250;

int MsUntil(Clock::time_point when) {
  auto left = std::chrono::duration_cast<milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::max<long long>(left + 1, 0));
}

class QueuedPort final : public Port {
 public:
  QueuedPort(const Channel &channel, UINT inQueue, UINT outQueue, const Timeouts &timeouts, BYTE id,
             std::shared_ptr<PrinterMessages> messages)
      : channel_(channel),
        messages_(std::move(messages)),
        timeouts_(timeouts),
        id_(id),
        ring_(outQueue),
        limit_(channel.kind == TargetKind::Socket ? std::min<size_t>(kSocketQueueMin, outQueue)
                                                  : outQueue),
        inCapacity_(inQueue),
        countsKernel_(channel.kind == TargetKind::Socket || channel.tty) {
    DefaultState(id, &state_);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    writer_ = std::thread([this] { Run(); });
  }

  ~QueuedPort() override {
    if (channel_.fd >= 0) Close();
  }

  int Write(const BYTE *data, int count) override;
  int GetError(COMSTAT *status) override;
  int Flush(int queue) override;
  int Close() override;
  int SetState(const DCB &dcb) override;
  void GetState(DCB *dcb) override;
  void HandOn() override;
  int DrainingMs() const override;
  long WaitingOut() const override { return static_cast<long>(Total()); }

 private:
  size_t Queued() const {
    return static_cast<size_t>(tail_.load(std::memory_order_acquire) -
                               head_.load(std::memory_order_acquire));
  }
  size_t Total() const { return Queued() + kernel_.load(); }
  int KernelUnsent() const;
  int Unacknowledged() const;
  void FollowPace(Clock::time_point now);
  static constexpr int kMoved = 1;
  static constexpr int kRefused = 2;
  int HandOver();
  void WakeWriter();
  void Arm();
  void RestartStallClock();
  void SetError(int bits);
  int AwaitTestWrite(int count);
  void Run();
  void ReadBack();
  void Keep(const BYTE *bytes, ssize_t n);
  void ReadPending();
  void Lose(int error);
  bool EndSocket();

  Channel channel_;
  std::shared_ptr<PrinterMessages> messages_;
  Timeouts timeouts_;
  BYTE id_;
  DCB state_{};  // the settings of a port that is no tty
  int wake_ = -1;
  std::thread writer_;

  // The ring: the program's thread alone moves tail_; a consumer moves head_
  // only while it holds handOver_, which it keeps for one non-blocking write.
  std::vector<BYTE> ring_;
  std::atomic<size_t> limit_;  // what the queue takes, at most the ring's size
  size_t Half() const { return limit_.load(std::memory_order_relaxed) / 2; }
  std::atomic<uint64_t> head_{0};
  std::atomic<uint64_t> tail_{0};
  std::mutex handOver_;
  std::atomic<uint32_t> kernel_{0};  // bytes the kernel's queue held at the last look
  std::atomic<int> errors_{0};
  std::atomic<bool> armed_{false};          // the writer thread drains the queue
  std::atomic<bool> stalled_{false};        // nothing moved for the retry time
  std::atomic<bool> stallReported_{false};  // ... and GetError said so
  std::atomic<bool> restartStall_{false};
  std::atomic<bool> dead_{false};       // the device is gone: nothing queued can reach it
  std::atomic<bool> peerEnded_{false};  // a socket printer closed its side
  std::atomic<bool> closing_{false};
  std::atomic<bool> stop_{false};

  std::mutex inputMutex_;
  std::deque<BYTE> input_;
  size_t inCapacity_;
  std::atomic<uint32_t> inCount_{0};
  // A device's input stops being read after an overflow until the program
  // flushes it or output moves (/dev/full answers every read at once).
  std::atomic<bool> inputHeld_{false};
  bool inputEnded_ = false;  // writer thread
  // The program's thread: the span of pace being measured, the pace of the
  // last span (-1: none yet) and the send buffer set.
  bool pacing_ = false;
  Clock::time_point paceStart_{};
  uint64_t paceFrom_ = 0;
  long long lastPace_ = -1;
  int sendBuffer_ = kSendBufferMin;

  const bool countsKernel_;
  // The program's thread: the first write is the test; what the last
  // status read saw, so that a read of an unchanged queue hands bytes on.
  bool tested_ = false;
  size_t tailAt_ = 0;  // where the next byte goes in the ring
  uint64_t statusTail_ = 0;
  // The program waits on the port: its last write was refused in part, or
  // its last status read found the queue as the read before it had.
  bool refused_ = false;
  bool waiting_ = false;
};

// What the kernel has not yet sent: a socket's unsent bytes, a tty's whole
// queue.
int QueuedPort::KernelUnsent() const {
  if (!countsKernel_) return 0;
  int n = 0;
  int request = channel_.kind == TargetKind::Socket ? SIOCOUTQNSD : TIOCOUTQ;
  if (ioctl(channel_.fd, request, &n) != 0 || n < 0) return 0;
  return n;
}

// What a socket's kernel still holds for the printer, sent or not: the
// printer's kernel has not acknowledged it yet.
int QueuedPort::Unacknowledged() const {
  int n = 0;
  if (ioctl(channel_.fd, SIOCOUTQ, &n) != 0 || n < 0) return 0;
  return n;
}

// Measures the pace at which bytes leave for a socket printer, at the
// program's status reads, and sizes this queue and the send buffer to it.
void QueuedPort::FollowPace(Clock::time_point now) {
  if (channel_.kind != TargetKind::Socket) return;
  uint64_t left = head_ - kernel_;  // what has left this machine so far
  if (!pacing_) {
    pacing_ = true;
    paceStart_ = now;
    paceFrom_ = left;
    return;
  }
  auto span = std::chrono::duration_cast<milliseconds>(now - paceStart_).count();
  if (span < kPaceSpanMs || (left - paceFrom_ < kPaceSpanBytes && span < kPaceSpanLongMs)) return;
  long long pace = static_cast<long long>(left - paceFrom_) * 1000 / span;
  long long counted = lastPace_ < 0 ? pace : std::min(pace, lastPace_);
  lastPace_ = pace;
  paceStart_ = now;
  paceFrom_ = left;
  // A quarter of a second each: the kernel's buffer holds twice the size set.
  long long quarter = counted / 4;
  limit_ = static_cast<size_t>(std::clamp<long long>(
      quarter, static_cast<long long>(kSocketQueueMin), static_cast<long long>(ring_.size())));
  int wanted = static_cast<int>(std::clamp<long long>(quarter, kSendBufferMin, kSendBufferMax));
  if (wanted > sendBuffer_ * 2 || wanted < sendBuffer_ / 2) {
    sendBuffer_ = wanted;
    setsockopt(channel_.fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer_, sizeof sendBuffer_);
  }
}

void QueuedPort::WakeWriter() {
  uint64_t one = 1;
  ssize_t ignored = write(wake_, &one, sizeof one);
  (void)ignored;
}

// Bytes queued from now on have their full time before they count as
// stalled.
void QueuedPort::RestartStallClock() {
  stalled_ = false;
  restartStall_ = true;
  WakeWriter();
}

void QueuedPort::Arm() {
  if (!armed_.exchange(true)) WakeWriter();
}

// An error bit wakes the program once, when it first appears; an overflow
// of the input queue alone is not worth waking for.
void QueuedPort::SetError(int bits) {
  if (errors_.fetch_or(bits) == 0 && bits != CE_RXOVER) platform::WakeWaiter();
}

// Hands the head of the queue to the device, as much as it takes at once
// and its kernel queue may hold: kMoved when something moved, kRefused when
// the device reported an error, else 0. The caller holds handOver_.
int QueuedPort::HandOver() {
  int moved = 0;
  while (Queued() > 0 && !dead_) {
    if (peerEnded_) {
      Lose(EPIPE);
      return moved | kRefused;
    }
    size_t room = Queued();
    if (channel_.tty && countsKernel_) {
      size_t inKernel = static_cast<size_t>(KernelUnsent());
      if (inKernel >= std::max<size_t>(Half(), 1)) break;
      room = std::min(room, std::max<size_t>(Half(), 1) - inKernel);
    }
    uint64_t head = head_;
    size_t start = static_cast<size_t>(head % ring_.size());
    size_t n = std::min(room, ring_.size() - start);
    ssize_t written = channel_.kind == TargetKind::Socket
                          ? send(channel_.fd, &ring_[start], n, MSG_NOSIGNAL)
                          : write(channel_.fd, &ring_[start], n);
    if (written <= 0) {
      int state = written < 0 ? PrinterStateOfErrno(errno) : 0;
      if (state) {
        if (channel_.kind == TargetKind::Socket) Lose(errno);
        SetError(state);
        return moved | kRefused;
      }
      break;
    }
    head_ = head + static_cast<uint64_t>(written);
    if (countsKernel_) kernel_ = static_cast<uint32_t>(KernelUnsent());
    moved = kMoved;
    if (static_cast<size_t>(written) < n) break;
  }
  return moved;
}

void QueuedPort::HandOn() {
  if (Queued() == 0 || armed_) return;
  {
    std::unique_lock<std::mutex> lock(handOver_, std::try_to_lock);
    if (!lock.owns_lock()) return;  // the writer thread is at it
    if (HandOver() & kMoved) inputHeld_ = false;
  }
  if (Total() > 0) Arm();
}

// While the program waits on the port (for room after a refused write, or
// for the queue to drain) it sleeps until the writer thread wakes it: when
// the queue falls to half or empties, on an error, or at the stall time at
// the latest.
int QueuedPort::DrainingMs() const {
  bool draining = (refused_ || waiting_) && armed_ && Total() > 0 && !stalled_ && !dead_ &&
                  (errors_ & ~CE_RXOVER) == 0;
  return draining ? timeouts_.transmissionRetryMs : -1;
}

int QueuedPort::Write(const BYTE *data, int count) {
  uint64_t tail = tail_.load(std::memory_order_relaxed);
  size_t queued = Queued();
  size_t limit = limit_.load(std::memory_order_relaxed);
  size_t n = std::min(limit - std::min(limit, queued), static_cast<size_t>(count));
  refused_ = n < static_cast<size_t>(count);
  waiting_ = false;
  if (refused_) errors_.fetch_or(CE_TXFULL);
  if (n == 0) return 0;
  // The run goes in as at most two copies: up to the ring's end, then from
  // its start.
  size_t first = std::min(n, ring_.size() - tailAt_);
  std::memcpy(&ring_[tailAt_], data, first);
  std::memcpy(&ring_[0], data + first, n - first);
  tailAt_ = (tailAt_ + n) % ring_.size();
  tail_.store(tail + n, std::memory_order_release);
  if (!tested_) {
    tested_ = true;
    return AwaitTestWrite(static_cast<int>(n));
  }
  // A queue that passes half its size goes on at once; fewer bytes wait for
  // the caller's next status read of an unchanged queue or its next sleep,
  // so that a fast device does not cost a system call per byte.
  if (queued < Half() && queued + n >= Half()) HandOn();
  return static_cast<int>(n);
}

// The first write after the open: the device must take it within the
// device-not-selected time, or it is taken back and nothing counts as
// written. Messages are dispatched meanwhile.
int QueuedPort::AwaitTestWrite(int count) {
  uint64_t end = tail_;
  HandOn();
  platform::WaitDispatching([&] { return head_ >= end || dead_; }, timeouts_.deviceNotSelectedMs);
  std::lock_guard<std::mutex> lock(handOver_);
  if (head_ + count > end) return count;  // some of it went
  tail_ = head_.load();
  tailAt_ = static_cast<size_t>(head_ % ring_.size());
  RestartStallClock();
  return 0;
}

// Never sleeps: whoever waits for the queue sleeps in the platform's wait.
int QueuedPort::GetError(COMSTAT *status) {
  uint64_t tail = tail_;
  waiting_ = tail == statusTail_;
  if (waiting_) HandOn();  // the caller waits: the bytes go on
  statusTail_ = tail;
  FollowPace(Clock::now());
  int error = errors_.load(std::memory_order_relaxed) ? errors_.exchange(0) : 0;
  if (Total() > 0 && (dead_ || stalled_)) {
    // After a reported stall the bytes stay queued and the clock restarts,
    // so that the caller may wait again.
    error |= CE_PTO;
    if (stalled_) {
      stallReported_ = true;
      RestartStallClock();
    }
  }
  status->status = 0;
  status->cbInQue = inCount_;
  status->cbOutQue = static_cast<UINT>(std::min<size_t>(Total(), 0xFFFF));
  return error;
}

int QueuedPort::Flush(int queue) {
  if (queue == 1) {
    std::lock_guard<std::mutex> lock(inputMutex_);
    input_.clear();
    inCount_ = 0;
    if (inputHeld_.exchange(false)) WakeWriter();
  } else if (queue == 0) {
    std::lock_guard<std::mutex> lock(handOver_);
    head_ = tail_.load();  // what the device already took still goes
    RestartStallClock();
  } else {
    return IE_DEFAULT;
  }
  return 0;
}

int QueuedPort::SetState(const DCB &dcb) {
  if (!channel_.tty) {
    state_ = dcb;
    return 0;
  }
  termios tio;
  if (tcgetattr(channel_.fd, &tio) != 0) return IE_HARDWARE;
  TermiosFromState(dcb, &tio);
  return tcsetattr(channel_.fd, TCSANOW, &tio) == 0 ? 0 : IE_HARDWARE;
}

void QueuedPort::GetState(DCB *dcb) {
  termios tio;
  if (channel_.tty && tcgetattr(channel_.fd, &tio) == 0) {
    StateFromTermios(tio, id_, dcb);
  } else {
    *dcb = state_;
  }
}

// What the device sends back fills the input queue; the rest overflows.
// The printer's messages are kept apart, whatever the queue takes. A
// message that completes, and input that is held, wake the program, which
// may be waiting for an answer; the wake comes once both are settled.
void QueuedPort::Keep(const BYTE *bytes, ssize_t n) {
  bool over = false;
  {
    std::lock_guard<std::mutex> lock(inputMutex_);
    for (ssize_t i = 0; i < n; ++i) {
      if (input_.size() < inCapacity_)
        input_.push_back(bytes[i]);
      else
        over = true;
    }
    inCount_ = static_cast<uint32_t>(input_.size());
  }
  bool wake = false;
  if (over) {
    SetError(CE_RXOVER);
    // A socket's peer ends what it sends; a device may never.
    if (channel_.kind != TargetKind::Socket && !inputHeld_.exchange(true)) wake = true;
  }
  if (messages_->Take(bytes, static_cast<size_t>(n)) > 0) wake = true;
  if (wake) platform::WakeWaiter();
}

// A socket printer is gone for good, for the reason the errno gives; the
// reason is kept with its messages, for the job to tell.
void QueuedPort::Lose(int error) {
  messages_->NoteFailure(error == ECONNRESET ? kReset
                         : error == EPIPE    ? kClosed
                                             : std::strerror(error));
  dead_ = true;
  platform::WakeWaiter();
}

void QueuedPort::ReadBack() {
  BYTE buffer[256];
  ssize_t n = read(channel_.fd, buffer, sizeof buffer);
  if (n > 0) {
    Keep(buffer, n);
  } else if (n == 0) {
    inputEnded_ = true;
    if (channel_.kind == TargetKind::Socket) {
      // A printer that closes its side takes no more: bytes still to go
      // cannot reach it.
      peerEnded_ = true;
      if (Total() > 0) Lose(EPIPE);
    }
  } else if (errno != EAGAIN && errno != EINTR) {
    inputEnded_ = true;
    if (channel_.kind == TargetKind::Socket) {
      Lose(errno);
    } else if (errno == EIO) {  // a line hung up
      dead_ = true;
      platform::WakeWaiter();
    }
  }
}

void QueuedPort::Run() {
  Clock::time_point backoffUntil{};
  Clock::time_point lastMove = Clock::now();
  Clock::time_point lastLook = lastMove;
  int lookMs = kKernelLookMinMs;
  int busyRounds = 0;
  bool wasArmed = false;
  const bool socket = channel_.kind == TargetKind::Socket;
  while (!stop_) {
    auto now = Clock::now();
    bool armed = armed_;
    if (armed && !wasArmed) lastMove = now;  // the stall clock runs while armed
    wasArmed = armed;
    if (restartStall_.exchange(false)) lastMove = now;
    size_t inKernel = kernel_;
    // A socket says writable once it has sent everything; a tty's queue is
    // looked at on time.
    bool kernelFull = channel_.tty && inKernel >= std::max<size_t>(Half(), 1);
    bool wantOut = armed && (Queued() > 0 || (socket && inKernel > 0)) && !dead_ &&
                   now >= backoffUntil && !kernelFull;
    bool wantIn = channel_.backChannel && !inputEnded_ && !dead_ && !inputHeld_;
    int timeout = -1;
    auto bound = [&timeout](int ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };
    if (armed && !dead_ && backoffUntil > now) bound(MsUntil(backoffUntil));
    if (armed && channel_.tty && inKernel > 0) bound(MsUntil(lastLook + milliseconds(lookMs)));
    if (armed && Total() > 0 && !dead_ && !stalled_) {
      bound(MsUntil(lastMove + milliseconds(timeouts_.transmissionRetryMs)));
    }
    short events = static_cast<short>((wantOut ? POLLOUT : 0) | (wantIn ? POLLIN : 0));
    pollfd fds[2] = {{wake_, POLLIN, 0}, {events ? channel_.fd : -1, events, 0}};
    if (poll(fds, 2, timeout) < 0 && errno != EINTR) {
      dead_ = true;
      platform::WakeWaiter();
      break;
    }
    if (fds[0].revents & POLLIN) {
      uint64_t count;
      ssize_t ignored = read(wake_, &count, sizeof count);
      (void)ignored;
    }
    short ready = fds[1].revents;
    if (ready & POLLIN) ReadBack();
    if ((ready & (POLLERR | POLLNVAL)) || ((ready & POLLHUP) && !(ready & POLLIN))) {
      if (channel_.kind == TargetKind::Socket) {
        int error = EPIPE;
        socklen_t size = sizeof error;
        getsockopt(channel_.fd, SOL_SOCKET, SO_ERROR, &error, &size);
        Lose(error ? error : EPIPE);
      }
      dead_ = true;
      SetError(CE_IOE);
      platform::WakeWaiter();
      continue;
    }
    if (!armed_) continue;
    size_t before = Total();
    bool moved = false;
    now = Clock::now();
    bool look = channel_.tty ? inKernel > 0 && now >= lastLook + milliseconds(lookMs)
                             : socket && (ready & POLLOUT) && inKernel > 0;
    if (look) {
      size_t nowInKernel = static_cast<size_t>(KernelUnsent());
      kernel_ = static_cast<uint32_t>(nowInKernel);
      moved = nowInKernel < inKernel;
      if (channel_.tty) {
        // The next look comes when the kernel should hold half of it, at
        // the pace it drained since the last look.
        auto since = std::chrono::duration_cast<milliseconds>(now - lastLook).count();
        if (moved) {
          long long drained = static_cast<long long>(inKernel - nowInKernel);
          long long ms =
              std::max<long long>(since, 1) * static_cast<long long>(nowInKernel / 2 + 1) / drained;
          lookMs = static_cast<int>(std::clamp<long long>(ms, kKernelLookMinMs, kKernelLookMaxMs));
        } else {
          lookMs = std::min(lookMs * 2, kKernelLookMaxMs);
        }
        lastLook = now;
      }
    }
    if (((ready & POLLOUT) || (moved && channel_.tty)) && Queued() > 0) {
      int took;
      {
        std::lock_guard<std::mutex> lock(handOver_);
        took = HandOver();
      }
      if (took & kMoved) {
        moved = true;
        busyRounds = 0;
        lastLook = now;
        lookMs = kKernelLookMinMs;
      }
      if (took & kRefused) {
        backoffUntil = now + milliseconds(kErrorBackoffMs);
      } else if (!(took & kMoved) && (ready & POLLOUT) && ++busyRounds > 1) {
        backoffUntil = now + milliseconds(kBusyBackoffMs);
      }
    }
    if (moved) {
      lastMove = now;
      stalled_ = false;
      stallReported_ = false;
      inputHeld_ = false;
    }
    size_t after = Total();
    if (after == 0) {
      armed_ = false;
      if (Total() > 0) armed_ = true;  // the program queued more meanwhile
    }
    size_t half = Half();
    if ((before > half && after <= half) || (before > 0 && after == 0)) platform::WakeWaiter();
    if (restartStall_.exchange(false)) lastMove = Clock::now();
    if (after > 0 && !stalled_ && !dead_ &&
        Clock::now() >= lastMove + milliseconds(timeouts_.transmissionRetryMs)) {
      stalled_ = true;
      platform::WakeWaiter();
    }
  }
}

// Reads what the printer has sent, without waiting, so that closing the
// socket sends an orderly end rather than a reset.
void QueuedPort::ReadPending() {
  BYTE buffer[256];
  ssize_t n;
  while ((n = read(channel_.fd, buffer, sizeof buffer)) > 0) Keep(buffer, n);
}

// Tells a socket printer the job is over and waits, keeping the window
// served, for it to close its side: only then has it read the whole job. The
// wait goes on while the printer reads (its kernel takes our last bytes) or
// answers; the retry time with neither loses it. True once the printer
// ended the job.
bool QueuedPort::EndSocket() {
  shutdown(channel_.fd, SHUT_WR);
  bool ended = peerEnded_;
  int error = 0;
  size_t answered = 0;
  platform::AddWaitSource(channel_.fd, [&] {
    BYTE buffer[256];
    ssize_t n = read(channel_.fd, buffer, sizeof buffer);
    if (n > 0) {
      Keep(buffer, n);
      answered += static_cast<size_t>(n);
    } else if (n == 0) {
      ended = true;
    } else if (errno != EAGAIN && errno != EINTR) {
      error = errno;
      ended = true;
    }
  });
  auto lastMove = Clock::now();
  int unacked = Unacknowledged();
  size_t heard = answered;
  while (!ended && Clock::now() < lastMove + milliseconds(timeouts_.transmissionRetryMs)) {
    platform::WaitDispatching([&] { return ended || answered != heard; }, kSocketEndLookMs);
    int nowUnacked = Unacknowledged();
    if (answered != heard || nowUnacked < unacked) lastMove = Clock::now();
    heard = answered;
    unacked = nowUnacked;
  }
  platform::RemoveWaitSource(channel_.fd);
  if (error) {
    Lose(error);
  } else if (!ended) {
    messages_->NoteFailure(kNotRead);
  }
  return ended && !error;
}

int QueuedPort::Close() {
  closing_ = true;
  HandOn();
  Arm();
  // A stall that the program was told of and that has not moved since ends
  // the drain at once; otherwise the drain goes on while bytes move.
  auto settled = [this] { return Total() == 0 || dead_ || stalled_ || stallReported_; };
  while (!platform::WaitDispatching(settled, timeouts_.transmissionRetryMs)) {
  }
  bool dropped = Total() > 0;
  stop_ = true;
  WakeWriter();
  writer_.join();
  if (dropped && channel_.tty) {
    tcflush(channel_.fd, TCOFLUSH);
    tcflow(channel_.fd, TCOON);
  }
  // A socket job has been sent once the printer has ended it; a socket
  // printer that was lost took the job only in part.
  bool unread = channel_.kind == TargetKind::Socket && dead_;
  if (channel_.kind == TargetKind::Socket) {
    if (!dropped && !dead_) unread = !EndSocket();
    ReadPending();
  }
  if (channel_.tty) {
    if (channel_.haveSaved) tcsetattr(channel_.fd, TCSADRAIN, &channel_.saved);
    ioctl(channel_.fd, TIOCNXCL);
  }
  close(channel_.fd);  // releases the lock
  channel_.fd = -1;
  ReleaseLockFile(&channel_.lock);
  close(wake_);
  return dropped || unread ? IE_HARDWARE : 0;
}

}  // namespace

std::unique_ptr<Port> MakeQueuedPort(const Channel &channel, UINT inQueue, UINT outQueue,
                                     const Timeouts &timeouts, BYTE id,
                                     std::shared_ptr<PrinterMessages> messages) {
  return std::make_unique<QueuedPort>(channel, inQueue, outQueue, timeouts, id,
                                      std::move(messages));
}

}  // namespace platform::comm
