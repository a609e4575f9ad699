// DOS names over a Linux directory: the 8.3 name each ordinary file is known
// by, and the resolution of a DOS-style name back to the file. The file
// functions and the directory search share these, so that every name the
// search hands out opens the file it was found for.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::dos {

struct Entry {
  std::string realName;   // the name on disk, bytes unchanged
  std::string shortName;  // its 8.3 name in capitals, or its alias
  ino_t inode;            // the file's (a link's: its target's) inode
  bool link;              // a link to an ordinary file, not the file itself
};

// The ordinary files of a directory (links to ordinary files included; no
// hidden files), sorted by real name, with their 8.3 names. A file keeps
// the 8.3 name it was first given for as long as it exists, whatever the
// directory gains or loses, and a name once given never passes to another
// file, so that a name handed out opens the file it was found for or none.
struct Listing {
  std::vector<Entry> entries;  // sorted by real name, byte by byte
  dev_t device = 0;
  // Positions in entries, sorted by 8.3 name and by real name in capitals
  // (names that differ only in case in the order of entries): sorted
  // positions rather than hash tables, so that a directory of 100,000 files
  // costs a few bytes a file beyond its names.
  std::vector<uint32_t> byShortName;
  std::vector<uint32_t> byRealName;
  // 8.3 names given to files that have gone, sorted: they designate
  // nothing, not even a file that now has such a name as its real name.
  std::vector<std::string> retired;
  // The entry a DOS-style name designates, tried in this order: an 8.3
  // name as the search hands it out, a real name as it stands, a real name
  // and then an 8.3 name without regard to case. Null when none matches.
  const Entry *Find(const std::string &name) const;
};

// Null when the directory cannot be read.
std::shared_ptr<const Listing> ListDirectory(const std::string &directory);
// The listing last made of directory (as the caller named it), without
// looking at the directory again; null when there is none. Names are
// opened from it with no look at the directory, so whoever changes the
// current directory forgets the listings of relative directories.
std::shared_ptr<const Listing> LastListing(const std::string &directory);
void ForgetRelativeListings();

// Splits "dir/name" into its directory ("" for the current one) and name.
void SplitPath(const std::string &path, std::string *directory, std::string *name);
std::string JoinPath(const std::string &directory, const std::string &name);

// The path of the file a DOS-style name designates in the directory's
// present listing (Listing::Find); a name that no entry matches is taken as
// it stands (a hidden file). False when the name cannot designate a file
// or its directory cannot be read.
bool ResolveName(const std::string &name, std::string *path);

// Whether a file matches a pattern of '*' and '?', without regard to case:
// its 8.3 name matches ("X.*" also matching a name without an extension),
// and, where the pattern names an extension, so does the real name's own
// extension, so that "*.PFB" does not take "x.pfbak" by its alias X~1.PFB.
bool MatchesPattern(const std::string &pattern, const Entry &entry);

}  // namespace platform::dos
