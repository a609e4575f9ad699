// Read-only DOS file functions over ordinary files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dos_names.h"
#include "platform/kernel.h"

namespace {

// DOS error codes reported in OFSTRUCT.nErrCode.
constexpr WORD kFileNotFound = 2;
constexpr WORD kAccessDenied = 5;
constexpr WORD kInvalidAccess = 12;

// Sharing modes may be asked for; write access, creation and the rest may not.
constexpr UINT kShareModes = 0x0070;

// The open files and the position of each: reads go at the position, so
// that a seek from the start or from the position costs no system call.
struct OpenFiles {
  std::mutex mutex;
  std::map<int, off_t> positions;
};

OpenFiles &TheOpenFiles() {
  static OpenFiles files;
  return files;
}

// The position of an open file, or false when it is not open.
bool PositionOf(HFILE file, off_t *position) {
  OpenFiles &files = TheOpenFiles();
  std::lock_guard<std::mutex> lock(files.mutex);
  auto found = files.positions.find(file);
  if (found == files.positions.end()) return false;
  *position = found->second;
  return true;
}

void SetPosition(HFILE file, off_t position) {
  OpenFiles &files = TheOpenFiles();
  std::lock_guard<std::mutex> lock(files.mutex);
  auto found = files.positions.find(file);
  if (found != files.positions.end()) found->second = position;
}

// Opens an ordinary file (or a link to one) for reading, without blocking
// (a FIFO named like a font never blocks) and never as a controlling
// terminal; anything but an ordinary file is closed again at once. A name
// not known from a listing is looked at first, so that no device is opened
// for it. The file's identity is handed back for the caller to check.
int OpenOrdinaryFile(const std::string &path, bool lookFirst, struct stat *info, WORD *error) {
  if (lookFirst) {
    if (stat(path.c_str(), info) != 0) {
      *error = kFileNotFound;
      return -1;
    }
    if (!S_ISREG(info->st_mode)) {
      *error = kAccessDenied;
      return -1;
    }
  }
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno == ENOENT ? kFileNotFound : kAccessDenied;
    return -1;
  }
  if (fstat(fd, info) != 0 || !S_ISREG(info->st_mode) || fd > INT16_MAX) {
    close(fd);
    *error = kAccessDenied;
    return -1;
  }
  return fd;
}

// The path of the file that the directory's last listing gives the name,
// without a look at the directory; false when that listing has no such
// name.
bool FindInLastListing(const std::string &name, std::string *path,
                       std::shared_ptr<const platform::dos::Listing> *listing,
                       const platform::dos::Entry **entry) {
  std::string directory;
  std::string last;
  platform::dos::SplitPath(name, &directory, &last);
  *listing = platform::dos::LastListing(directory);
  *entry = *listing ? (*listing)->Find(last) : nullptr;
  if (!*entry) return false;
  *path = platform::dos::JoinPath(directory, (*entry)->realName);
  return true;
}

