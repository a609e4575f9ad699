// DOS names over a Linux directory: the 8.3 name each ordinary file is known
// by, and the resolution of a DOS-style name back to the file. The file
// functions and the directory search share these, so that every name the
// search hands out opens the file it was found for.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::dos {

struct Entry {
  std::string realName;   // the name on disk, bytes unchanged
  std::string shortName;  // its 8.3 name in capitals, or its alias
};

// The ordinary files of a directory (links to ordinary files included; no
// hidden files), sorted by real name, with their 8.3 names. The names depend
// only on the directory's contents, so they stay the same for as long as the
// directory does not change.
struct Listing {
  std::vector<Entry> entries;
  // Positions in entries by real name in capitals (the first of names that
  // differ only in case) and by 8.3 name.
  std::unordered_map<std::string, size_t> byRealName;
  std::unordered_map<std::string, size_t> byShortName;
};

// Null when the directory cannot be read.
std::shared_ptr<const Listing> ListDirectory(const std::string &directory);

// Splits "dir/name" into its directory ("" for the current one) and name.
void SplitPath(const std::string &path, std::string *directory, std::string *name);
std::string JoinPath(const std::string &directory, const std::string &name);

// The path of the file a DOS-style name designates: its last component is
// taken as it stands when such an entry exists, else matched without regard
// to case against the real names, then against the 8.3 names. False when
// nothing matches.
bool ResolveName(const std::string &name, std::string *path);

// Whether an 8.3 name matches a pattern of '*' and '?', without regard to
// case; "X.*" also matches a name without an extension.
bool MatchesPattern(const std::string &pattern, const std::string &shortName);

}  // namespace platform::dos
