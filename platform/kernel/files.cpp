// Read-only DOS file functions over ordinary files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "dos_names.h"
#include "platform/kernel.h"

namespace {

// DOS error codes reported in OFSTRUCT.nErrCode.
constexpr WORD kFileNotFound = 2;
constexpr WORD kAccessDenied = 5;
constexpr WORD kInvalidAccess = 12;

// Sharing modes may be asked for; write access, creation and the rest may not.
constexpr UINT kShareModes = 0x0070;

struct OpenFiles {
  std::mutex mutex;
  std::set<int> descriptors;
};

OpenFiles &TheOpenFiles() {
  static OpenFiles files;
  return files;
}

bool IsOpen(HFILE file) {
  OpenFiles &files = TheOpenFiles();
  std::lock_guard<std::mutex> lock(files.mutex);
  return files.descriptors.count(file) != 0;
}

// Opens an ordinary file (or a link to one) for reading. Anything else is
// refused before it is opened, so that a FIFO, a device or a socket named
// like a font never blocks or streams; the descriptor is checked again in
// case the name changed in between.
int OpenOrdinaryFile(const std::string &path, WORD *error) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    *error = kFileNotFound;
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = kAccessDenied;
    return -1;
  }
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno == ENOENT ? kFileNotFound : kAccessDenied;
    return -1;
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fd > INT16_MAX) {
    close(fd);
    *error = kAccessDenied;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

HFILE OpenByDosName(LPCSTR name, UINT style, std::string *path, WORD *error) {
  *error = 0;
  if ((style & ~(kShareModes | OF_EXIST)) != 0) {
    *error = kInvalidAccess;
    return HFILE_ERROR;
  }
  if (!name || !platform::dos::ResolveName(name, path)) {
    *error = kFileNotFound;
    return HFILE_ERROR;
  }
  int fd = OpenOrdinaryFile(*path, error);
  if (fd < 0) return HFILE_ERROR;
  if (style & OF_EXIST) {
    close(fd);
    return static_cast<HFILE>(fd);
  }
  OpenFiles &files = TheOpenFiles();
  std::lock_guard<std::mutex> lock(files.mutex);
  files.descriptors.insert(fd);
  return static_cast<HFILE>(fd);
}

// Reads until count bytes are in or the file ends; -1 only when nothing
// could be read.
long long ReadFully(HFILE file, void *buffer, unsigned long long count) {
  if (!IsOpen(file) || (!buffer && count)) return -1;
  unsigned long long done = 0;
  while (done < count) {
    ssize_t got = read(file, static_cast<char *>(buffer) + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return done ? static_cast<long long>(done) : -1;
    if (got == 0) break;
    done += static_cast<unsigned long long>(got);
  }
  return static_cast<long long>(done);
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
  static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (!IsOpen(file) || origin < 0 || origin > 2) return HFILE_ERROR;
  off_t position = lseek(file, offset, kWhence[origin]);
  if (position < 0 || position > INT32_MAX) return HFILE_ERROR;
  return static_cast<LONG>(position);
}

HFILE _lclose(HFILE file) {
  OpenFiles &files = TheOpenFiles();
  std::lock_guard<std::mutex> lock(files.mutex);
  if (!files.descriptors.erase(file)) return HFILE_ERROR;
  close(file);
  return 0;
}
