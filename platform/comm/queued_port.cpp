// A real port: the output queue of the requested size in user space, drained
// to the device by a writer thread that sleeps in poll(), and the input queue
// that the same thread fills from what the device sends back.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "platform/platform.h"
#include "port.h"

namespace platform::comm {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// After a write error the device is tried again this much later.
constexpr int kErrorBackoffMs = 250;
// A device that reports room and then takes nothing is asked again later.
constexpr int kBusyBackoffMs = 10;
// Longest slice of the test write's and the close's waits, between repaints.
constexpr int kServiceSliceMs = 100;
// How long a status read of a full queue waits for room after CE_TXFULL, so
// that a writer repeating its byte sleeps instead of spinning.
constexpr int kFullQueueWaitMs = 20;
// Longest wait for a socket printer to close its side after the job.
constexpr int kSocketEndMs = 10000;

class QueuedPort final : public Port {
 public:
  QueuedPort(const Channel &channel, UINT inQueue, UINT outQueue, const Timeouts &timeouts, BYTE id)
      : channel_(channel),
        timeouts_(timeouts),
        id_(id),
        ring_(outQueue),
        inCapacity_(inQueue),
        lastProgress_(Clock::now()) {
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

 private:
  void Run();
  void Wake();
  bool TakeFromQueue(std::vector<BYTE> *chunk, size_t *count);
  void Taken(ssize_t written, int error, Clock::time_point *backoffUntil, int *busyRounds);
  void ReadBack();
  int AwaitTestWrite(int count, uint64_t takenBefore);
  void EndSocket();

  Channel channel_;
  Timeouts timeouts_;
  BYTE id_;
  DCB state_{};  // the settings of a port that is no tty
  int wake_ = -1;
  std::thread writer_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<BYTE> ring_;
  size_t head_ = 0;
  size_t size_ = 0;
  size_t inFlight_ = 0;  // bytes the writer is handing to the device now
  std::deque<BYTE> input_;
  size_t inCapacity_;
  int errors_ = 0;
  uint64_t taken_ = 0;
  Clock::time_point lastProgress_;
  bool tested_ = false;
  bool inputEnded_ = false;
  bool dead_ = false;  // the device is gone: nothing queued can reach it
  bool closing_ = false;
  bool abort_ = false;
  bool finished_ = false;
};

void QueuedPort::Wake() {
  uint64_t one = 1;
  ssize_t ignored = write(wake_, &one, sizeof one);
  (void)ignored;
}

int QueuedPort::Write(const BYTE *data, int count) {
  std::unique_lock<std::mutex> lock(mutex_);
  size_t room = ring_.size() - size_;
  size_t n = std::min(room, static_cast<size_t>(count));
  if (n < static_cast<size_t>(count)) errors_ |= CE_TXFULL;
  bool test = !tested_;
  if (n == 0) return 0;
  tested_ = true;
  bool wasEmpty = size_ == 0;
  for (size_t i = 0; i < n; ++i) ring_[(head_ + size_ + i) % ring_.size()] = data[i];
  size_ += n;
  if (wasEmpty) lastProgress_ = Clock::now();
  uint64_t takenBefore = taken_;
  lock.unlock();
  if (wasEmpty) Wake();
  return test ? AwaitTestWrite(static_cast<int>(n), takenBefore) : static_cast<int>(n);
}

// The first write after the open: the device must take it within the
// device-not-selected time, or it is taken back and nothing counts as written.
int QueuedPort::AwaitTestWrite(int count, uint64_t takenBefore) {
  auto deadline = Clock::now() + milliseconds(timeouts_.deviceNotSelectedMs);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (taken_ >= takenBefore + count) return count;
    auto now = Clock::now();
    if (dead_ || now >= deadline) break;
    lock.unlock();
    auto left = std::chrono::duration_cast<milliseconds>(deadline - now).count();
    platform::ServiceFrontEnd(static_cast<int>(std::min<long long>(left + 1, kServiceSliceMs)));
    lock.lock();
  }
  changed_.wait(lock, [this] { return inFlight_ == 0; });
  if (taken_ > takenBefore) return count;
  size_ -= std::min(size_, static_cast<size_t>(count));
  return 0;
}

int QueuedPort::GetError(COMSTAT *status) {
  std::unique_lock<std::mutex> lock(mutex_);
  if ((errors_ & CE_TXFULL) && size_ == ring_.size()) {
    changed_.wait_for(lock, milliseconds(kFullQueueWaitMs),
                      [this] { return size_ < ring_.size() || dead_; });
  }
  int error = errors_;
  errors_ = 0;
  if (size_ > 0 &&
      (dead_ || Clock::now() - lastProgress_ >= milliseconds(timeouts_.transmissionRetryMs))) {
    error |= CE_PTO;
  }
  status->status = 0;
  status->cbInQue = static_cast<UINT>(input_.size());
  status->cbOutQue = static_cast<UINT>(std::min<size_t>(size_, 0xFFFF));
  return error;
}

int QueuedPort::Flush(int queue) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (queue == 1) {
    input_.clear();
  } else if (queue == 0) {
    size_ = inFlight_;  // what the writer is handing over now still goes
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

// Copies the bytes at the head of the queue for the writer, unlocked.
bool QueuedPort::TakeFromQueue(std::vector<BYTE> *chunk, size_t *count) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = std::min(size_, chunk->size());
  for (size_t i = 0; i < n; ++i) (*chunk)[i] = ring_[(head_ + i) % ring_.size()];
  inFlight_ = n;
  *count = n;
  return n > 0;
}

void QueuedPort::Taken(ssize_t written, int error, Clock::time_point *backoffUntil,
                       int *busyRounds) {
  std::lock_guard<std::mutex> lock(mutex_);
  inFlight_ = 0;
  if (written > 0) {
    size_t before = size_;
    size_t n = std::min(size_, static_cast<size_t>(written));  // a flush may have shrunk it
    head_ = (head_ + n) % ring_.size();
    size_ -= n;
    taken_ += static_cast<uint64_t>(written);
    lastProgress_ = Clock::now();
    *busyRounds = 0;
    // Waits built on the message queue wake when the queue has room again.
    if (size_ == 0 || (before > ring_.size() / 2 && size_ <= ring_.size() / 2)) {
      platform::WakeWaiter();
    }
  } else if (written < 0) {
    int state = PrinterStateOfErrno(error);
    if (state) {
      errors_ |= state;
      if (channel_.kind == TargetKind::Socket) dead_ = true;
      *backoffUntil = Clock::now() + milliseconds(kErrorBackoffMs);
    } else if (++*busyRounds > 1) {
      *backoffUntil = Clock::now() + milliseconds(kBusyBackoffMs);
    }
  }
  changed_.notify_all();
}

void QueuedPort::ReadBack() {
  BYTE buffer[256];
  ssize_t n = read(channel_.fd, buffer, sizeof buffer);
  if (n > 0) Messages().Take(buffer, static_cast<size_t>(n));
  std::lock_guard<std::mutex> lock(mutex_);
  if (n > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (input_.size() < inCapacity_)
        input_.push_back(buffer[i]);
      else
        errors_ |= CE_RXOVER;
    }
  } else if (n == 0) {
    inputEnded_ = true;
  } else if (errno != EAGAIN && errno != EINTR) {
    inputEnded_ = true;
    if (errno == EIO) dead_ = true;  // a line hung up
  }
}

