// Files among other users: opening a path without following another user's
// symbolic link out of a shared directory, and the folders of the user's
// own that hold what no one else may make, hold or replace.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// As many links as the kernel follows in one path.
constexpr int kMostLinks = 40;

// Pushes the components of path onto the stack of those still to walk, the
// next on top; "." and empty components name nothing.
void PushComponents(const std::string &path, std::vector<std::string> *stack) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  stack->insert(stack->end(), parts.rbegin(), parts.rend());
}

// The kernel's protected-symlinks rule for a link found in dir.
bool MayFollow(const struct stat &link, const struct stat &dir) {
  bool shared = (dir.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
  return !shared || link.st_uid == geteuid() || link.st_uid == dir.st_uid;
}

// A process's descriptors in /proc (/dev/stdout among them) are links to
// what no path may reach, a pipe or a deleted file: only the kernel can
// follow them, and they lie in folders no other user writes to.
bool OnProcFs(int dir) {
  struct statfs info {};
  return fstatfs(dir, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

int Fail(int error, const std::string &why, std::string *reason) {
  if (reason) *reason = why;
  errno = error;
  return -1;
}

// Follows the link name in dir, shown as *shown + "/" + name, when the rule
// allows it: its target's components go on the stack, and *dir becomes the
// root for an absolute one. -1 with the reason when it may not be followed.
int FollowLink(int *dir, const std::string &name, const struct stat &link, std::string *shown,
               std::vector<std::string> *stack, int *links, std::string *reason) {
  struct stat folder {};
  if (fstat(*dir, &folder) != 0) return Fail(errno, std::strerror(errno), reason);
  if (!MayFollow(link, folder)) {
    return Fail(EACCES,
                "another user's symbolic link in a shared directory (" + *shown + "/" + name + ")",
                reason);
  }
  if (++*links > kMostLinks) return Fail(ELOOP, std::strerror(ELOOP), reason);
  std::vector<char> target(static_cast<size_t>(link.st_size > 0 ? link.st_size : 255) + 2);
  ssize_t length = readlinkat(*dir, name.c_str(), target.data(), target.size() - 1);
  if (length == 0) return Fail(ENOENT, std::strerror(ENOENT), reason);
  if (length < 0 || static_cast<size_t>(length) >= target.size() - 1) {
    return Fail(length < 0 ? errno : ELOOP, std::strerror(length < 0 ? errno : ELOOP), reason);
  }
  std::string text(target.data(), static_cast<size_t>(length));
  if (text[0] == '/') {
    int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) return Fail(errno, std::strerror(errno), reason);
    close(*dir);
    *dir = root;
    shown->clear();
  }
  size_t before = stack->size();
  if (text.back() == '/') stack->push_back(".");  // "dir/" names a directory
  PushComponents(text, stack);
  if (stack->size() == before) stack->push_back(".");
  return 0;
}

}  // namespace

namespace platform {

int OpenFollowingOwnLinks(const char *path, int flags, mode_t mode, std::string *reason) {
  if (!path || !path[0]) return Fail(ENOENT, std::strerror(ENOENT), reason);
  const std::string whole = path;
  std::vector<std::string> stack;
  // A path that ends in a slash names a directory: its last step is ".".
  if (whole.back() == '/') stack.push_back(".");
  PushComponents(whole, &stack);
  if (stack.empty()) stack.push_back(".");
  int dir = open(whole[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Fail(errno, std::strerror(errno), reason);
  int links = 0;
  std::string shown = whole[0] == '/' ? "" : ".";
  for (;;) {
    std::string name = stack.back();
    stack.pop_back();
    const bool last = stack.empty();
    int fd = last ? openat(dir, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)
                  : openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      close(dir);
      if (last) return fd;
      dir = fd;
      shown.append("/").append(name);
      continue;
    }
    // O_NOFOLLOW refuses a link (ELOOP; ENOTDIR on the way; EACCES when
    // O_CREAT in a sticky directory finds one that is not ours): it is
    // followed by the rule, unless the caller asked for no last link.
    int error = errno;
    struct stat info {};
    bool link = (!last || !(flags & O_NOFOLLOW)) &&
                (error == ELOOP || error == ENOTDIR || error == EACCES) &&
                fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(info.st_mode);
    if (link && last && OnProcFs(dir)) {
      fd = openat(dir, name.c_str(), flags | O_CLOEXEC, mode);
      error = errno;
      close(dir);
      return fd >= 0 ? fd : Fail(error, std::strerror(error), reason);
    }
    if (!link) Fail(error, std::strerror(error), reason);
    if (!link || FollowLink(&dir, name, info, &shown, &stack, &links, reason) != 0) {
      error = errno;
      close(dir);
      errno = error;
      return -1;
    }
  }
}

int OpenPrivateFolder(const std::string &path, bool make, std::string *reason) {
  if (make && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return Fail(errno, path + ": " + std::strerror(errno), reason);
  }
  // O_NOFOLLOW with O_DIRECTORY refuses a link as not a directory.
  int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    return Fail(error, path + ": " + (error == ENOTDIR ? "not a directory" : std::strerror(error)),
                reason);
  }
  struct stat info {};
  const char *wrong = nullptr;
  if (fstat(fd, &info) != 0)
    wrong = std::strerror(errno);
  else if (info.st_uid != geteuid())
    wrong = "belongs to another user";
  else if ((info.st_mode & 077) != 0)
    wrong = "is open to other users";
  if (wrong) {
    close(fd);
    return Fail(EACCES, path + ": " + wrong, reason);
  }
  return fd;
}

int OpenUserRuntimeFolder(std::string *path, std::string *reason) {
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    // One that is not this user's own (another user's, after su) is passed by.
    int fd = OpenPrivateFolder(runtime, false, nullptr);
    if (fd >= 0) {
      *path = runtime;
      return fd;
    }
  }
  *path = "/tmp/runtime-" + std::to_string(geteuid());
  return OpenPrivateFolder(*path, true, reason);
}

}  // namespace platform
