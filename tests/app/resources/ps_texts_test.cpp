// The PostScript texts as bytes: line ends, forbidden bytes, and the
// lengths that follow the configured exitserver password.
#include <gtest/gtest.h>

#include <string>

#include "support/printer/ps_text.h"

namespace {

using pagelark::test::ReadText;
using pagelark::test::SplitCrlfLines;
using pagelark::test::WithPassword;

// Pins the PostScript texts byte by byte. The byte tests read each file as stored, with the
// placeholder still in it; the layout tests put a password in with WithPassword, split the result
// at CR LF and run once for each password listed at the end. Expected lengths are a fixed part
// plus n, the password's length, so an edit to a text needs new numbers here.
const char *const kFiles[] = {"psheader.ps", "init.ps", "fontlist.ps"};

// Every line ends with CR LF, the last one too; no bare CR or LF, no NUL,
// no end-of-job character.
TEST(PsTextBytes, LinesEndWithCrlfAndNoForbiddenBytes) {
  for (const char *file : kFiles) {
    SCOPED_TRACE(file);
    const std::string text = ReadText(file);
    // With fewer than two bytes, size() - 2 would wrap around and substr would throw.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      ASSERT_NE(c, '\0') << "NUL at " << i;
      ASSERT_NE(c, '\x04') << "end-of-job character at " << i;
      // A CR is checked against the byte after it and an LF against the byte before, so LF CR
      // fails as well. The bounds make a CR at the very end fail without a read past the text.
      if (c == '\r') {
        ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
      }
      if (c == '\n') {
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
      }
    }
    EXPECT_LT(text.size(), 32768u);
  }
}

TEST(PsTextBytes, PlaceholderOnlyWherePasswordGoes) {
  const struct {
    const char *file;
    size_t count;
  } cases[] = {{"psheader.ps", 1}, {"init.ps", 1}, {"fontlist.ps", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = ReadText(c.file);
    size_t count = 0;
    for (size_t at = text.find(pagelark::test::kPasswordPlaceholder); at != std::string::npos;
         at = text.find(pagelark::test::kPasswordPlaceholder, at + 1))
      ++count;
    EXPECT_EQ(count, c.count);
  }
  // The font list has to stay an ordinary job; exitserver would make its definitions outlast it.
  EXPECT_EQ(ReadText("fontlist.ps").find("exitserver"), std::string::npos);
}

class PasswordLengths : public testing::TestWithParam<std::string> {};

TEST_P(PasswordLengths, PsHeaderLayout) {
  const std::string &password = GetParam();
  const size_t n = password.size();
  const std::string text = WithPassword(ReadText("psheader.ps"), password);
  EXPECT_EQ(text.size(), 8074 + n);
  const auto lines = SplitCrlfLines(text);
  ASSERT_EQ(lines.size(), 333u);
  EXPECT_EQ(lines[0], "%!PS-Adobe-2.0");
  EXPECT_EQ(lines[1], "%%Creator: Windows PSCRIPT");
  const std::string preamble = "serverdict begin " + password + " exitserver";
  // 17 characters before the password and 11 after it make 28, so "0" gives 29.
  EXPECT_EQ(preamble.size(), 28 + n);
  EXPECT_EQ(lines[2], preamble);
  EXPECT_EQ(lines[3], "statusdict begin 0 setjobtimeout end");
  EXPECT_EQ(lines[4], "statusdict begin statusdict");
  EXPECT_EQ(lines[5], "/jobname (Soft Font Downloader) put end");
  EXPECT_EQ(lines[6], "/Win33Dict 290 dict def Win33Dict begin");
  EXPECT_EQ(lines[332], "end");

  // Lines 8 to 332: the procedure set, from the definition of bd to that of CB.
  size_t procsetChars = 0;
  // The 2 restores the CR LF that splitting removed. The other eight lines take 228 + n bytes,
  // which with 7846 makes the 8074 + n above.
  for (size_t i = 7; i < 332; ++i) procsetChars += lines[i].size() + 2;
  EXPECT_EQ(procsetChars, 7846u);
  EXPECT_EQ(lines[7].rfind("/bd ", 0), 0u) << lines[7];
  EXPECT_EQ(lines[331].rfind("/CB ", 0), 0u) << lines[331];
}

TEST_P(PasswordLengths, InitLayout) {
  const std::string &password = GetParam();
  const size_t n = password.size();
  const std::string text = WithPassword(ReadText("init.ps"), password);
  // The fixed lines hold 17 + 11 + 26 = 54 characters and the four line ends 8 more, hence 62; the
  // password "0" gives 63.
  EXPECT_EQ(text.size(), 62 + n);
  const auto lines = SplitCrlfLines(text);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], " serverdict begin");
  EXPECT_EQ(lines[1], password);
  EXPECT_EQ(lines[2], " exitserver");
  EXPECT_EQ(lines[3], " systemdict /quit get exec");
  const size_t lengths[] = {17, n, 11, 26};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(lines[i].size(), lengths[i]) << "line " << i + 1;
}

// The lengths are 1, 5, 8 and 21, the last being the longest password the program accepts.
INSTANTIATE_TEST_SUITE_P(Passwords, PasswordLengths,
                         testing::Values("0", "12345", "(secret)", "(twenty-one chars...)"));

}  // namespace
