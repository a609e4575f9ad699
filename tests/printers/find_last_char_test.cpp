#include <gtest/gtest.h>

#include <cstring>

#include "printers/printers.h"

namespace {

struct FindCase {
  const char *text;
  char ch;
  int at;  // offset of the result, -1 for NULL
};

// The first character is never looked at, so a blank there is not found.
const FindCase kFindCases[] = {
    {"", ' ', -1},     {"abc", ' ', -1}, {" abc", ' ', -1}, {"a b", ' ', 1},
    {"a b c", ' ', 3}, {"ab ", ' ', 2},  {"  ", ' ', 1},    {"Printer on LPT1:", ' ', 10},
};

TEST(FindLastChar, FindsTheLastOccurrenceAfterTheFirstCharacter) {
  for (const FindCase &c : kFindCases) {
    char text[64];
    strcpy(text, c.text);
    LPSTR found = FindLastChar(text, c.ch);
    if (c.at < 0) {
      EXPECT_EQ(found, nullptr) << "\"" << c.text << "\"";
    } else {
      EXPECT_EQ(found, text + c.at) << "\"" << c.text << "\"";
    }
  }
}

}  // namespace
