/*
 * Checks how files are opened, positioned, read and closed through the kernel's file calls,
 * against real files in a temporary directory. Each test starts from the shared DOS fixture plus
 * one file of known digits, and makes that directory current so that bare names resolve there. The
 * tests cover which names and kinds of entry open, which styles are refused, and where seeks land.
 * The last one changes the directory between a search and an open, to show that the open goes by
 * what is there now.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/kernel.h"
#include "support/kernel/dos_fixture.h"

using namespace pagelark::test;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDosFixture(dir_);
    // Each byte is the digit of its own offset, so whatever is read also tells the position it
    // came from. The mixed case matches neither an all-capital nor an all-small spelling.
    dir_.Write("Data.BIN", "0123456789");
  }
  TempDir dir_;
};

TEST_F(FilesTest, NamesOpenWithoutRegardToCase) {
  CurrentDir here(dir_.Path());
  // Case is varied only in the last part of the path. The "../" row climbs out of the directory
  // and comes back in by its real name.
  struct Case {
    std::string name;
    bool opens;
  } cases[] = {
      {"Data.BIN", true},
      {"DATA.BIN", true},
      {"data.bin", true},
      {dir_.Path() + "/DATA.bin", true},
      {"../" + std::filesystem::path(dir_.Path()).filename().string() + "/data.bin", true},
      {"DATA.BI", false},
      {"missing/data.bin", false},
      {"", false},
  };
  for (const Case &c : cases) {
    OFSTRUCT info{};
    HFILE file = OpenFile(c.name.c_str(), &info, OF_READ);
    EXPECT_EQ(file != HFILE_ERROR, c.opens) << c.name;
    if (file == HFILE_ERROR) {
      EXPECT_EQ(info.nErrCode, 2) << c.name;
      continue;
    }
    // The path reported carries the file's real spelling, whichever spelling opened it.
    EXPECT_EQ(std::string(info.szPathName), dir_.Join("Data.BIN"));
    char buffer[4] = {};
    EXPECT_EQ(_lread(file, buffer, 3), 3u);
    EXPECT_STREQ(buffer, "012");
    EXPECT_EQ(_lclose(file), 0);
  }
}

TEST_F(FilesTest, OnlyOrdinaryFilesOpen) {
  CurrentDir here(dir_.Path());
  for (const char *name : kOddEntries) {
    if (std::string(name) == ".hidden.pfb") continue;  // hidden, but an ordinary file
    OFSTRUCT info{};
    EXPECT_EQ(OpenFile(name, &info, OF_READ), HFILE_ERROR) << name;
    EXPECT_EQ(_lopen(name, READ), HFILE_ERROR) << name;
    // The capital spelling has to be looked up without regard to case, and that route must refuse
    // the entry as well.
    std::string upper = name;
    for (char &c : upper) c = static_cast<char>(std::toupper(c));
    EXPECT_EQ(_lopen(upper.c_str(), READ), HFILE_ERROR) << upper;
  }
  EXPECT_NE(_lopen("link.pfb", READ), HFILE_ERROR) << "a link to an ordinary file opens";
}

TEST_F(FilesTest, FilesOpenForReadingOnly) {
  CurrentDir here(dir_.Path());
  for (UINT style : {0x0001u, 0x0002u, 0x1000u}) {
    OFSTRUCT info{};
    EXPECT_EQ(OpenFile("data.bin", &info, style), HFILE_ERROR) << style;
    EXPECT_EQ(_lopen("data.bin", static_cast<int>(style)), HFILE_ERROR) << style;
  }
  OFSTRUCT info{};
  EXPECT_NE(OpenFile("data.bin", &info, OF_EXIST), HFILE_ERROR);
  EXPECT_NE(OpenFile("data.bin", &info, OF_READ | 0x0020), HFILE_ERROR) << "sharing modes pass";
}

TEST_F(FilesTest, SeeksFromEachOriginAndReadsWhatIsThere) {
  CurrentDir here(dir_.Path());
  HFILE file = _lopen("DATA.BIN", READ);
  ASSERT_NE(file, HFILE_ERROR);
  // The rows share one handle, so their order matters. The first reads two bytes at 6 and leaves
  // the position at 8, from which -3 gives 5. Seeking to 20, past the ten bytes, succeeds but
  // reads nothing; a negative position or an unknown origin fails.
  struct Case {
    LONG offset;
    int origin;
    LONG position;
    UINT count;
    const char *read;
  } cases[] = {
      {6, 0, 6, 2, "67"},         {-3, 1, 5, 1, "5"}, {-2, 2, 8, 80, "89"},
      {0, 2, 10, 5, ""},          {20, 0, 20, 4, ""}, {-1, 0, HFILE_ERROR, 0, ""},
      {0, 3, HFILE_ERROR, 0, ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(_llseek(file, c.offset, c.origin), c.position) << c.offset << "/" << c.origin;
    if (c.position == HFILE_ERROR) continue;
    // Zeroed, because the read adds no NUL and the comparison needs one.
    char buffer[100] = {};
    EXPECT_EQ(_lread(file, buffer, c.count), strlen(c.read));
    EXPECT_STREQ(buffer, c.read);
  }
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(_lclose(file), HFILE_ERROR);
  char buffer[4];
  // The error value is distinct from the 0 that a read at the end of the file gives.
  EXPECT_EQ(_lread(file, buffer, 4), static_cast<UINT>(HFILE_ERROR)) << "a closed handle";
  EXPECT_EQ(_llseek(file, 0, 0), HFILE_ERROR);
  EXPECT_EQ(_lclose(0), HFILE_ERROR) << "a descriptor the kernel did not open";
}

// A listed file put aside for something else before it is opened: a FIFO,
// a directory or a link to a device in its place neither blocks nor
// reads; a link to a file opens as the file the new listing finds.
TEST_F(FilesTest, AListedFileReplacedBeforeItOpensReadsNothingElse) {
  CurrentDir here(dir_.Path());
  dir_.Write("Target.BIN", "target");
  struct Case {
    const char *what;
    std::function<void()> replace;
    std::string read;
  } cases[] = {
      {"a FIFO", [] { ASSERT_EQ(mkfifo("Data.BIN", 0600), 0); }, "(nothing)"},
      {"a directory", [] { std::filesystem::create_directory("Data.BIN"); }, "(nothing)"},
      {"a link to a device", [] { std::filesystem::create_symlink("/dev/zero", "Data.BIN"); },
       "(nothing)"},
      {"a link to a file", [] { std::filesystem::create_symlink("Target.BIN", "Data.BIN"); },
       "target"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Write("Data.BIN", "0123456789");
    find_t found{};
    // The search must come before the swap, so that the name has been listed while it still
    // belonged to the ordinary file.
    ASSERT_EQ(_dos_findfirst("DATA.BIN", _A_NORMAL, &found), 0u);
    std::filesystem::remove("Data.BIN");
    c.replace();
    // Stays as it is if the open fails or if the read yields no bytes; either outcome is accepted.
    std::string read = "(nothing)";
    HFILE file = _lopen("DATA.BIN", READ);
    if (file != HFILE_ERROR) {
      char buffer[16] = {};
      UINT got = _lread(file, buffer, sizeof buffer - 1);
      // The count is unsigned, so the error value would pass as a large count if it were not
      // excluded first.
      if (got != static_cast<UINT>(HFILE_ERROR) && got > 0) read = buffer;
      EXPECT_EQ(_lclose(file), 0);
    }
    EXPECT_EQ(read, c.read);
    // Removes the replacement itself, not a link's target, so the next row can write an ordinary
    // file here.
    std::filesystem::remove("Data.BIN");
  }
}

}  // namespace
