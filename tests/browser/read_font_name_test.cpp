// The font name read from a font file's first segment.
#include <cstring>

#include "browser_fixture.h"

namespace {

const char kHeader[] = "\x80\x01\x40\x00\x00\x00";

struct NameCase {
  const char *what;
  std::string text;  // after the six-byte segment header
  std::string name;
};

const NameCase kNameCases[] = {
    {"the usual header comment", "%!PS-AdobeFont-1.0: Utopia-Regular 001.002\r\n",
     "Utopia-Regular"},
    {"runs of blanks, leading ones skipped", "   %!FontType1-1.1:    Nimbus   001.000\n", "Nimbus"},
    {"a first line ending after the name runs on to the next blank",
     "%!PS-AdobeFont-1.0: Foo\n%%Title: Foo Bar\n", "Foo\n%%Title:"},
    {"tabs and line ends belong to words", "%!PS\tA B\tC D", "B\tC"},
    {"no second word", "%!PS-AdobeFont-1.0:", ""},
    {"no second word before the first NUL", std::string("%!PS\0 Hidden 1.0", 16), ""},
    {"the text ends at its first NUL", std::string("%!PS Na\0me 1.0", 14), "Na"},
    {"a name of 40 characters or more is cut to 39", "%!PS " + std::string(39, 'a') + "bcdef 1.0",
     std::string(39, 'a')},
    {"only 80 bytes are read", std::string(78, '%') + " abcdef", "a"},
    {"nothing after the header", "", ""},
};

TEST_F(BrowserTest, ReadFontNameTakesTheSecondWord) {
  for (const NameCase &c : kNameCases) {
    SCOPED_TRACE(c.what);
    Put("font.pfb", std::string(kHeader, 6) + c.text);
    char name[FONTNAME_SIZE];
    memset(name, 'z', sizeof name);
    ReadFontName("FONT.PFB", name);
    EXPECT_EQ(std::string(name), c.name);
  }
}

TEST_F(BrowserTest, ReadFontNameOfShortOrMissingFiles) {
  for (std::string content : {"", "\x80", "\x80\x01\x40\x00\x00\x00"}) {
    Put("short.pfb", content);
    char name[FONTNAME_SIZE] = "previous";
    ReadFontName("short.pfb", name);
    EXPECT_STREQ(name, "") << content.size() << " bytes";
  }
  char name[FONTNAME_SIZE] = "previous";
  ReadFontName("missing.pfb", name);
  EXPECT_STREQ(name, "previous");
  fs::create_symlink(dir_ / "gone", dir_ / "dangling.pfb");
  ReadFontName("dangling.pfb", name);
  EXPECT_STREQ(name, "previous");
}

}  // namespace
