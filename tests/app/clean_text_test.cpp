// What the program writes to a terminal of a text from outside: printable
// characters kept, every form of control character shown as '?'.
#include "base/clean_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CleanTextTest, EveryFormOfControlCharacterIsShownAsAQuestionMark) {
  const struct {
    const char *name;
    std::string text, shown;
  } kCases[] = {
      {"plain", "C059-Roman.pfb", "C059-Roman.pfb"},
      {"UTF-8 kept", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x96\xA8",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x96\xA8"},
      {"C0 and DEL", "a\x1B[2Jb\x07\x7F", "a?[2Jb??"},
      {"C1 as UTF-8",
       "a\xC2\x9B"
       "31mb",
       "a?31mb"},
      {"C1 as a byte",
       "a\x9B"
       "31mb\x85",
       "a?31mb?"},
      {"Latin-1 byte", "caf\xE9", "caf?"},
      {"overlong", "\xC0\x9B\xE0\x80\x9B", "?????"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"cut sequence", "a\xE2\x82", "a??"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CleanText(c.text.c_str()), c.shown);
  }
}

}  // namespace
