#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "support/eventually.h"
#include "support/kernel/dos_fixture.h"

using namespace pagelark::test;

namespace {

std::vector<std::string> FindAll(const std::string &pattern) {
  std::vector<std::string> names;
  find_t found{};
  for (unsigned result = _dos_findfirst(pattern.c_str(), _A_NORMAL, &found); result == 0;
       result = _dos_findnext(&found)) {
    names.push_back(found.name);
  }
  return names;
}

std::string ReadWhole(const std::string &name) {
  HFILE file = _lopen(name.c_str(), READ);
  if (file == HFILE_ERROR) return "(cannot open)";
  std::string content(static_cast<size_t>(_llseek(file, 0, 2)), '\0');
  _llseek(file, 0, 0);
  content.resize(_hread(file, content.data(), static_cast<DWORD>(content.size())));
  _lclose(file);
  return content;
}

class DosFindTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeDosFixture(dir_); }
  TempDir dir_;
};

TEST_F(DosFindTest, OrdinaryFilesAreFoundUnder8Dot3NamesThatOpenThem) {
  CurrentDir here(dir_.Path());
  std::vector<std::string> expected;
  for (const OrdinaryFile &file : kOrdinaryFiles) expected.push_back(file.shortName);
  EXPECT_EQ(FindAll("*.*"), expected);
  for (const OrdinaryFile &file : kOrdinaryFiles) {
    EXPECT_EQ(ReadWhole(file.shortName), ContentOf(file.realName)) << file.shortName;
    // In small letters too, unless that is another file's real name.
    std::string lower = file.shortName;
    for (char &c : lower) c = static_cast<char>(std::tolower(c));
    if (lower != "col.pfb") {
      EXPECT_EQ(ReadWhole(lower), ContentOf(file.realName)) << lower;
    }
  }
}

TEST_F(DosFindTest, PatternsMatchThe8Dot3NameWithoutRegardToCase) {
  struct Case {
    const char *pattern;
    std::vector<std::string> expected;
  } cases[] = {
      {"*.PS", {}},
      {"n*.pfb", {"NIMBUS~1.PFB", "NIMBUS~2.PFB"}},
      {"?ONT.PFB", {"FONT.PFB"}},
      {"README.*", {"README"}},
      {"*.GZ", {"MANYDO~1.GZ"}},
      {"DUP*", {"DUP~1.PFB", "DUP~2.PFB"}},
      {"NimbusSans-Bold.pfb", {}},  // the long name is not the DOS name
  };
  CurrentDir here(dir_.Path());
  for (const Case &c : cases) EXPECT_EQ(FindAll(c.pattern), c.expected) << c.pattern;
  EXPECT_EQ(FindAll("*.pfb").size(), 12u);
}

TEST_F(DosFindTest, ADirectoryBeforeThePatternIsSearchedWithTheSameNames) {
  CurrentDir here(dir_.Path());
  std::vector<std::string> inPlace = FindAll("*.PFB");
  EXPECT_EQ(FindAll("*.PFB"), inPlace) << "names stay while the directory does not change";
  CurrentDir elsewhere("/");
  EXPECT_EQ(FindAll(dir_.Path() + "/*.PFB"), inPlace);
  EXPECT_EQ(ReadWhole(dir_.Path() + "/nimbus~2.pfb"), "NimbusSans-Italic.pfb");
}

TEST_F(DosFindTest, NothingFoundAndMissingDirectoriesAreReported) {
  find_t found{};
  EXPECT_NE(_dos_findfirst((dir_.Path() + "/*.PS").c_str(), _A_NORMAL, &found), 0u);
  EXPECT_NE(_dos_findfirst((dir_.Path() + "/missing/*.*").c_str(), _A_NORMAL, &found), 0u);
  ASSERT_EQ(_dos_findfirst((dir_.Path() + "/FONT.PFB").c_str(), _A_NORMAL, &found), 0u);
  EXPECT_EQ(found.size, 8u);
  EXPECT_EQ(found.attrib, _A_NORMAL);
  EXPECT_GE(found.wr_date >> 9, 40) << "modified after 2020";
  EXPECT_NE(_dos_findnext(&found), 0u);
  EXPECT_NE(_dos_findnext(&found), 0u) << "an ended search stays ended";
}

// Waits until the directory's last change lies further back than the grain
// of file times, so that its listing is kept and reused.
bool WaitUntilSettled(const std::string &directory) {
  return pagelark::test::Eventually(
      [&] {
        struct stat info {};
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (stat(directory.c_str(), &info) != 0) return false;
        long long age = (now.tv_sec - info.st_ctim.tv_sec) * 1'000'000'000LL +
                        (now.tv_nsec - info.st_ctim.tv_nsec);
        return age > 300'000'000LL;
      },
      5000, {}, 10);
}

