// Directory lists: DlgDirList fills a list box with the drives and
// subdirectories of a directory or with the files matching a pattern, and
// DlgDirSelect hands back the chosen entry as a path prefix.
//
// Drives are the roots a Linux user starts from: "[-/-]" the file system
// root and "[-~-]" the home directory. Subdirectories appear under their
// real names ("[fonts]", "[.fonts]"), the parent as "[..]". Each entry's item data
// tells its kind, so that a directory whose name looks like a drive is
// still a directory. A selection is short enough for a caller's buffer:
// a directory name longer than kLongestName is handed out under an alias
// (its first bytes, '~' and a number, unique in that directory) that
// DlgDirList resolves back to it.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_names.h"
#include "platform/kernel.h"
#include "wm.h"

namespace {

enum EntryKind : LPARAM { kFile = 0, kSubdirectory, kParent, kRootDrive, kHomeDrive };

// Longest directory name a selection carries literally, and how much of a
// longer name its alias keeps.
const size_t kLongestName = 48;
const size_t kAliasBase = 40;
// Dialog units per character cell across.
const int kUnitsPerCell = 4;
const char kEllipsis[] = "...";

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

std::string HomeDirectory() {
  const char *home = getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  struct passwd entry;
  struct passwd *found = nullptr;
  std::vector<char> buffer(4096);
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return "/";
}

bool HasWildcard(const std::string &text) {
  return text.find_first_of("*?") != std::string::npos;
}

// The names of the subdirectories of the directory open on dirFd (links to
// directories included), and, when wanted, every name in it. Hidden ones
// are listed too: fonts often live in ~/.fonts or ~/.local/share/fonts.
std::vector<std::string> Subdirectories(int dirFd, std::set<std::string> *allNames) {
  std::vector<std::string> names;
  int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return names;
  DIR *dir = fdopendir(listFd);
  if (dir == nullptr) {
    close(listFd);
    return names;
  }
  while (struct dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (allNames != nullptr) allNames->insert(name);
    if (name == "." || name == "..") continue;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) {
      names.push_back(name);
    }
  }
  closedir(dir);
  return names;
}

// The alias of every subdirectory whose name is too long to hand out, in
// name order, each unique among the directory's names and the other
// aliases. The pairs are (alias, name).
std::vector<std::pair<std::string, std::string>> Aliases(int dirFd) {
  std::set<std::string> taken;
  std::vector<std::string> names = Subdirectories(dirFd, &taken);
  std::sort(names.begin(), names.end());
  std::vector<std::pair<std::string, std::string>> aliases;
  for (const std::string &name : names) {
    if (name.size() <= kLongestName) continue;
    std::string base = name.substr(0, kAliasBase) + "~";
    for (unsigned n = 1;; n++) {
      std::string alias = base + std::to_string(n);
      if (taken.insert(alias).second) {
        aliases.emplace_back(alias, name);
        break;
      }
    }
  }
  return aliases;
}

std::string AliasOf(const std::string &name) {
  for (const auto &[alias, real] : Aliases(AT_FDCWD)) {
    if (real == name) return alias;
  }
  return name;
}