// Opens the file that the directory's last listing gives the name: a name
// from a listing just made opens with no further look at the directory.
// An entry listed as an ordinary file opens only as no link (so nothing
// but what now stands under its name opens), without a look at the open
// file: what else could stand there now, a FIFO, a socket or a directory,
// neither blocks nor reads. A link's target may have become anything, so
// it opens only while it is still the file listed (same device and inode).
// -1 otherwise.
int OpenFromLastListing(const std::string &name, std::string *path) {
  std::shared_ptr<const platform::dos::Listing> listing;
  const platform::dos::Entry *entry = nullptr;
  std::string listed;
  if (!FindInLastListing(name, &listed, &listing, &entry)) return -1;
  int fd = -1;
  if (!entry->link) {
    fd = open(listed.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (fd > INT16_MAX) {
      close(fd);
      fd = -1;
    }
  } else {
    struct stat info {};
    WORD error = 0;
    fd = OpenOrdinaryFile(listed, false, &info, &error);
    if (fd >= 0 && (info.st_dev != listing->device || info.st_ino != entry->inode)) {
      close(fd);
      fd = -1;
    }
  }
  if (fd >= 0) *path = listed;
  return fd;
}

HFILE OpenByDosName(LPCSTR name, UINT style, std::string *path, WORD *error) {
  *error = 0;
  if ((style & ~(kShareModes | OF_EXIST)) != 0) {
    *error = kInvalidAccess;
    return HFILE_ERROR;
  }
  int fd = name ? OpenFromLastListing(name, path) : -1;
  if (fd < 0) {
    if (!name || !platform::dos::ResolveName(name, path)) {
      *error = kFileNotFound;
      return HFILE_ERROR;
    }
    std::string directory;
    std::string last;
    platform::dos::SplitPath(name, &directory, &last);
    auto listing = platform::dos::LastListing(directory);
    bool listed = listing && listing->Find(last);
    struct stat info {};
    fd = OpenOrdinaryFile(*path, !listed, &info, error);
  }
  if (fd < 0) return HFILE_ERROR;
  if (style & OF_EXIST) {
    close(fd);
    return static_cast<HFILE>(fd);
  }
  OpenFiles &files = TheOpenFiles();
  std::lock_guard<std::mutex> lock(files.mutex);
  files.positions[fd] = 0;
  return static_cast<HFILE>(fd);
}

// Reads at the file's position until count bytes are in or the file ends;
// -1 only when nothing could be read.
long long ReadFully(HFILE file, void *buffer, unsigned long long count) {
  off_t position = 0;
  if (!PositionOf(file, &position) || (!buffer && count)) return -1;
  unsigned long long done = 0;
  bool failed = false;
  while (done < count) {
    ssize_t got = pread(file, static_cast<char *>(buffer) + done, count - done,
                        position + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    failed = got < 0;
    if (got <= 0) break;
    done += static_cast<unsigned long long>(got);
  }
  SetPosition(file, position + static_cast<off_t>(done));
  return failed && done == 0 ? -1 : static_cast<long long>(done);
}

}  // namespace

HFILE OpenFile(LPCSTR name, OFSTRUCT *info, UINT style) {
  std::string path;
  WORD error = 0;
  HFILE file = OpenByDosName(name, style, &path, &error);
  if (info) {
    std::memset(info, 0, sizeof *info);
    info->cBytes = sizeof *info;
    info->fFixedDisk = 1;
    info->nErrCode = error;
    if (file != HFILE_ERROR) {
      char *absolute = realpath(path.c_str(), nullptr);
      std::string full = absolute ? absolute : path;
      std::free(absolute);
      std::strncpy(info->szPathName, full.c_str(), OFS_MAXPATHNAME - 1);
    }
  }
  return file;
}

// A name the directory's last listing holds is answered from it, with no
// look at the disk, as it opens.
DWORD GetLongPathName(LPCSTR shortPath, LPSTR longPath, DWORD size) {
  if (!shortPath) return 0;
  std::string path;
  std::shared_ptr<const platform::dos::Listing> listing;
  const platform::dos::Entry *entry = nullptr;
  struct stat info;
  if (!FindInLastListing(shortPath, &path, &listing, &entry) &&
      (!platform::dos::ResolveName(shortPath, &path) || stat(path.c_str(), &info) != 0))
    return 0;
  if (longPath && size > 0) {
    size_t n = std::min<size_t>(path.size(), size - 1);
    std::memcpy(longPath, path.data(), n);
    longPath[n] = '\0';
  }
  return static_cast<DWORD>(path.size());
}

HFILE _lopen(LPCSTR name, int mode) {
  std::string path;
  WORD error = 0;
  return OpenByDosName(name, static_cast<UINT>(mode) & ~OF_EXIST, &path, &error);
}

UINT _lread(HFILE file, LPVOID buffer, UINT count) {
  long long got = ReadFully(file, buffer, count);
  return got < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(got);
}

DWORD _hread(HFILE file, LPVOID buffer, DWORD count) {
  long long got = ReadFully(file, buffer, count);
  return got < 0 ? static_cast<DWORD>(HFILE_ERROR) : static_cast<DWORD>(got);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  off_t position = 0;
  if (!PositionOf(file, &position) || origin < 0 || origin > 2) return HFILE_ERROR;
  if (origin == 0) position = offset;
  if (origin == 1) position += offset;
  if (origin == 2) position = lseek(file, offset, SEEK_END);
  if (position < 0 || position > INT32_MAX) return HFILE_ERROR;
  SetPosition(file, position);
  return static_cast<LONG>(position);
}

HFILE _lclose(HFILE file) {
  OpenFiles &files = TheOpenFiles();
  std::lock_guard<std::mutex> lock(files.mutex);
  if (!files.positions.erase(file)) return HFILE_ERROR;
  close(file);
  return 0;
}
