// The program's own file, for a program that starts copies of itself.
#include <limits.h>
#include <unistd.h>

#include <string>

#include "platform/kernel.h"
#include "platform/platform.h"

namespace {

std::string &NamedFile() {
  // Never deleted, so the string stays valid even while other static objects are destroyed at
  // exit.
  static auto *path = new std::string;
  return *path;
}

}  // namespace

namespace platform {

void SetModuleFileName(const std::string &path) {
  NamedFile() = path;
}

}  // namespace platform

int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size) {
  (void)instance;
  if (!buffer || size <= 0) return 0;
  std::string path = NamedFile();
  if (path.empty()) {
    char own[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", own, sizeof own - 1);
    if (length <= 0) return buffer[0] = '\0', 0;
    // readlink adds no NUL, so the length it returned marks the end.
    path.assign(own, (size_t)length);
  }
  // Leaves room for the NUL: with size 8, a 12-character path is cut to 7 and 7 is returned.
  if ((int)path.size() >= size) path.resize((size_t)size - 1);
  path.copy(buffer, path.size());
  buffer[path.size()] = '\0';
  return (int)path.size();
}
