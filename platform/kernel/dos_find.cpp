// The DOS directory search (find first, find next) over 8.3 names.
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dos_file_stats.h"
#include "platform/dos_names.h"
#include "platform/kernel.h"

namespace {

// DOS error codes returned by the search.
constexpr unsigned kFileNotFound = 2;
constexpr unsigned kPathNotFound = 3;
constexpr unsigned kNoMoreFiles = 18;

// A match: its entry in the listing, with its time and size.
struct Match {
  uint32_t entry;
  WORD time;
  WORD date;
  DWORD size;
};

// A search is a snapshot of its matches, kept until find next runs past the
// last one; the caller's find_t carries the search's number and position.
// The names stay in the listing the search was made from.
struct Search {
  std::shared_ptr<const platform::dos::Listing> listing;
  std::vector<Match> matches;
};

struct Searches {
  std::mutex mutex;
  std::map<uint32_t, Search> running;
  uint32_t lastId = 0;
};

Searches &TheSearches() {
  static Searches searches;
  return searches;
}

// Searches abandoned before their end are dropped, oldest first, past this.
constexpr size_t kRunningSearches = 64;

void DosTime(time_t when, WORD *time, WORD *date) {
  struct tm local {};
  localtime_r(&when, &local);
  int year = local.tm_year + 1900;
  if (year < 1980) {
    *time = 0;
    *date = (1 << 5) | 1;  // 1 January 1980
    return;
  }
  if (year > 2107) year = 2107;
  *time = static_cast<WORD>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  *date = static_cast<WORD>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

void Fill(find_t *found, const Search &search, uint32_t id, uint32_t position) {
  const Match &match = search.matches[position];
  const std::string &name = search.listing->entries[match.entry].shortName;
  std::memset(found, 0, sizeof *found);
  std::memcpy(found->reserved, &id, sizeof id);
  std::memcpy(found->reserved + sizeof id, &position, sizeof position);
  found->attrib = _A_NORMAL;
  found->wr_time = match.time;
  found->wr_date = match.date;
  found->size = match.size;
  std::memcpy(found->name, name.c_str(), std::min(name.size(), sizeof found->name - 1));
}

}  // namespace

unsigned _dos_findfirst(const char *pattern, unsigned, find_t *found) {
  if (!pattern || !found) return kFileNotFound;
  std::string directory;
  std::string filePattern;
  platform::dos::SplitPath(pattern, &directory, &filePattern);
  if (filePattern.empty()) filePattern = "*.*";
  auto listing = platform::dos::ListDirectory(directory);
  if (!listing) return kPathNotFound;

  std::vector<uint32_t> matching;
  for (uint32_t at = 0; at < listing->entries.size(); ++at) {
    if (platform::dos::MatchesPattern(filePattern, listing->entries[at])) matching.push_back(at);
  }
  // A match that has gone since the listing is not found.
  Search search{listing, {}};
  search.matches.reserve(matching.size());
  platform::dos::StatFiles(
      matching.size(),
      [&](size_t i) {
        return platform::dos::JoinPath(directory, listing->entries[matching[i]].realName);
      },
      [&](size_t i, const struct statx &info) {
        Match match{matching[i], 0, 0, 0};
        DosTime(info.stx_mtime.tv_sec, &match.time, &match.date);
        match.size = info.stx_size > UINT32_MAX ? UINT32_MAX : static_cast<DWORD>(info.stx_size);
        search.matches.push_back(match);
      });
  if (search.matches.empty()) return kFileNotFound;

  Searches &searches = TheSearches();
  std::lock_guard<std::mutex> lock(searches.mutex);
  if (searches.running.size() >= kRunningSearches) searches.running.erase(searches.running.begin());
  uint32_t id = ++searches.lastId;
  Fill(found, search, id, 0);
  searches.running[id] = std::move(search);
  return 0;
}

unsigned _dos_findnext(find_t *found) {
  if (!found) return kNoMoreFiles;
  uint32_t id = 0;
  uint32_t position = 0;
  std::memcpy(&id, found->reserved, sizeof id);
  std::memcpy(&position, found->reserved + sizeof id, sizeof position);
  Searches &searches = TheSearches();
  std::lock_guard<std::mutex> lock(searches.mutex);
  auto search = searches.running.find(id);
  if (search == searches.running.end()) return kNoMoreFiles;
  if (++position >= search->second.matches.size()) {
    searches.running.erase(search);
    return kNoMoreFiles;
  }
  Fill(found, search->second, id, position);
  return 0;
}