void QueuedPort::Run() {
  std::vector<BYTE> chunk(std::max<size_t>(ring_.size(), 1));
  Clock::time_point backoffUntil{};
  int busyRounds = 0;
  bool drain = false;
  for (;;) {
    bool wantOut, wantIn;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (abort_ || (closing_ && (size_ == 0 || dead_))) {
        drain = !abort_ && !dead_;
        break;
      }
      wantOut = size_ > 0 && !dead_ && Clock::now() >= backoffUntil;
      wantIn = channel_.backChannel && !inputEnded_ && !dead_;
    }
    short events = static_cast<short>((wantOut ? POLLOUT : 0) | (wantIn ? POLLIN : 0));
    pollfd fds[2] = {{wake_, POLLIN, 0}, {events ? channel_.fd : -1, events, 0}};
    int timeout = -1;
    auto now = Clock::now();
    if (backoffUntil > now) {
      timeout = static_cast<int>(
          std::chrono::duration_cast<milliseconds>(backoffUntil - now).count() + 1);
    }
    if (poll(fds, 2, timeout) < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      uint64_t count;
      ssize_t ignored = read(wake_, &count, sizeof count);
      (void)ignored;
    }
    short ready = fds[1].revents;
    if (ready & POLLIN) ReadBack();
    if ((ready & (POLLERR | POLLNVAL)) || ((ready & POLLHUP) && !(ready & POLLIN))) {
      std::lock_guard<std::mutex> lock(mutex_);
      dead_ = true;
      errors_ |= CE_IOE;
      changed_.notify_all();
      continue;
    }
    size_t count = 0;
    if ((ready & POLLOUT) && TakeFromQueue(&chunk, &count)) {
      ssize_t written = channel_.kind == TargetKind::Socket
                            ? send(channel_.fd, chunk.data(), count, MSG_NOSIGNAL)
                            : write(channel_.fd, chunk.data(), count);
      Taken(written, errno, &backoffUntil, &busyRounds);
    }
  }
  // What the line still holds goes out before its settings are put back;
  // Close ends this wait by flushing the line when the time runs out.
  if (channel_.tty && drain) tcdrain(channel_.fd);
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

