// The size and time of many files at once, over the kernel's submission
// ring (io_uring): one batch of statx look-ups is handed over and waited
// for in two system calls.
#include "dos_file_stats.h"

#include <fcntl.h>
#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace platform::dos {
namespace {

// Look-ups handed over at once.
constexpr unsigned kBatch = 1024;
constexpr unsigned kFields = STATX_TYPE | STATX_SIZE | STATX_MTIME;

// A submission ring and its completion ring, mapped from the kernel, with
// the buffers the look-ups of a batch write into.
class LookupRing {
 public:
  LookupRing();
  ~LookupRing();
  LookupRing(const LookupRing &) = delete;
  LookupRing &operator=(const LookupRing &) = delete;
  bool Usable() const { return sqes_ != MAP_FAILED; }
  unsigned Capacity() const { return params_.sq_entries; }
  // Runs statx on every path; false when the ring failed.
  bool Run(const std::vector<std::string> &paths);
  // The result of look-up i of the last batch that ran: 0 or -errno.
  int Result(size_t i) const { return results_[i]; }
  const struct statx &Info(size_t i) const { return info_[i]; }

 private:
  template <typename T>
  T *At(void *ring, unsigned offset) const {
    return reinterpret_cast<T *>(static_cast<char *>(ring) + offset);
  }
  // io_uring_enter; -1 with errno set on failure.
  int Enter(unsigned submit, unsigned wait, unsigned flags) const;
  io_uring_params params_{};
  int fd_ = -1;
  void *sq_ = MAP_FAILED;
  size_t sqSize_ = 0;
  void *cq_ = MAP_FAILED;
  size_t cqSize_ = 0;
  io_uring_sqe *sqes_ = static_cast<io_uring_sqe *>(MAP_FAILED);
  std::unique_ptr<struct statx[]> info_;
  std::vector<int> results_;
  bool inFlight_ = false;  // look-ups handed over and not seen done
};

LookupRing::LookupRing() {
  // All of a batch is taken even when one of its look-ups cannot start,
  // so that a batch is handed over in one call.
  params_.flags = IORING_SETUP_SUBMIT_ALL;
  fd_ = static_cast<int>(syscall(__NR_io_uring_setup, kBatch, &params_));
  if (fd_ < 0) return;
  sqSize_ = params_.sq_off.array + params_.sq_entries * sizeof(unsigned);
  cqSize_ = params_.cq_off.cqes + params_.cq_entries * sizeof(io_uring_cqe);
  bool single = (params_.features & IORING_FEAT_SINGLE_MMAP) != 0;
  if (single) sqSize_ = cqSize_ = std::max(sqSize_, cqSize_);
  sq_ = mmap(nullptr, sqSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_,
             IORING_OFF_SQ_RING);
  if (sq_ == MAP_FAILED) return;
  cq_ = single ? sq_
               : mmap(nullptr, cqSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_,
                      IORING_OFF_CQ_RING);
  if (cq_ == MAP_FAILED) return;
  void *sqes = mmap(nullptr, params_.sq_entries * sizeof(io_uring_sqe), PROT_READ | PROT_WRITE,
                    MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_SQES);
  sqes_ = static_cast<io_uring_sqe *>(sqes);
  info_ = std::make_unique<struct statx[]>(params_.sq_entries);
  results_.resize(params_.sq_entries);
}

LookupRing::~LookupRing() {
  if (sqes_ != MAP_FAILED) munmap(sqes_, params_.sq_entries * sizeof(io_uring_sqe));
  if (cq_ != MAP_FAILED && cq_ != sq_) munmap(cq_, cqSize_);
  if (sq_ != MAP_FAILED) munmap(sq_, sqSize_);
  if (fd_ >= 0) close(fd_);
  // Look-ups the kernel still runs write into this buffer: it is left to
  // them.
  if (inFlight_) static_cast<void>(info_.release());
}

int LookupRing::Enter(unsigned submit, unsigned wait, unsigned flags) const {
  return static_cast<int>(syscall(__NR_io_uring_enter, fd_, submit, wait, flags, nullptr, 0));
}

bool LookupRing::Run(const std::vector<std::string> &paths) {
  const unsigned count = static_cast<unsigned>(paths.size());
  std::fill(results_.begin(), results_.begin() + count, -ENOENT);
  const unsigned mask = *At<unsigned>(sq_, params_.sq_off.ring_mask);
  unsigned *sqTail = At<unsigned>(sq_, params_.sq_off.tail);
  unsigned *array = At<unsigned>(sq_, params_.sq_off.array);
  unsigned tail = *sqTail;
  for (unsigned i = 0; i < count; ++i) {
    unsigned slot = (tail + i) & mask;
    io_uring_sqe &entry = sqes_[slot];
    std::memset(&entry, 0, sizeof entry);
    entry.opcode = IORING_OP_STATX;
    entry.fd = AT_FDCWD;
    entry.addr = reinterpret_cast<uintptr_t>(paths[i].c_str());
    entry.len = kFields;
    entry.off = reinterpret_cast<uintptr_t>(&info_[i]);
    entry.user_data = i;
    array[slot] = slot;
  }
  __atomic_store_n(sqTail, tail + count, __ATOMIC_RELEASE);

  // The ring's slots hold what it did not take; it is not used again after
  // a failure, so they are never handed over.
  int taken = Enter(count, 0, 0);
  unsigned submitted = taken > 0 ? static_cast<unsigned>(taken) : 0;
  inFlight_ = submitted > 0;
  const unsigned cqMask = *At<unsigned>(cq_, params_.cq_off.ring_mask);
  unsigned *cqHead = At<unsigned>(cq_, params_.cq_off.head);
  const unsigned *cqTail = At<unsigned>(cq_, params_.cq_off.tail);
  const io_uring_cqe *cqes = At<io_uring_cqe>(cq_, params_.cq_off.cqes);
  unsigned done = 0;
  while (done < submitted) {
    // Sleeps as the statx calls it stands for would, on the file system,
    // until every look-up handed over is done.
    if (Enter(0, submitted - done, IORING_ENTER_GETEVENTS) < 0 && errno != EINTR) return false;
    unsigned head = *cqHead;
    for (unsigned end = __atomic_load_n(cqTail, __ATOMIC_ACQUIRE); head != end; ++head) {
      const io_uring_cqe &completion = cqes[head & cqMask];
      results_[completion.user_data] = completion.res;
      ++done;
    }
    __atomic_store_n(cqHead, head, __ATOMIC_RELEASE);
  }
  inFlight_ = false;
  return submitted == count;
}

}  // namespace

void StatFiles(size_t count, const std::function<std::string(size_t)> &path,
               const std::function<void(size_t, const struct statx &)> &found) {
  if (count == 0) return;
  LookupRing ring;
  std::vector<std::string> paths;
  size_t next = 0;
  while (ring.Usable() && next < count) {
    size_t batch = std::min<size_t>(count - next, ring.Capacity());
    paths.clear();
    for (size_t i = 0; i < batch; ++i) paths.push_back(path(next + i));
    if (!ring.Run(paths)) break;
    for (size_t i = 0; i < batch; ++i) {
      if (ring.Result(i) == 0) found(next + i, ring.Info(i));
    }
    next += batch;
  }
  for (; next < count; ++next) {
    struct statx one {};
    if (statx(AT_FDCWD, path(next).c_str(), 0, kFields, &one) == 0) found(next, one);
  }
}

}  // namespace platform::dos
