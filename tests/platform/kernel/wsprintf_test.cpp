/*
 * Checks wsprintf with a table of calls and their expected texts, then at its length limit. Both
 * tests compare the returned length as well, which leaves out the NUL.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/kernel.h"

namespace {

struct FormatCase {
  const char *expected;
  // Holds a whole call, since the number and types of variadic arguments are fixed where the call
  // is written.
  std::function<int(char *)> format;
};

TEST(WsprintfTest, FormatsAsThe16BitSystem) {
  // A plain %d keeps 16 bits: 70000 - 65536 = 4464, while %ld and %lu take the whole number. A
  // width counts the sign, so -42 in %05d gets two zeros.
  const FormatCase cases[] = {
      {"0", [](char *o) { return wsprintf(o, "%d", 0); }},
      {"-32768", [](char *o) { return wsprintf(o, "%d", -32768); }},
      {"4464", [](char *o) { return wsprintf(o, "%d", 70000); }},  // 16-bit int
      {"65535", [](char *o) { return wsprintf(o, "%u", 65535); }},
      {"4000000000", [](char *o) { return wsprintf(o, "%lu", DWORD{4000000000u}); }},
      {"-100000", [](char *o) { return wsprintf(o, "%ld", LONG{-100000}); }},
      {"Downloading Times-Roman",
       [](char *o) { return wsprintf(o, "Downloading %s", "Times-Roman"); }},
      {"Downloading font 2 of 12",
       [](char *o) { return wsprintf(o, "Downloading font %u of %u", UINT{2}, UINT{12}); }},
      {"0A1BFF", [](char *o) { return wsprintf(o, "%02X%02X%02X", 0x0A, 0x1B, 0xFF); }},
      {"beef BEEF 0xbeef",
       [](char *o) { return wsprintf(o, "%x %X %#x", 0xBEEF, 0xBEEF, 0xBEEF); }},
      {"   42|42   |00042", [](char *o) { return wsprintf(o, "%5d|%-5d|%05d", 42, 42, 42); }},
      {"-0042", [](char *o) { return wsprintf(o, "%05d", -42); }},
      {"ab|  abc", [](char *o) { return wsprintf(o, "%.2s|%5s", "abc", "abc"); }},
      {"x%y", [](char *o) { return wsprintf(o, "%c%%%c", 'x', 'y'); }},
  };
  for (const FormatCase &c : cases) {
    char out[1024];
    int length = c.format(out);
    EXPECT_STREQ(out, c.expected);
    EXPECT_EQ(length, static_cast<int>(std::string(c.expected).size())) << c.expected;
  }
}

TEST(WsprintfTest, OutputStopsAt1024BytesWithTheNul) {
  // The first argument alone is past the limit and longer than the buffer, so a call that did not
  // stop would overrun it.
  std::string longText(2000, 'a');
  char out[1100];
  // Set to something else first, so the NUL found here must come from the call: 1023 characters
  // and the NUL make 1024.
  out[1023] = 'z';
  EXPECT_EQ(wsprintf(out, "%s%s", longText.c_str(), "tail"), 1023);
  EXPECT_EQ(out[1023], '\0');
  EXPECT_EQ(std::string(out), std::string(1023, 'a'));
}

}  // namespace
