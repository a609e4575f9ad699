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
#include <unordered_set>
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

// Compares two names as their capitals.
int CompareCapitals(const std::string &a, const std::string &b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(UpperAscii(a[i]));
    unsigned char y = static_cast<unsigned char>(UpperAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The range of positions in index whose names (key(position)) compare
// equal to name under compare, which returns <0, 0 or >0.
template <typename Key, typename Compare>
std::pair<std::vector<uint32_t>::const_iterator, std::vector<uint32_t>::const_iterator> EqualRange(
    const std::vector<uint32_t> &index, const std::string &name, Key key, Compare compare) {
  struct Less {
    Key key;
    Compare compare;
    bool operator()(uint32_t at, const std::string &n) const { return compare(key(at), n) < 0; }
    bool operator()(const std::string &n, uint32_t at) const { return compare(n, key(at)) < 0; }
  };
  return std::equal_range(index.begin(), index.end(), name, Less{key, compare});
}

int CompareBytes(const std::string &a, const std::string &b) {
  return a.compare(b);
}

// The positions 0 .. count - 1 sorted (stably) by less.
template <typename Less>
std::vector<uint32_t> SortedPositions(size_t count, Less less) {
  std::vector<uint32_t> positions(count);
  for (size_t i = 0; i < count; ++i) positions[i] = static_cast<uint32_t>(i);
  std::stable_sort(positions.begin(), positions.end(), less);
  return positions;
}

// The first alias "BASIS~N.EXT" that taken(alias) refuses not, the basis
// cut so that the name part keeps to eight characters. nextNumber
// remembers, for each basis and extension, the number to try first, so
// that a directory of many similar names is named in linear time.
template <typename Taken>
std::string MakeAlias(const std::string &name, Taken taken,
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
    if (!taken(candidate)) return candidate;
  }
}

struct ScannedEntry {
  std::string name;
  bool ordinary;
  ino_t inode;
  bool link;
};

// Whether the entry is an ordinary file, or a link to one; a link's inode
// becomes its target's. Only links and entries of unknown type are looked
// at: the type of the others comes with the directory's entries.
bool IsOrdinary(int directoryFd, const dirent *entry, ino_t *inode, bool *link) {
  *inode = entry->d_ino;
  *link = false;
  if (entry->d_type == DT_REG) return true;
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
  struct stat info {};
  bool unknown = entry->d_type == DT_UNKNOWN;
  if (unknown && fstatat(directoryFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  *link = !unknown || S_ISLNK(info.st_mode);
  if (*link && fstatat(directoryFd, entry->d_name, &info, 0) != 0) return false;
  if (!S_ISREG(info.st_mode)) return false;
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
    bool link = false;
    bool ordinary = name[0] != '.' && IsOrdinary(dirfd(stream), entry, &inode, &link);
    entries->push_back({name, ordinary, inode, link});
  }
  closedir(stream);
  std::sort(entries->begin(), entries->end(),
            [](const ScannedEntry &a, const ScannedEntry &b) { return a.name < b.name; });
  return true;
}

// The 8.3 names a directory has given, those of files that have gone
// included: none of them may pass to another file. Sorted vectors rather
// than hash tables keep it to a few bytes a name beyond the names.
struct NameBook {
  std::vector<std::pair<std::string, std::string>> names;  // real name, 8.3 name; by real name
  std::vector<uint32_t> byShortName;                       // positions in names, by 8.3 name
};

// The 8.3 name the book holds for a real name, or null.
const std::string *BookedName(const NameBook &book, const std::string &realName) {
  auto found = std::lower_bound(book.names.begin(), book.names.end(), realName,
                                [](const std::pair<std::string, std::string> &a,
                                   const std::string &n) { return a.first < n; });
  return found != book.names.end() && found->first == realName ? &found->second : nullptr;
}

bool IsGiven(const NameBook &book, const std::string &shortName) {
  auto range = EqualRange(
      book.byShortName, shortName,
      [&](uint32_t at) -> const std::string & { return book.names[at].second; }, CompareBytes);
  return range.first != range.second;
}

// Adds the names the listing gives that the book does not hold yet (at
// the positions fresh, in the order of the real names).
void AddToBook(NameBook *book, const Listing &listing, const std::vector<uint32_t> &fresh) {
  if (fresh.empty()) return;
  size_t held = book->names.size();
  book->names.reserve(held + fresh.size());
  for (uint32_t at : fresh) {
    book->names.emplace_back(listing.entries[at].realName, listing.entries[at].shortName);
  }
  std::inplace_merge(book->names.begin(), book->names.begin() + static_cast<long>(held),
                     book->names.end(),
                     [](const auto &x, const auto &y) { return x.first < y.first; });
  book->byShortName = SortedPositions(book->names.size(), [&](uint32_t x, uint32_t y) {
    return book->names[x].second < book->names[y].second;
  });
}

// Gives each ordinary file its 8.3 name: the one the book holds for it;
// else, for a valid 8.3 name, its capitals, unless another file took them
// or another new entry has the same capitals (then only the one already
// written in capitals keeps them); else the first free alias, in the order
// of the sorted names. New names go into the book.
// The scanned entries go once the names are given, before the book and the
// indexes grow.
Listing AssignShortNames(std::vector<ScannedEntry> scanned, NameBook *book) {
  // Every scanned name, by its capitals: those an alias may not take, and
  // the new names a valid 8.3 name shares its capitals with.
  std::vector<uint32_t> byCapitals = SortedPositions(scanned.size(), [&](uint32_t a, uint32_t b) {
    return CompareCapitals(scanned[a].name, scanned[b].name) < 0;
  });
  auto scannedName = [&](uint32_t at) -> const std::string & { return scanned[at].name; };
  std::vector<const std::string *> booked(scanned.size());
  for (size_t i = 0; i < scanned.size(); ++i) booked[i] = BookedName(*book, scanned[i].name);

  Listing listing;
  listing.entries.reserve(static_cast<size_t>(std::count_if(
      scanned.begin(), scanned.end(), [](const ScannedEntry &e) { return e.ordinary; })));
  std::vector<uint32_t> fresh;  // the entries the book does not hold
  for (size_t i = 0; i < scanned.size(); ++i) {
    const ScannedEntry &entry = scanned[i];
    if (!entry.ordinary) continue;
    std::string shortName;
    if (!booked[i]) fresh.push_back(static_cast<uint32_t>(listing.entries.size()));
    if (booked[i]) {
      shortName = *booked[i];
    } else if (IsValidShortName(entry.name)) {
      std::string upper = UpperAscii(entry.name);
      auto same = EqualRange(byCapitals, upper, scannedName, CompareCapitals);
      long newOnes =
          std::count_if(same.first, same.second, [&](uint32_t at) { return !booked[at]; });
      if (!IsGiven(*book, upper) && (newOnes == 1 || upper == entry.name)) shortName = upper;
    }
    listing.entries.push_back({entry.name, shortName, entry.inode, entry.link});
  }

  std::unordered_set<std::string> aliases;  // given in this listing
  auto taken = [&](const std::string &alias) {
    auto same = EqualRange(byCapitals, alias, scannedName, CompareCapitals);
    return same.first != same.second || IsGiven(*book, alias) || aliases.count(alias) > 0;
  };
  std::unordered_map<std::string, unsigned> nextNumber;
  for (uint32_t at : fresh) {
    Entry &entry = listing.entries[at];
    if (entry.shortName.empty()) {
      entry.shortName = MakeAlias(entry.realName, taken, &nextNumber);
      aliases.insert(entry.shortName);
    }
  }
  std::vector<ScannedEntry>().swap(scanned);
  std::vector<uint32_t>().swap(byCapitals);
  std::vector<const std::string *>().swap(booked);
  std::unordered_set<std::string>().swap(aliases);
  AddToBook(book, listing, fresh);

  const std::vector<Entry> &entries = listing.entries;
  listing.byShortName = SortedPositions(entries.size(), [&](uint32_t a, uint32_t b) {
    return entries[a].shortName < entries[b].shortName;
  });
  listing.byRealName = SortedPositions(entries.size(), [&](uint32_t a, uint32_t b) {
    return CompareCapitals(entries[a].realName, entries[b].realName) < 0;
  });
  auto shortOf = [&](uint32_t at) -> const std::string & { return entries[at].shortName; };
  for (const auto &[realName, shortName] : book->names) {
    auto same = EqualRange(listing.byShortName, shortName, shortOf, CompareBytes);
    if (same.first == same.second) listing.retired.push_back(shortName);
  }
  std::sort(listing.retired.begin(), listing.retired.end());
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
  if (std::binary_search(retired.begin(), retired.end(), name)) return nullptr;
  auto shortOf = [&](uint32_t at) -> const std::string & { return entries[at].shortName; };
  auto realOf = [&](uint32_t at) -> const std::string & { return entries[at].realName; };
  auto first = [&](auto range) {
    return range.first != range.second ? &entries[*range.first] : nullptr;
  };
  if (const Entry *found = first(EqualRange(byShortName, name, shortOf, CompareBytes)))
    return found;
  auto exact =
      std::lower_bound(entries.begin(), entries.end(), name,
                       [](const Entry &e, const std::string &n) { return e.realName < n; });
  if (exact != entries.end() && exact->realName == name) return &*exact;
  if (const Entry *found = first(EqualRange(byRealName, name, realOf, CompareCapitals)))
    return found;
  return first(EqualRange(byShortName, UpperAscii(name), shortOf, CompareBytes));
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
  Listing made = AssignShortNames(std::move(scanned), &cache.books[key]);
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

void ForgetRelativeListings() {
  ListingCache &cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  std::erase_if(cache.last,
                [](const auto &last) { return last.first.empty() || last.first[0] != '/'; });
}

bool ResolveName(const std::string &name, std::string *path) {
  std::string directory;
  std::string last;
  SplitPath(name, &directory, &last);
  if (last.empty() || last == "." || last == "..") return false;
  auto listing = ListDirectory(directory);
  if (!listing) return false;
  const Entry *entry = listing->Find(last);
  if (!entry &&
      std::binary_search(listing->retired.begin(), listing->retired.end(), UpperAscii(last)))
    return false;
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