// Tells a socket printer the job is over and reads what it still says until
// it closes its side, so that no reset cuts off the end of the job.
void QueuedPort::EndSocket() {
  shutdown(channel_.fd, SHUT_WR);
  auto deadline =
      Clock::now() + milliseconds(std::min(timeouts_.transmissionRetryMs, kSocketEndMs));
  for (;;) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    pollfd entry{channel_.fd, POLLIN, 0};
    int ready = poll(&entry, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    BYTE buffer[256];
    ssize_t n = read(channel_.fd, buffer, sizeof buffer);
    if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR))) return;
  }
}

int QueuedPort::Close() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    closing_ = true;
  }
  Wake();
  bool stalled = false;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!finished_) {
      auto deadline = lastProgress_ + milliseconds(timeouts_.transmissionRetryMs);
      if (Clock::now() >= deadline) {
        stalled = true;
        abort_ = true;
        break;
      }
      // The window stays painted while a slow printer takes the rest.
      if (!changed_.wait_until(lock,
                               std::min(deadline, Clock::now() + milliseconds(kServiceSliceMs)),
                               [this] { return finished_; })) {
        lock.unlock();
        platform::ServiceFrontEnd(0);
        lock.lock();
      }
    }
  }
  if (stalled) {
    Wake();
    if (channel_.tty) {
      tcflush(channel_.fd, TCOFLUSH);
      tcflow(channel_.fd, TCOON);
    }
  }
  writer_.join();
  if (channel_.kind == TargetKind::Socket && !dead_ && !stalled) EndSocket();
  if (channel_.tty) {
    if (channel_.haveSaved) tcsetattr(channel_.fd, TCSADRAIN, &channel_.saved);
    ioctl(channel_.fd, TIOCNXCL);
  }
  close(channel_.fd);  // releases the lock
  channel_.fd = -1;
  close(wake_);
  return 0;
}

}  // namespace

std::unique_ptr<Port> MakeQueuedPort(const Channel &channel, UINT inQueue, UINT outQueue,
                                     const Timeouts &timeouts, BYTE id) {
  return std::make_unique<QueuedPort>(channel, inQueue, outQueue, timeouts, id);
}

}  // namespace platform::comm
