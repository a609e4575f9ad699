// What the print-server port takes in as text: the server's words made
// printable (C1 controls and bytes that are no UTF-8 included), and the
// file of known servers' fingerprints read line by line, a line too long
// to be one of its own passed over whole.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fingerprint_file.h"
#include "ipp_answers.h"
#include "support/temp_dir.h"

namespace {

using platform::comm::KnownFingerprint;
using platform::comm::PrintableText;

struct SHOWN {
  const char *name;
  std::string text;
  std::string shown;
};

void PrintTo(const SHOWN &shown, std::ostream *out) {
  *out << shown.name;
}

class ServerText : public testing::TestWithParam<SHOWN> {};

TEST_P(ServerText, ReachesTheTerminalWithoutControlCharacters) {
  EXPECT_EQ(PrintableText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ServerText,
    testing::Values(SHOWN{"Plain", "Paper jam in tray 2", "Paper jam in tray 2"},
                    SHOWN{"LineEndsAndEscape", "Jam\r\n\x1b[2J\x7F", "Jam   [2J "},
                    SHOWN{"Utf8Kept",
                          "Papierstau \xe2\x80\x93 F\xc3\xa4"
                          "cher",
                          "Papierstau \xe2\x80\x93 F\xc3\xa4"
                          "cher"},
                    // U+009B is the terminal's CSI, as the byte 0x9B is.
                    SHOWN{"C1AsUtf8",
                          "a\xc2\x9b"
                          "31mb\xc2\x85",
                          "a 31mb "},
                    SHOWN{"C1AsBytes",
                          "a\x9b"
                          "31m",
                          "a?31m"},
                    SHOWN{"Latin1",
                          "F\xe4"
                          "cher",
                          "F?cher"},
                    SHOWN{"Overlong", "\xc0\x9b\xe0\x80\x9b", "?????"},
                    SHOWN{"Surrogate", "\xed\xa0\x80", "???"},
                    SHOWN{"CutSequence", "ok\xe2\x80", "ok??"}),
    [](const testing::TestParamInfo<SHOWN> &each) { return std::string(each.param.name); });

TEST(KnownServers, TheServersFirstWholeLineGivesItsFingerprint) {
  pagelark::test::TempDir dir;
  const std::string server = "print.example:631";
  struct {
    const char *name;
    std::string file;
    std::string found;
  } cases[] = {
      {"first of two", "other:631 AA\nprint.example:631 BB\nprint.example:631 CC\n", "BB"},
      {"carriage return", "print.example:631 BB\r\n", "BB"},
      {"last line without end", "print.example:631 BB", "BB"},
      {"longer name", "print.example:6310 BB\n", ""},
      {"control characters", "print.example:631 B\x1b[2JB\n", "B [2JB"},
      // The rest of a line too long to be the file's own is no line.
      {"rest of a long line", std::string(600, 'x') + "print.example:631 BB\n", ""},
      {"after a long line", std::string(600, 'x') + "\nprint.example:631 BB\n", "BB"},
  };
  for (const auto &each : cases) {
    SCOPED_TRACE(each.name);
    EXPECT_EQ(KnownFingerprint(dir.Write("known", each.file), server), each.found);
  }
  EXPECT_EQ(KnownFingerprint(dir.Join("missing"), server), "");
}

}  // namespace
