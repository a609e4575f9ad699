// Directories by their real names: the current directory, and the search
// over a directory's entries that FindFirstFile starts.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel.h"

namespace {

// Takes a snapshot of a directory's matches and hands them out one by one. FindFirstFile reads and
// sorts the matching entries, returns the first and keeps the list under a new handle;
// FindNextFile steps through that list, so files added or removed meanwhile do not show. The table
// of searches is shared by the process under one mutex. A search stays in it until FindClose, even
// once its last match is returned.
struct Search {
  std::vector<WIN32_FIND_DATA> matches;
  size_t next = 0;
};

struct Searches {
  std::mutex mutex;
  std::map<HANDLE, Search> running;
  HANDLE lastId = 0;
};

Searches &TheSearches() {
  static Searches searches;
  return searches;
}

// '*' for any run of characters, '?' for any one; every other character
// stands for itself. A mismatch goes back to the last '*' only, so that a
// pattern of many stars takes time linear in the name for each of them.
bool Matches(const char *pattern, const char *name) {
  const char *star = nullptr, *resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star) {
      // Lets the last star take one more character and tries again: "*ab" on "aab" fails at the
      // second 'a', then matches from there.
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

}  // namespace

DWORD GetCurrentDirectory(DWORD size, LPSTR buffer) {
  std::vector<char> path(4096);
  while (getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) {
      SetLastError((DWORD)errno);
      return 0;
    }
    path.resize(path.size() * 2);
  }
  DWORD length = (DWORD)strlen(path.data());
  // A null or short buffer is left untouched and the size needed comes back, terminator included:
  // "/tmp" with size 4 gives 5, with size 5 it is copied and gives 4.
  if (!buffer || size <= length) return length + 1;
  memcpy(buffer, path.data(), length + 1);
  return length;
}

HANDLE FindFirstFile(LPCSTR pattern, WIN32_FIND_DATA *found) {
  if (!pattern || !found) {
    SetLastError(EINVAL);
    return INVALID_HANDLE_VALUE;
  }
  const char *slash = strrchr(pattern, '/');
  std::string directory = slash ? std::string(pattern, (size_t)(slash - pattern) + 1) : ".";
  const char *namePattern = slash ? slash + 1 : pattern;
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR *dir = fd < 0 ? nullptr : fdopendir(fd);
  if (!dir) {
    // Saved before close, which may change errno.
    SetLastError((DWORD)errno);
    if (fd >= 0) close(fd);
    return INVALID_HANDLE_VALUE;
  }
  Search search;
  while (struct dirent *entry = readdir(dir)) {
    const char *name = entry->d_name;
    // The strcpy below has no check of its own and relies on this length limit.
    if (!strcmp(name, ".") || !strcmp(name, "..") || strlen(name) >= MAX_PATH) continue;
    if (!Matches(namePattern, name)) continue;
    WIN32_FIND_DATA match{};
    struct stat st;
    // Links are followed, so a link to a directory counts as one; an entry that cannot be looked
    // at is still listed, without the attribute.
    if (fstatat(dirfd(dir), name, &st, 0) == 0 && S_ISDIR(st.st_mode))
      match.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    strcpy(match.cFileName, name);
    search.matches.push_back(match);
  }
  closedir(dir);
  if (search.matches.empty()) {
    SetLastError(ENOENT);
    return INVALID_HANDLE_VALUE;
  }
  std::sort(search.matches.begin(), search.matches.end(),
            [](const WIN32_FIND_DATA &a, const WIN32_FIND_DATA &b) {
              return strcmp(a.cFileName, b.cFileName) < 0;
            });
  *found = search.matches[0];
  search.next = 1;
  Searches &all = TheSearches();
  std::lock_guard<std::mutex> lock(all.mutex);
  // After a wrap, skips the two reserved values and handles still in use.
  do {
    all.lastId++;
  } while (all.lastId == 0 || all.lastId == INVALID_HANDLE_VALUE || all.running.count(all.lastId));
  all.running[all.lastId] = std::move(search);
  return all.lastId;
}

BOOL FindNextFile(HANDLE search, WIN32_FIND_DATA *found) {
  Searches &all = TheSearches();
  std::lock_guard<std::mutex> lock(all.mutex);
  auto it = all.running.find(search);
  if (it == all.running.end() || !found || it->second.next >= it->second.matches.size()) {
    SetLastError(ENOENT);
    return FALSE;
  }
  *found = it->second.matches[it->second.next++];
  return TRUE;
}

BOOL FindClose(HANDLE search) {
  Searches &all = TheSearches();
  std::lock_guard<std::mutex> lock(all.mutex);
  return all.running.erase(search) > 0;
}
