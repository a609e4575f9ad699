// 8.3 names and aliases of the files of a directory: given once for the
// life of each file, and the listing cached per directory while it stays
// unchanged.
#include "platform/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace platform::dos {
namespace {

char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

std::string UpperAscii(const std::string &text) {
  std::string upper = text;
  for (char &c : upper) c = UpperAscii(c);
  return upper;
}

// Characters a DOS name may hold besides letters and digits. Control
// characters, bytes above 0x7F, blanks and + , ; = [ ] and the wildcard and
// path characters are not among them.
bool IsShortNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  for (const char *p = "!#$%&'()-@^_`{}~"; *p; ++p) {
    if (c == *p) return true;
  }
  return false;
}

bool IsShortNamePart(const std::string &part, size_t maxLength) {
  if (part.empty() || part.size() > maxLength) return false;
  return std::all_of(part.begin(), part.end(), IsShortNameChar);
}

// A name that DOS could hold as it stands (letters of either case).
bool IsValidShortName(const std::string &name) {
  size_t dot = name.find('.');
  if (dot == std::string::npos) return IsShortNamePart(name, 8);
  return IsShortNamePart(name.substr(0, dot), 8) && IsShortNamePart(name.substr(dot + 1), 3);
}

// The characters of a name part as an alias may hold them: capitals, blanks
// and dots dropped, every other character DOS does not allow made '_'.
std::string AliasPart(const std::string &part, size_t maxLength) {
  std::string result;
  for (char c : part) {
    if (result.size() == maxLength) break;
    if (c == ' ' || c == '.') continue;
    result += IsShortNameChar(c) ? UpperAscii(c) : '_';
  }
  return result;
}

// The first alias "BASIS~N.EXT" not yet taken, the basis cut so that the
// name part keeps to eight characters. nextNumber remembers, for each basis
// and extension, the number to try first, so that a directory of many
// similar names is named in linear time.
std::string MakeAlias(const std::string &name, const std::unordered_set<std::string> &taken,
                      std::unordered_map<std::string, unsigned> *nextNumber) {
  size_t dot = name.rfind('.');
  bool hasExtension = dot != std::string::npos && dot > 0;
  std::string basis = AliasPart(hasExtension ? name.substr(0, dot) : name, 6);
  std::string extension = hasExtension ? AliasPart(name.substr(dot + 1), 3) : "";
  if (basis.empty()) basis = "_";
  unsigned &n = (*nextNumber)[basis + "." + extension];
  for (n = n ? n : 1;; ++n) {
    std::string suffix = "~" + std::to_string(n);
    size_t keep = suffix.size() < 8 ? 8 - suffix.size() : 1;
    std::string candidate = basis.substr(0, std::min(basis.size(), keep)) + suffix;
    if (!extension.empty()) candidate += "." + extension;
    if (!taken.count(candidate)) return candidate;
  }
}

struct ScannedEntry {
  std::string name;
  bool ordinary;
  ino_t inode;
};

