// The font name read from a font file's first segment.
#include <cstring>

#include "support/program/browser_fixture.h"

using namespace pagelark::test;

namespace {

// A segment header with zero bytes inside, so code that makes a string of it must pass the length
// 6. Its length field reads 64 whatever text follows, yet a name 3000 bytes in is still expected
// to be found.
const char kHeader[] = "\x80\x01\x40\x00\x00\x00";

struct NameCase {
  const char *what;
  // Holds NUL bytes in some cases, which are therefore built with an explicit length.
  std::string text;  // after the six-byte segment header
  std::string name;  // kKept: the name buffer is left as it was
};

// Must stay defined above kNameCases, whose initialisation copies it.
const std::string kKept = "previous";

// Limits are pinned by counting: 78 percent signs and a blank make 79 bytes, so only the "a" of
// "abcdef" falls within the first 80. The clear text search must reach past 3000 filler bytes but
// stop before the end of 5000.
const NameCase kNameCases[] = {
    {"the usual header comment", "%!PS-AdobeFont-1.0: Utopia-Regular 001.002\r\n",
     "Utopia-Regular"},
    {"runs of blanks, leading ones skipped", "   %!FontType1-1.1:    Nimbus   001.000\n", "Nimbus"},
    {"a name ends at the end of its line", "%!PS-AdobeFont-1.0: Foo\n%%Title: Foo Bar\n", "Foo"},
    {"a carriage return ends the line too", "%!PS-AdobeFont-1.0: Foo\r%%Title: Foo Bar\r", "Foo"},
    {"tabs belong to words", "%!PS\tA B\tC D", "B\tC"},
    {"a name of 40 characters or more is cut to 39", "%!PS " + std::string(39, 'a') + "bcdef 1.0",
     std::string(39, 'a')},
    {"the first line is read from the first 80 bytes", std::string(78, '%') + " abcdef", "a"},
    {"the text ends at its first NUL", std::string("%!PS Na\0me 1.0", 14), "Na"},
    // A first line that names nothing: the /FontName of the clear text.
    {"a first line with no second word",
     "%!PS-AdobeFont-1.0\r%%CreationDate: Fri Nov  2 19:00:13 1990\r"
     "/FontName /CharterBT-Roman def\r",
     "CharterBT-Roman"},
    {"white space and a line end before the name",
     "%!PS-AdobeFont-1.0:\n/FontName\n\t/Foo-Bold def", "Foo-Bold"},
    {"the name ends at a delimiter", "%!PS-AdobeFont-1.0:\n/FontName/Foo[1] def", "Foo"},
    {"far into the clear text", "%!PS\n" + std::string(3000, '%') + "\n/FontName /Far def", "Far"},
    {"a longer key is not the key", "%!PS\n/FontNameX /Wrong def", kKept},
    {"a key without a literal name", "%!PS\n/FontName (Wrong) def", kKept},
    {"beyond the clear text searched", "%!PS\n" + std::string(5000, '%') + "\n/FontName /Late def",
     kKept},
    {"no second word before the first NUL", std::string("%!PS\0 Hidden 1.0", 16), kKept},
    {"nothing after the header", "", kKept},
};

TEST_F(BrowserTest, ReadFontNameTakesTheSecondWordOfTheFirstLineElseTheFontName) {
  for (const NameCase &c : kNameCases) {
    SCOPED_TRACE(c.what);
    Put("font.pfb", std::string(kHeader, 6) + c.text);
    char name[FONTNAME_SIZE];
    // With no stray zeros behind the old name, a result written without its terminator shows up in
    // the comparison.
    memset(name, 'z', sizeof name);
    lstrcpy(name, kKept.c_str());
    ReadFontName("FONT.PFB", name);
    EXPECT_EQ(std::string(name), c.name);
  }
}

// Files that cannot be read, or that hold no name, leave the buffer alone.
TEST_F(BrowserTest, ReadFontNameOfShortOrMissingFiles) {
  // Each literal converts up to its first NUL, giving contents of 0, 1 and 3 bytes, all shorter
  // than a whole header.
  for (std::string content : {"", "\x80", "\x80\x01\x40\x00\x00\x00"}) {
    Put("short.pfb", content);
    char name[FONTNAME_SIZE] = "previous";
    ReadFontName("short.pfb", name);
    EXPECT_STREQ(name, "previous") << content.size() << " bytes";
  }
  char name[FONTNAME_SIZE] = "previous";
  ReadFontName("missing.pfb", name);
  EXPECT_STREQ(name, "previous");
  // The link's target is never created, so the name is in the directory but opening it fails.
  fs::create_symlink(dir_ / "gone", dir_ / "dangling.pfb");
  ReadFontName("dangling.pfb", name);
  EXPECT_STREQ(name, "previous");
}

}  // namespace
