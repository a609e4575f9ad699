/*
 * Checks profile reading from two sides. One suite loads a fixed text with UseProfileText before
 * each test and reads it back through GetProfileString and GetProfileInt; the other writes files
 * into a temporary directory and lets UseProfile choose among them. The loaded profile is state
 * shared by the whole process, so a test has to load its own before it reads. ReloadProfile takes
 * no argument and goes back to the file chosen by the UseProfile call before it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

using pagelark::test::CurrentDir;
using pagelark::test::TempDir;

namespace {

// The text mixes CRLF and LF line ends, blanks around a name and its value, a commented-out entry,
// a quoted value, a line without "=" and an empty value. The tests below count on the order and
// the lengths of its names.
const char kProfile[] =
    "; a comment line\r\n"
    "[windows]\r\n"
    "device=PostScript Printer,PSCRIPT,LPT1:\r\n"
    "\r\n"
    "[Devices]\r\n"
    "PostScript Printer=PSCRIPT,LPT1:\r\n"
    "   HP LaserJet   =   HPPCL,LPT2:   \r\n"
    ";Hidden=PSCRIPT,LPT3:\r\n"
    "Apple LaserWriter=\"PSCRIPT,COM1:\"\r\n"
    "a line without an equals sign\r\n"
    "[ports]\n"
    "COM1:=9600,n,8,1,x\n"
    "LPT1:=\n"
    "Count=42\n";

// Splits a double-NUL-terminated list into its names.
std::vector<std::string> Names(const char *list) {
  std::vector<std::string> names;
  // Each step is the length of the name just stored plus its NUL: in "A\0B\0\0" the names start at
  // 0 and 2, and the NUL at 4 ends the loop. An empty list needs only its first byte to be NUL.
  for (const char *p = list; *p; p += names.back().size() + 1) names.push_back(p);
  return names;
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::UseProfileText(kProfile); }
};

TEST_F(ProfileTest, ValuesAreFoundWithoutRegardToCaseAndCutToTheBuffer) {
  // The size counts the closing NUL, for values and defaults alike: 8 leaves seven characters,
  // "PSCRIPT", 3 cuts ",,,," to ",,", and 1 leaves an empty string. "LPT1:" is present with
  // nothing after its "=", so it gives "" and not the default; "Hidden" is commented out and does
  // give the default.
  struct Case {
    const char *section;
    const char *key;
    const char *defaultValue;
    int size;
    const char *expected;
  } cases[] = {
      {"devices", "PostScript Printer", ",", 1024, "PSCRIPT,LPT1:"},
      {"DEVICES", "postscript printer", ",", 1024, "PSCRIPT,LPT1:"},
      {"devices", "HP LaserJet", ",", 1024, "HPPCL,LPT2:"},
      {"devices", "Apple LaserWriter", ",", 1024, "PSCRIPT,COM1:"},
      {"devices", "PostScript Printer", ",", 8, "PSCRIPT"},
      {"devices", "Hidden", ",", 1024, ","},
      {"ports", "COM1:", ",,,,", 50, "9600,n,8,1,x"},
      {"ports", "LPT1:", ",,,,", 50, ""},
      {"ports", "COM2:", ",,,,", 50, ",,,,"},
      {"ports", "COM2:", ",,,,", 3, ",,"},
      {"nosuch", "COM1:", "fallback", 50, "fallback"},
      {"ports", "COM1:", ",", 1, ""},
  };
  for (const Case &c : cases) {
    char out[1024];
    // Filled with a byte that is not NUL, so that a string left unterminated runs on into the x's
    // and fails the comparison.
    std::memset(out, 'x', sizeof out);
    int length = GetProfileString(c.section, c.key, c.defaultValue, out, c.size);
    EXPECT_STREQ(out, c.expected) << c.section << "/" << c.key << " size " << c.size;
    // The length returned is that of the cut text without its NUL: 7 for the first value at size
    // 8.
    EXPECT_EQ(length, static_cast<int>(strlen(c.expected)));
  }
}

TEST_F(ProfileTest, NullKeyListsEveryKeyOfTheSection) {
  char list[4096];
  int length = GetProfileString("devices", nullptr, "", list, sizeof list);
  std::vector<std::string> expected = {"PostScript Printer", "HP LaserJet", "Apple LaserWriter"};
  EXPECT_EQ(Names(list), expected);
  // The three names have 18, 11 and 17 characters. Each counts with its NUL, 49 in all; the second
  // NUL that ends the list is not counted.
  EXPECT_EQ(length, 18 + 1 + 11 + 1 + 17 + 1);

  // An empty list still has both its NULs, so a reader that looks for the pair finds it at once.
  EXPECT_EQ(GetProfileString("nosuch", nullptr, "", list, sizeof list), 0);
  EXPECT_EQ(list[0], '\0');
  EXPECT_EQ(list[1], '\0');

  // Without a section the call lists the sections, in the order and the spelling of the text.
  GetProfileString(nullptr, nullptr, "", list, sizeof list);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"windows", "Devices", "ports"}));
}

TEST_F(ProfileTest, KeyListThatDoesNotFitEndsInWholeNamesAndADoubleNul) {
  const std::vector<std::string> all = {"PostScript Printer", "HP LaserJet", "Apple LaserWriter"};
  // The full list takes 49 bytes and a last NUL, so 50 is the first size that holds it; the loop
  // runs from far too small to a little beyond.
  for (int size = 1; size <= 52; ++size) {
    // Eight guard bytes follow the size told to the call; the first of them is checked for an
    // overrun.
    std::vector<char> list(static_cast<size_t>(size) + 8, 'x');
    GetProfileString("devices", nullptr, "", list.data(), size);
    EXPECT_EQ(list[static_cast<size_t>(size)], 'x') << "wrote past size " << size;
    std::vector<std::string> names = Names(list.data());
    // Bytes taken by the whole names with their NULs, which makes it the offset where the list's
    // last NUL belongs.
    size_t used = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      ASSERT_LT(i, all.size());
      EXPECT_EQ(names[i], all[i]) << "size " << size;
      used += names[i].size() + 1;
    }
    if (size >= 2) {
      ASSERT_LT(used + 1, static_cast<size_t>(size) + 1) << "size " << size;
      EXPECT_EQ(list[used], '\0');
      // With no name in the list the second NUL is at 1; otherwise the last name's own NUL comes
      // just before list[used].
      EXPECT_EQ(list[used == 0 ? 1 : used], '\0') << "size " << size;
      // The next name was left out only because it did not fit.
      if (names.size() < all.size()) {
        // The next name would need its characters, its NUL and the last NUL. At size 31 the first
        // name uses 19, and 19 + 11 + 2 = 32 is one too many.
        EXPECT_GT(used + all[names.size()].size() + 2, static_cast<size_t>(size));
      }
    } else {
      // One byte has room for a single NUL, so the double NUL can't be asked for here.
      EXPECT_EQ(list[0], '\0');
    }
  }
}

TEST_F(ProfileTest, IntegersReadTheirLeadingDigits) {
  EXPECT_EQ(GetProfileInt("ports", "count", 7), 42u);
  EXPECT_EQ(GetProfileInt("ports", "missing", 7), 7u);
  // Reading stops at the first character that is no digit, the comma of "9600,n,8,1,x".
  EXPECT_EQ(GetProfileInt("ports", "COM1:", 7), 9600u);
  // An empty value counts as found and reads as 0; the default is only for a missing key.
  EXPECT_EQ(GetProfileInt("ports", "LPT1:", 7), 0u);
}

// Environment variables set for one test and put back afterwards.
class ScopedEnv {
 public:
  // A null value removes the variable for the life of the object.
  ScopedEnv(const char *name, const char *value) : name_(name) {
    const char *old = std::getenv(name);
    // Remembered apart from the text, because a variable set to "" and one not set at all must be
    // put back differently.
    hadValue_ = old != nullptr;
    // Copied before the change below, since setenv and unsetenv may invalidate what getenv
    // returned.
    if (old) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (hadValue_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::string old_;
  bool hadValue_ = false;
};

// The default can't be mistaken for a value in these tests, so a missing key shows as "(missing)"
// and an empty value as "".
std::string Value(const char *section, const char *key) {
  char out[256];
  GetProfileString(section, key, "(missing)", out, sizeof out);
  return out;
}

// A byte order mark that an editor writes before the first line hides
// nothing; one anywhere else is part of its line.
TEST(ProfileSourceTest, AByteOrderMarkAtTheStartIsSkipped) {
  TempDir dir;
  dir.Write("bom.ini",
            "\xEF\xBB\xBF[devices]\r\nPostScript=pscript,LPT1:\r\n"
            "\xEF\xBB\xBF[ports]\r\nCOM1:=9600,n,8,1,x\r\n");
  platform::ProfileSource source;
  source.explicitPath = dir.Join("bom.ini");
  ASSERT_TRUE(platform::UseProfile(source, nullptr));
  EXPECT_EQ(Value("devices", "PostScript"), "pscript,LPT1:");
  // The second mark keeps its line from being read as a section header, so there is no section
  // "ports" to find the key in.
  EXPECT_EQ(Value("ports", "COM1:"), "(missing)");
  platform::UseProfileText("\xEF\xBB\xBF[Devices]\nA=drv,LPT2:\n");
  EXPECT_EQ(Value("DEVICES", "a"), "drv,LPT2:");
}

TEST(ProfileSourceTest, ChoosesTheFirstSourceThatIsGiven) {
  TempDir dir;
  dir.Write("explicit.ini", "[s]\nfrom=explicit\n");
  dir.Write("env.ini", "[s]\nfrom=env\n");
  dir.Write("xdg/pagelark-test/win.ini", "[s]\nfrom=xdg\n");
  dir.Write("home/.config/pagelark-test/win.ini", "[s]\nfrom=home\n");
  const std::string builtin = "[s]\nfrom=builtin\n";
  const std::string xdg = dir.Join("xdg");
  const std::string home = dir.Join("home");
  // This directory is never created. A user's file that does not exist is no error: the choice
  // moves on to the built-in text, whose path is empty.
  const std::string empty = dir.Join("empty");
  const std::string envPath = dir.Join("env.ini");
  // The sources are tried in the order of the cases. The first sets the variable to "x", which
  // names no file, so it passes only if the explicit path wins. A relative XDG_CONFIG_HOME is
  // skipped for the one under HOME.
  struct Case {
    const char *name;
    std::string explicitPath;
    const char *env;
    const char *xdg;
    const char *home;
    const char *expected;
    std::string path;
  } cases[] = {
      {"explicit", dir.Join("explicit.ini"), "x", xdg.c_str(), home.c_str(), "explicit",
       dir.Join("explicit.ini")},
      {"env", "", envPath.c_str(), xdg.c_str(), home.c_str(), "env", dir.Join("env.ini")},
      {"xdg", "", nullptr, xdg.c_str(), home.c_str(), "xdg", dir.Join("xdg/pagelark-test/win.ini")},
      {"home", "", nullptr, nullptr, home.c_str(), "home",
       dir.Join("home/.config/pagelark-test/win.ini")},
      {"relative xdg is ignored", "", nullptr, "xdg", home.c_str(), "home",
       dir.Join("home/.config/pagelark-test/win.ini")},
      {"builtin", "", nullptr, empty.c_str(), empty.c_str(), "builtin", ""},
  };
  for (const Case &c : cases) {
    std::string envValue = c.env ? c.env : "";
    ScopedEnv env("PAGELARK_TEST_PROFILE", c.env ? envValue.c_str() : nullptr);
    ScopedEnv xdgEnv("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv homeEnv("HOME", c.home);
    std::string error;
    ASSERT_TRUE(platform::UseProfile(
        {c.explicitPath, "PAGELARK_TEST_PROFILE", "pagelark-test", builtin}, &error))
        << c.name << ": " << error;
    EXPECT_EQ(Value("S", "FROM"), c.expected) << c.name;
    EXPECT_EQ(platform::ProfilePath(), c.path) << c.name;
  }
}

TEST(ProfileSourceTest, NamedFileThatCannotBeReadIsAnError) {
  TempDir dir;
  // A blocking open of a fifo for reading waits until someone writes, so the call has to refuse
  // this path without waiting or the test would hang.
  ASSERT_EQ(mkfifo(dir.Join("fifo.ini").c_str(), 0600), 0);
  mkdir(dir.Join("dir.ini").c_str(), 0700);
  for (const std::string &path :
       {dir.Join("missing.ini"), dir.Join("fifo.ini"), dir.Join("dir.ini")}) {
    ScopedEnv env("PAGELARK_TEST_PROFILE", path.c_str());
    std::string error;
    // A built-in text is given as well, to show that it does not stand in for a file named
    // outright.
    EXPECT_FALSE(platform::UseProfile({path, "", "", "[s]\nk=v\n"}, &error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    // Emptied so that the second check can't pass on the message of the first.
    error.clear();
    EXPECT_FALSE(platform::UseProfile({"", "PAGELARK_TEST_PROFILE", "", "[s]\nk=v\n"}, &error))
        << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

TEST(ProfileSourceTest, ReloadNamesTheSectionsWhoseContentChanged) {
  TempDir dir;
  const std::string path = dir.Join("win.ini");
  dir.Write("win.ini", "[devices]\nA=PSCRIPT,LPT1:\n[ports]\nCOM1:=9600,n,8,1\n[gone]\nk=v\n");
  std::string error;
  ASSERT_TRUE(platform::UseProfile({path, "", "", ""}, &error)) << error;
  EXPECT_TRUE(platform::ReloadProfile().empty());

  dir.Write("win.ini",
            "[Devices]\nA=PSCRIPT,LPT1:\nB=PSCRIPT,LPT2:\n[ports]\nCOM1:=9600,n,8,1\n[new]\nx=1\n");
  // "Devices" gained an entry and is matched to "devices" whatever the case; "ports" is the same
  // and is left out. Changed and new sections come in the order of the new file, removed ones
  // after them.
  EXPECT_EQ(platform::ReloadProfile(), (std::vector<std::string>{"Devices", "new", "gone"}));
  EXPECT_EQ(Value("devices", "B"), "PSCRIPT,LPT2:");

  std::filesystem::remove(path);
  EXPECT_TRUE(platform::ReloadProfile().empty());
  EXPECT_EQ(Value("devices", "B"), "PSCRIPT,LPT2:") << "a missing file keeps what was read";
}

}  // namespace