// Whether the entry is an ordinary file, or a link to one; a link's inode
// becomes its target's. Only links and entries of unknown type are looked
// at: the type of the others comes with the directory's entries.
bool IsOrdinary(int directoryFd, const dirent *entry, ino_t *inode) {
  *inode = entry->d_ino;
  if (entry->d_type == DT_REG) return true;
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
  struct stat info {};
  if (fstatat(directoryFd, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) return false;
  *inode = info.st_ino;
  return true;
}

bool ScanDirectory(const std::string &directory, std::vector<ScannedEntry> *entries) {
  DIR *stream = opendir(directory.empty() ? "." : directory.c_str());
  if (!stream) return false;
  while (const dirent *entry = readdir(stream)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    ino_t inode = 0;
    bool ordinary = name[0] != '.' && IsOrdinary(dirfd(stream), entry, &inode);
    entries->push_back({name, ordinary, inode});
  }
  closedir(stream);
  std::sort(entries->begin(), entries->end(),
            [](const ScannedEntry &a, const ScannedEntry &b) { return a.name < b.name; });
  return true;
}

// The 8.3 names a directory has given: each file's by its real name, and
// every name ever given (those of files that have gone included), which no
// other file may take.
struct NameBook {
  std::unordered_map<std::string, std::string> byRealName;
  std::unordered_set<std::string> given;
};

// Gives each ordinary file its 8.3 name: the one the book holds for it;
// else, for a valid 8.3 name, its capitals, unless another file took them
// or another new entry has the same capitals (then only the one already
// written in capitals keeps them); else the first free alias, in the order
// of the sorted names. New names go into the book.
Listing AssignShortNames(const std::vector<ScannedEntry> &scanned, NameBook *book) {
  // Every table is reserved to the directory's size, so that none grows
  // entry by entry.
  std::unordered_map<std::string, int> capitals;
  capitals.reserve(scanned.size());
  std::unordered_set<std::string> taken;
  taken.reserve(book->given.size() + 2 * scanned.size());
  taken.insert(book->given.begin(), book->given.end());
  book->byRealName.reserve(book->byRealName.size() + scanned.size());
  book->given.reserve(book->given.size() + scanned.size());
  for (const ScannedEntry &entry : scanned) {
    std::string upper = UpperAscii(entry.name);
    if (!book->byRealName.count(entry.name)) ++capitals[upper];
    taken.insert(upper);
  }
  Listing listing;
  listing.entries.reserve(scanned.size());
  listing.byShortName.reserve(scanned.size());
  listing.byExactName.reserve(scanned.size());
  listing.byRealName.reserve(scanned.size());
  for (const ScannedEntry &entry : scanned) {
    if (!entry.ordinary) continue;
    auto booked = book->byRealName.find(entry.name);
    std::string shortName;
    if (booked != book->byRealName.end()) {
      shortName = booked->second;
    } else {
      std::string upper = UpperAscii(entry.name);
      bool keeps = IsValidShortName(entry.name) && !book->given.count(upper) &&
                   (capitals[upper] == 1 || upper == entry.name);
      if (keeps) shortName = upper;
    }
    listing.entries.push_back({entry.name, shortName, entry.inode});
  }
  std::unordered_map<std::string, unsigned> nextNumber;
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    Entry &entry = listing.entries[i];
    if (entry.shortName.empty()) {
      entry.shortName = MakeAlias(entry.realName, taken, &nextNumber);
      taken.insert(entry.shortName);
    }
    if (book->byRealName.emplace(entry.realName, entry.shortName).second) {
      book->given.insert(entry.shortName);
    }
    listing.byShortName.emplace(entry.shortName, i);
    listing.byExactName.emplace(entry.realName, i);
    listing.byRealName.emplace(UpperAscii(entry.realName), i);
  }
  for (const std::string &given : book->given) {
    if (!listing.byShortName.count(given)) listing.retired.insert(given);
  }
  return listing;
}

// A listing is reused while the directory's times stay the same. Times have
// a coarse grain, so a listing made within that grain of the directory's
// last change could miss a change in the same tick and is not reused.
// (Tests wait out this grain to see the reuse.)
constexpr long long kTimeGrainNs = 100'000'000;

struct CachedListing {
  timespec modified;
  timespec changed;
  std::shared_ptr<const Listing> listing;
};

// A directory is known by its device, inode and birth time, so that a new
// directory that reuses the inode of a removed one starts a book of its own.
struct DirectoryKey {
  dev_t device;
  ino_t inode;
  long long born;
  auto operator<=>(const DirectoryKey &) const = default;
};

struct ListingCache {
  std::mutex mutex;
  std::map<DirectoryKey, CachedListing> listings;
  std::map<DirectoryKey, NameBook> books;
  std::unordered_map<std::string, std::shared_ptr<const Listing>> last;  // by the caller's name
};

ListingCache &TheCache() {
  static ListingCache cache;
  return cache;
}

constexpr size_t kCachedDirectories = 16;
// Books of names kept: a book outlives the listings of its directory, so
// that the names handed out stay; past this many directories the books of
// all but the one listed go (a caller keeps the names of the directory it
// lists now, not of every one it ever listed).
constexpr size_t kKeptBooks = 64;

void RememberLast(ListingCache &cache, const std::string &directory,
                  const std::shared_ptr<const Listing> &listing) {
  if (cache.last.size() >= kCachedDirectories && !cache.last.count(directory)) cache.last.clear();
  cache.last[directory] = listing;
}