// A name stays with its file for as long as the file exists, whatever the
// directory gains or loses, after a fresh listing and after one kept for
// reuse; a name whose file has gone opens nothing, and no other file takes
// it, while the file that comes back under its old name has it again.
TEST_F(DosFindTest, NamesStayWithTheirFilesWhateverTheDirectoryGainsOrLoses) {
  CurrentDir here(dir_.Path());
  std::filesystem::remove("NimbusMono-Regular.pfb");
  EXPECT_EQ(FindAll("NIMBUS*"), (std::vector<std::string>{"NIMBUS~1.PFB", "NIMBUS~2.PFB"}));
  struct Step {
    const char *what;
    std::function<void()> change;
    std::vector<std::string> found;
    std::map<std::string, std::string> opens;  // name: content, or "(cannot open)"
  } steps[] = {
      {"a file that sorts earlier comes",
       [&] { dir_.Write("NimbusMono-Regular.pfb", "mono"); },
       {"NIMBUS~3.PFB", "NIMBUS~1.PFB", "NIMBUS~2.PFB"},
       {{"NIMBUS~1.PFB", "NimbusSans-Bold.pfb"}, {"NIMBUS~3.PFB", "mono"}}},
      {"the first file goes",
       [&] { std::filesystem::remove("NimbusSans-Bold.pfb"); },
       {"NIMBUS~3.PFB", "NIMBUS~2.PFB"},
       {{"NIMBUS~1.PFB", "(cannot open)"}, {"NIMBUS~2.PFB", "NimbusSans-Italic.pfb"}}},
      {"another file comes while it is gone",
       [&] { dir_.Write("NimbusAaaa.pfb", "aa"); },
       {"NIMBUS~4.PFB", "NIMBUS~3.PFB", "NIMBUS~2.PFB"},
       {{"NIMBUS~1.PFB", "(cannot open)"}, {"NIMBUS~4.PFB", "aa"}}},
      {"a file named as the gone file's alias comes",
       [&] { dir_.Write("NIMBUS~1.PFB", "literal"); },
       {"NIMBUS~5.PFB", "NIMBUS~4.PFB", "NIMBUS~3.PFB", "NIMBUS~2.PFB"},
       {{"NIMBUS~1.PFB", "(cannot open)"}, {"NIMBUS~5.PFB", "literal"}}},
      {"the file comes back",
       [&] { dir_.Write("NimbusSans-Bold.pfb", "bold again"); },
       {"NIMBUS~5.PFB", "NIMBUS~4.PFB", "NIMBUS~3.PFB", "NIMBUS~1.PFB", "NIMBUS~2.PFB"},
       {{"NIMBUS~1.PFB", "bold again"}, {"NIMBUS~5.PFB", "literal"}}},
      {"a file takes the capitals another file holds",
       [&] { dir_.Write("FONT.PFB", "capitals"); },
       {"NIMBUS~5.PFB", "NIMBUS~4.PFB", "NIMBUS~3.PFB", "NIMBUS~1.PFB", "NIMBUS~2.PFB"},
       {{"FONT.PFB", "Font.pfb"}, {"FONT~1.PFB", "capitals"}}},
  };
  for (const Step &step : steps) {
    step.change();
    for (bool settled : {false, true}) {
      SCOPED_TRACE(std::string(step.what) + (settled ? ", listing reused" : ""));
      if (settled) {
        ASSERT_TRUE(WaitUntilSettled("."));
      }
      EXPECT_EQ(FindAll("NIMBUS*"), step.found);
      for (const auto &[name, content] : step.opens) EXPECT_EQ(ReadWhole(name), content) << name;
    }
  }
  EXPECT_EQ(ReadWhole("NIMBUS~1.PFB"), "bold again");
  EXPECT_EQ(FindAll("FONT*"), (std::vector<std::string>{"FONT~1.PFB", "FONT.PFB"}));
}

// Names that differ only in case each open their own file, by their real
// names and by their 8.3 names; a long name is matched by its own
// extension, not by the cut one of its alias.
TEST_F(DosFindTest, EachOfNamesDifferingInCaseOpensItsOwnFileAndExtensionsAreTheirOwn) {
  CurrentDir here(dir_.Path());
  for (const char *name : {"A.PS", "a.ps", "Mac.ps", "x.pfbak", "x.PFBX", "font.pfb_old"}) {
    dir_.Write(name, name);
  }
  std::vector<std::string> found = FindAll("*.PS");
  EXPECT_EQ(found, (std::vector<std::string>{"A.PS", "MAC.PS", "A~1.PS"}));
  for (const char *name : {"A.PS", "a.ps", "Mac.ps"}) EXPECT_EQ(ReadWhole(name), name);
  EXPECT_EQ(ReadWhole("A~1.PS"), "a.ps");
  EXPECT_EQ(ReadWhole("MAC.PS"), "Mac.ps");
  EXPECT_EQ(FindAll("*.PFB").size(), 12u);
  EXPECT_EQ(FindAll("X*"), (std::vector<std::string>{"X_Y~1.PFB", "X~1.PFB", "X~2.PFB"}));
}

// Real Type 1 fonts with long names: every name found opens its own file.
TEST(DosFindFontsTest, LongFontNamesRoundTripThroughTheirAliases) {
  const std::filesystem::path fonts = "/usr/share/fonts/X11/Type1";
  if (!std::filesystem::is_directory(fonts)) GTEST_SKIP() << "gsfonts is not installed";
  TempDir dir;
  std::map<std::string, std::string> contentByRealName;
  for (const auto &entry : std::filesystem::directory_iterator(fonts)) {
    if (entry.path().extension() != ".pfb" || contentByRealName.size() == 12) continue;
    std::filesystem::copy_file(entry.path(), dir.Join(entry.path().filename()));
    contentByRealName[entry.path().filename()] = ReadFile(entry.path());
  }
  ASSERT_FALSE(contentByRealName.empty());
  CurrentDir here(dir.Path());
  std::vector<std::string> names = FindAll("*.PFB");
  ASSERT_EQ(names.size(), contentByRealName.size());
  std::set<std::string> opened;
  auto real = contentByRealName.begin();
  for (const std::string &name : names) {
    EXPECT_LE(name.size(), 12u);
    EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789~._-"), std::string::npos)
        << name;
    // Names are handed out in the order of the real names.
    EXPECT_TRUE(ReadWhole(name) == real->second) << name << " is not " << real->first;
    opened.insert(real->first);
    ++real;
  }
  EXPECT_EQ(opened.size(), contentByRealName.size());
}

}  // namespace