// Opens one step of a path below dirFd: the name itself, else the long
// name it is the alias of.
int OpenStep(int dirFd, const std::string &name) {
  int fd = openat(dirFd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) return fd;
  for (const auto &[alias, real] : Aliases(dirFd)) {
    if (alias == name) return openat(dirFd, real.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  return -1;
}

// Makes the directory that prefix names current: absolute, from the home
// directory ("~" or "~/..."), or relative, step by step, so that aliases
// resolve in the directory they were made for.
bool ChangeDirectoryTo(const std::string &prefix) {
  std::string rest = prefix;
  std::string start = ".";
  if (!rest.empty() && rest[0] == '/') {
    start = "/";
  } else if (rest == "~" || rest.rfind("~/", 0) == 0) {
    start = HomeDirectory();
    rest.erase(0, 1);
  }
  Fd dir(open(start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) {
    SetLastError((DWORD)errno);
    return false;
  }
  size_t at = 0;
  while (at <= rest.size()) {
    size_t end = rest.find('/', at);
    if (end == std::string::npos) end = rest.size();
    std::string step = rest.substr(at, end - at);
    at = end + 1;
    if (step.empty() || step == ".") continue;
    Fd next(OpenStep(dir.fd, step));
    if (next.fd < 0) {
      SetLastError((DWORD)(errno != 0 ? errno : ENOENT));
      return false;
    }
    std::swap(dir.fd, next.fd);
  }
  // A directory is entered only when it can be listed too.
  Fd listable(openat(dir.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listable.fd < 0 || fchdir(dir.fd) != 0) {
    SetLastError((DWORD)errno);
    return false;
  }
  platform::dos::ForgetRelativeListings();
  return true;
}

// Splits spec into the directory to make current and the file pattern. A
// spec without a pattern (a directory alone, ".." or "~") lists "*.*".
void SplitSpec(const std::string &spec, std::string *prefix, std::string *pattern) {
  size_t slash = spec.rfind('/');
  if (slash != std::string::npos) {
    *prefix = spec.substr(0, slash + 1);
    *pattern = spec.substr(slash + 1);
  } else {
    prefix->clear();
    *pattern = spec;
  }
  struct stat st;
  if (!pattern->empty() && !HasWildcard(*pattern)) {
    std::string whole = *prefix + *pattern;
    bool home = whole == "~" && prefix->empty();
    if (home || (stat(whole.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
      *prefix = whole + "/";
      pattern->clear();
    }
  }
  if (pattern->empty()) *pattern = "*.*";
}

bool AtFileSystemRoot() {
  struct stat here, parent;
  if (stat(".", &here) != 0 || stat("..", &parent) != 0) return false;
  return here.st_dev == parent.st_dev && here.st_ino == parent.st_ino;
}

void AddEntry(HWND dialog, int listId, const std::string &text, EntryKind kind) {
  LRESULT index = SendDlgItemMessage(dialog, listId, LB_ADDSTRING, 0, (LPARAM)text.c_str());
  if (index >= 0) SendDlgItemMessage(dialog, listId, LB_SETITEMDATA, (WPARAM)index, kind);
}

// The ordinary files matching the pattern, each by its real name, so that
// names differing only in case keep their own entries; a name too long to
// hand out, or holding a character a name cannot carry, is shown by the
// 8.3 name the file functions also open it by.
void AddFiles(HWND dialog, int listId, const std::string &pattern) {
  auto listing = platform::dos::ListDirectory("");
  if (!listing) return;
  for (const platform::dos::Entry &entry : listing->entries) {
    if (!platform::dos::MatchesPattern(pattern, entry)) continue;
    bool plain = entry.realName.size() <= kLongestName &&
                 std::none_of(entry.realName.begin(), entry.realName.end(),
                              [](char c) { return (unsigned char)c < 0x20 || c == 0x7F; });
    AddEntry(dialog, listId, plain ? entry.realName : entry.shortName, kFile);
  }
}

void AddDirectories(HWND dialog, int listId) {
  if (!AtFileSystemRoot()) AddEntry(dialog, listId, "[..]", kParent);
  for (const std::string &name : Subdirectories(AT_FDCWD, nullptr)) {
    AddEntry(dialog, listId, "[" + name + "]", kSubdirectory);
  }
}

void AddDrives(HWND dialog, int listId) {
  AddEntry(dialog, listId, "[-/-]", kRootDrive);
  AddEntry(dialog, listId, "[-~-]", kHomeDrive);
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "?";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// The current directory as a user reads it (the home directory as "~"),
// cut from the left to the width of the control, starting at a '/' where
// that still leaves the last name whole.
std::string PathText(int cells) {
  std::string path = CurrentDirectory();
  std::string home = HomeDirectory();
  if (home != "/" && path.rfind(home, 0) == 0 &&
      (path.size() == home.size() || path[home.size()] == '/')) {
    std::string shortened = "~";
    shortened.append(path, home.size(), std::string::npos);
    path = shortened;
  }
  if ((int)path.size() <= cells) return path;
  int keep = std::max(1, cells - (int)strlen(kEllipsis));
  std::string tail = path.substr(path.size() - keep);
  size_t slash = tail.find('/');
  if (tail[0] != '/' && slash != std::string::npos && slash + 1 < tail.size()) {
    tail.erase(0, slash);
  }
  std::string text = kEllipsis;
  return text.append(tail);
}

void ShowPath(HWND dialog, int pathTextId) {
  platform::wm::Window *control = platform::wm::Find(GetDlgItem(dialog, pathTextId));
  if (control == nullptr) return;
  int cells = std::max(4, control->cx / kUnitsPerCell);
  SetDlgItemText(dialog, pathTextId, PathText(cells).c_str());
}

}  // namespace

// Lists the directory or the files that spec names; FALSE, with the list
// left as it was and the reason for GetLastError, when its directory cannot
// be made current and listed. The pattern alone is written back into spec.
int DlgDirList(HWND dialog, LPSTR spec, int listId, int pathTextId, UINT attributes) {
  std::string prefix, pattern;
  SplitSpec(spec, &prefix, &pattern);
  if (!prefix.empty() && !ChangeDirectoryTo(prefix)) return FALSE;
  size_t specLength = strlen(spec);
  size_t slash = std::string(spec).rfind('/');
  if (slash != std::string::npos && pattern == spec + slash + 1) {
    memmove(spec, spec + slash + 1, specLength - slash);
  }

  if (listId != 0) {
    SendDlgItemMessage(dialog, listId, LB_RESETCONTENT, 0, 0);
    if (!(attributes & DDL_EXCLUSIVE)) AddFiles(dialog, listId, pattern);
    if (attributes & DDL_DIRECTORY) AddDirectories(dialog, listId);
    if (attributes & DDL_DRIVES) AddDrives(dialog, listId);
  }
  if (pathTextId != 0) ShowPath(dialog, pathTextId);
  return TRUE;
}

// Writes the selected entry into out: a directory or drive as a prefix
// ending in '/' (TRUE), a file as its name (FALSE). At most 52 bytes with
// the NUL; with nothing selected out is empty.
BOOL DlgDirSelect(HWND dialog, LPSTR out, int listId) {
  out[0] = '\0';
  LRESULT index = SendDlgItemMessage(dialog, listId, LB_GETCURSEL, 0, 0);
  if (index < 0) return FALSE;
  LRESULT length = SendDlgItemMessage(dialog, listId, LB_GETTEXTLEN, (WPARAM)index, 0);
  if (length < 0) return FALSE;
  std::string text(length + 1, '\0');
  SendDlgItemMessage(dialog, listId, LB_GETTEXT, (WPARAM)index, (LPARAM)text.data());
  text.resize(strlen(text.c_str()));
  LRESULT kind = SendDlgItemMessage(dialog, listId, LB_GETITEMDATA, (WPARAM)index, 0);

  std::string selection;
  switch (kind) {
    case kParent:
      selection = "../";
      break;
    case kRootDrive:
      selection = "/";
      break;
    case kHomeDrive:
      selection = "~/";
      break;
    case kSubdirectory: {
      std::string name = text.size() >= 2 ? text.substr(1, text.size() - 2) : text;
      if (name.size() > kLongestName) name = AliasOf(name);
      // A directory named "~..." is not the home directory.
      selection = (name[0] == '~' ? "./" : "") + name + "/";
      break;
    }
    default:
      if (text.size() > kLongestName) return FALSE;
      lstrcpy(out, text.c_str());
      return FALSE;
  }
  lstrcpy(out, selection.c_str());
  return TRUE;
}