long long Nanoseconds(const timespec &time) {
  return static_cast<long long>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

bool SameTime(const timespec &a, const timespec &b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

void SplitPath(const std::string &path, std::string *directory, std::string *name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    directory->clear();
    *name = path;
    return;
  }
  *directory = slash == 0 ? "/" : path.substr(0, slash);
  *name = path.substr(slash + 1);
}

std::string JoinPath(const std::string &directory, const std::string &name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

const Entry *Listing::Find(const std::string &name) const {
  if (retired.count(name)) return nullptr;
  for (const auto *index : {&byShortName, &byExactName}) {
    auto found = index->find(name);
    if (found != index->end()) return &entries[found->second];
  }
  std::string upper = UpperAscii(name);
  for (const auto *index : {&byRealName, &byShortName}) {
    auto found = index->find(upper);
    if (found != index->end()) return &entries[found->second];
  }
  return nullptr;
}

std::shared_ptr<const Listing> ListDirectory(const std::string &directory) {
  const std::string where = directory.empty() ? "." : directory;
  struct statx before {};
  if (statx(AT_FDCWD, where.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &before) != 0 ||
      !S_ISDIR(before.stx_mode)) {
    return nullptr;
  }
  const DirectoryKey key{makedev(before.stx_dev_major, before.stx_dev_minor), before.stx_ino,
                         (before.stx_mask & STATX_BTIME)
                             ? before.stx_btime.tv_sec * 1'000'000'000LL + before.stx_btime.tv_nsec
                             : 0};
  const timespec modified{before.stx_mtime.tv_sec, before.stx_mtime.tv_nsec};
  const timespec changed{before.stx_ctime.tv_sec, before.stx_ctime.tv_nsec};
  ListingCache &cache = TheCache();
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto found = cache.listings.find(key);
    if (found != cache.listings.end() && SameTime(found->second.modified, modified) &&
        SameTime(found->second.changed, changed)) {
      RememberLast(cache, directory, found->second.listing);
      return found->second.listing;
    }
  }
  timespec scanStart{};
  clock_gettime(CLOCK_REALTIME, &scanStart);
  std::vector<ScannedEntry> scanned;
  if (!ScanDirectory(directory, &scanned)) return nullptr;
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (cache.books.size() >= kKeptBooks && !cache.books.count(key)) {
    std::erase_if(cache.books, [&](const auto &book) { return book.first != key; });
  }
  Listing made = AssignShortNames(scanned, &cache.books[key]);
  made.device = key.device;
  auto listing = std::make_shared<const Listing>(std::move(made));
  RememberLast(cache, directory, listing);

  // Every change of the directory, a change of its times included, sets its
  // status time to the present.
  if (Nanoseconds(scanStart) - Nanoseconds(changed) > kTimeGrainNs) {
    if (cache.listings.size() >= kCachedDirectories) cache.listings.clear();
    cache.listings[key] = CachedListing{modified, changed, listing};
  }
  return listing;
}

std::shared_ptr<const Listing> LastListing(const std::string &directory) {
  ListingCache &cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto found = cache.last.find(directory);
  return found == cache.last.end() ? nullptr : found->second;
}

bool ResolveName(const std::string &name, std::string *path) {
  std::string directory;
  std::string last;
  SplitPath(name, &directory, &last);
  if (last.empty() || last == "." || last == "..") return false;
  auto listing = ListDirectory(directory);
  if (!listing) return false;
  const Entry *entry = listing->Find(last);
  if (!entry && listing->retired.count(UpperAscii(last))) return false;
  *path = JoinPath(directory, entry ? entry->realName : last);
  return true;
}

namespace {

bool Glob(const char *pattern, const char *name) {
  for (; *pattern; ++pattern, ++name) {
    if (*pattern == '*') {
      while (pattern[1] == '*') ++pattern;
      for (const char *rest = name;; ++rest) {
        if (Glob(pattern + 1, rest)) return true;
        if (!*rest) return false;
      }
    }
    if (!*name || (*pattern != '?' && UpperAscii(*pattern) != UpperAscii(*name))) return false;
  }
  return !*name;
}

}  // namespace

bool MatchesPattern(const std::string &pattern, const Entry &entry) {
  const std::string &shortName = entry.shortName;
  bool anyExtension = pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0;
  bool matches = Glob(pattern.c_str(), shortName.c_str()) ||
                 (anyExtension && shortName.find('.') == std::string::npos &&
                  Glob(pattern.substr(0, pattern.size() - 2).c_str(), shortName.c_str()));
  size_t dot = pattern.rfind('.');
  if (!matches || dot == std::string::npos) return matches;
  size_t realDot = entry.realName.rfind('.');
  std::string realExtension =
      realDot == std::string::npos ? "" : entry.realName.substr(realDot + 1);
  return Glob(pattern.c_str() + dot + 1, realExtension.c_str());
}

}  // namespace platform::dos
