/*
 * Checks the string calls by their exact results: comparing, copying and joining, changing case in
 * place, and stepping through a text. Letters beyond ASCII are written as escaped Windows-1252
 * bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel.h"

namespace {

// Comparisons are held only to their sign, so the size of the number they return does not matter.
int Sign(int n) {
  return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

TEST(StringsTest, ComparisonsTellCaseApartOnlyWhenAsked) {
  // Bytes compare as unsigned: 0xFF comes after "a", where a signed char would put it before. 0xC9
  // and 0xE9 are one letter in two cases.
  struct Case {
    const char *a;
    const char *b;
    int exact;
    int ignoringCase;
  } cases[] = {
      {"devices", "devices", 0, 0},
      {"devices", "Devices", 1, 0},
      {"abc", "abd", -1, -1},
      {"ab", "abc", -1, -1},
      {"", "", 0, 0},
      {"\xC9T\xC9", "\xE9t\xE9", -1, 0},
      {"PostScript", "POSTSCRIPT", 1, 0},
      {"\xFF", "a", 1, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Sign(lstrcmp(c.a, c.b)), c.exact) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(lstrcmpi(c.a, c.b)), c.ignoringCase) << c.a << " / " << c.b;
  }
}

TEST(StringsTest, CopyConcatenateAndLength) {
  char buffer[32] = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
  EXPECT_EQ(lstrcpy(buffer, "C:\\FONTS\\"), buffer);
  EXPECT_EQ(lstrcat(buffer, "*.PFB"), buffer);
  EXPECT_STREQ(buffer, "C:\\FONTS\\*.PFB");
  EXPECT_EQ(lstrlen(buffer), 14);
  EXPECT_EQ(lstrlen(""), 0);
  // A null pointer counts as an empty string.
  EXPECT_EQ(lstrlen(nullptr), 0);
}

TEST(StringsTest, CaseMappingCoversWindows1252Letters) {
  struct Case {
    const char *mixed;
    const char *upper;
    const char *lower;
  } cases[] = {
      {"Nimbus-Roman.pfb", "NIMBUS-ROMAN.PFB", "nimbus-roman.pfb"},
      {"\xE0\xF6\xFE\xC9", "\xC0\xD6\xDE\xC9", "\xE0\xF6\xFE\xE9"},
      {"\x8A\x9A\x9F\xFF", "\x8A\x8A\x9F\x9F", "\x9A\x9A\xFF\xFF"},
      {"\xD7\xF7\xDF 1", "\xD7\xF7\xDF 1", "\xD7\xF7\xDF 1"},  // signs and sharp s stay
  };
  for (const Case &c : cases) {
    // Each call changes its text in place, so both need a copy of their own.
    std::string upper = c.mixed;
    std::string lower = c.mixed;
    AnsiUpper(upper.data());
    AnsiLower(lower.data());
    EXPECT_EQ(upper, c.upper);
    EXPECT_EQ(lower, c.lower);
  }
}

TEST(StringsTest, StepsBackAndForthOneCharacterAndStopAtTheEnds) {
  const char text[] = "LPT1:";
  EXPECT_EQ(AnsiPrev(text, text + 4), text + 3);
  EXPECT_EQ(AnsiPrev(text, text), text);
  EXPECT_EQ(AnsiNext(text), text + 1);
  // text + 5 is the closing NUL, which is never stepped over.
  EXPECT_EQ(AnsiNext(text + 5), text + 5);
}

}  // namespace
