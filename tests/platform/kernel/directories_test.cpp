// The directories by their real names: the current one, and FindFirstFile's
// search with its patterns, kinds, order and failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel.h"
#include "support/temp_dir.h"

using namespace pagelark::test;

namespace {

// Every match of a search: its name, and whether it is a directory.
std::vector<std::pair<std::string, bool>> FindAll(const std::string &pattern) {
  // Collects matches in the order the search gives them. A search that cannot start returns an
  // empty list, so callers of this helper cannot tell a failure from no match.
  std::vector<std::pair<std::string, bool>> out;
  WIN32_FIND_DATA found;
  HANDLE search = FindFirstFile(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return out;
  // Opening the search already fills in the first match, so it is recorded before the next one is
  // asked for.
  do {
    out.emplace_back(found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFile(search, &found));
  EXPECT_TRUE(FindClose(search));
  return out;
}

TEST(DirectoriesTest, TheCurrentDirectoryIsAbsoluteOrSaysTheSizeItNeeds) {
  TempDir dir;
  CurrentDir here(dir.Path());
  char buffer[4096];
  DWORD length = GetCurrentDirectory(sizeof buffer, buffer);
  // The expected path is made canonical because the temporary directory may be reached through a
  // link.
  EXPECT_EQ(std::string(buffer, length), std::filesystem::canonical(dir.Path()).string());
  char small[4];
  // The two results count differently: success leaves out the NUL, while a buffer that is too
  // small gets the size including it. A path of 20 characters gives 20, then 21.
  EXPECT_EQ(GetCurrentDirectory(sizeof small, small), length + 1);
  EXPECT_EQ(GetCurrentDirectory((DWORD)length, buffer), length + 1) << "no room for the NUL";
}

TEST(DirectoriesTest, SearchesMatchRealNamesAndTellDirectories) {
  TempDir dir;
  for (const char *name : {"fonts", "Fonts2", ".fonts", "fonts.d", "a[b]"})
    std::filesystem::create_directory(dir.Join(name));
  dir.Write("fonts.txt", "");
  // A link to a directory must be reported as a directory too.
  std::filesystem::create_directory_symlink(dir.Join("fonts"), dir.Join("linked"));
  const std::string d = dir.Path() + "/";
  using Found = std::vector<std::pair<std::string, bool>>;
  // Lists are compared in order, which is by byte value: '.' comes before 'F', and 'F' before 'a'.
  // A star also matches a leading dot, yet "." and ".." are not listed. Brackets stand for
  // themselves, and case counts, so "FONTS" finds nothing.
  const struct {
    const char *pattern;
    Found found;
  } cases[] = {
      {"fonts*", {{"fonts", true}, {"fonts.d", true}, {"fonts.txt", false}}},
      {"*",
       {{".fonts", true},
        {"Fonts2", true},
        {"a[b]", true},
        {"fonts", true},
        {"fonts.d", true},
        {"fonts.txt", false},
        {"linked", true}}},
      {"?onts*", {{"Fonts2", true}, {"fonts", true}, {"fonts.d", true}, {"fonts.txt", false}}},
      {"a[b]", {{"a[b]", true}}},
      {"*.*t", {{"fonts.txt", false}}},
      {"FONTS", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(FindAll(d + c.pattern), c.found);
  }
  // Without a directory the search is of the current one.
  CurrentDir here(dir.Path());
  EXPECT_EQ(FindAll("fonts.*"), (Found{{"fonts.d", true}, {"fonts.txt", false}}));
}

TEST(DirectoriesTest, NoMatchOrNoDirectoryFailsWithTheReason) {
  TempDir dir;
  WIN32_FIND_DATA found;
  EXPECT_EQ(FindFirstFile((dir.Path() + "/none*").c_str(), &found), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ENOENT);
  EXPECT_EQ(FindFirstFile((dir.Path() + "/gone/*").c_str(), &found), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ENOENT);
  dir.Write("file", "");
  // An ordinary file used as a directory gives a different reason from a missing one.
  EXPECT_EQ(FindFirstFile((dir.Path() + "/file/*").c_str(), &found), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ENOTDIR);
  EXPECT_FALSE(FindNextFile(INVALID_HANDLE_VALUE, &found));
  EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

// Each star goes back only to itself: a pattern of many stars that cannot
// match a long name ends at once.
TEST(DirectoriesTest, ManyStarsStillEndQuickly) {
  TempDir dir;
  std::string name(200, 'a');
  std::filesystem::create_directory(dir.Join(name));
  std::string pattern = dir.Path() + "/";
  for (int i = 0; i < 30; ++i) pattern += "a*";
  // The name has no 'b', so the match must fail, and trying every way to share 200 letters among
  // 30 stars would practically never finish.
  EXPECT_EQ(FindAll(pattern + "b").size(), 0u);
  // The 30 literal letters use 30 of the 200, and the stars take up the other 170.
  EXPECT_EQ(FindAll(pattern).size(), 1u);
}

}  // namespace
