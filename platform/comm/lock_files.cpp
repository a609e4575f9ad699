// Lock files of the targets that have no device to lock (socket printers),
// in the user's own folder, where no other user can make, hold or replace
// them. The holder removes its file when done; a file that a program which
// died left behind holds no lock any more, and the next open takes it over.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "port.h"

namespace platform::comm {
namespace {

// Opens and locks before the holder before it removed its file: a few
// tries are all that such a race can take.
constexpr int kTries = 8;

// The held descriptor is still the file that the name leads to.
bool StillNamed(int folder, const std::string &name, int fd) {
  struct stat held {
  }, named{};
  return fstat(fd, &held) == 0 && fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

int TakeLockFile(const std::string &name, LockFile *lock, std::string *reason) {
  std::string path;
  int folder = platform::OpenUserRuntimeFolder(&path, reason);
  if (folder < 0) return IE_HARDWARE;
  int result = IE_OPEN;
  *reason = "in use by another program";
  for (int tries = 0; tries < kTries; ++tries) {
    int fd =
        openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    int error = errno;
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (fd >= 0) error = errno;
      if (error != EWOULDBLOCK) {
        *reason = path;
        reason->append("/").append(name).append(": ").append(std::strerror(error));
        result = IE_HARDWARE;
      }
      if (fd >= 0) close(fd);
      break;
    }
    // Its holder may have removed the file between this open and this lock.
    if (StillNamed(folder, name, fd)) {
      *lock = LockFile{fd, folder, name};
      return 0;
    }
    close(fd);
  }
  close(folder);
  return result;
}

void ReleaseLockFile(LockFile *lock) {
  if (lock->fd < 0) return;
  if (StillNamed(lock->folder, lock->name, lock->fd)) unlinkat(lock->folder, lock->name.c_str(), 0);
  close(lock->fd);
  close(lock->folder);
  *lock = LockFile{};
}

}  // namespace platform::comm
