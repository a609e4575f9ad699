// The keeper of a printer's messages: picking "%%[ ... ]%%" out of the back
// channel across reads, keeping control characters out, and staying bounded
// however much the printer sends.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "port.h"

namespace {

using platform::comm::PrinterMessages;

void Feed(PrinterMessages *messages, const std::string &bytes) {
  messages->Take(reinterpret_cast<const BYTE *>(bytes.data()), bytes.size());
}

struct READS {
  const char *name;
  std::vector<std::string> reads;
  std::string kept;
};

// Test names show the case by name.
void PrintTo(const READS &reads, std::ostream *out) {
  *out << reads.name;
}

class MessagesOfReads : public testing::TestWithParam<READS> {};

TEST_P(MessagesOfReads, KeepTheCompleteMessages) {
  PrinterMessages messages;
  for (const std::string &read : GetParam().reads) Feed(&messages, read);
  EXPECT_EQ(messages.Text(), GetParam().kept);
}

const std::string kLong(600, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, MessagesOfReads,
    testing::Values(
        READS{"OneRead",
              {"%%[ Error: invalidaccess; OffendingCommand: exitserver ]%%\n"},
              "%%[ Error: invalidaccess; OffendingCommand: exitserver ]%%\n"},
        READS{"SplitInsideBothMarkers",
              {"%", "%[ Error: undefined; Offending", "Command: foo ]", "%", "%\n%%", "[ Flush",
               "ing: rest of job (to end-of-file) will be ignored ]%%"},
              "%%[ Error: undefined; OffendingCommand: foo ]%%\n"
              "%%[ Flushing: rest of job (to end-of-file) will be ignored ]%%\n"},
        READS{"TextAroundIsNoMessage",
              {"GPL Ghostscript\n>>showpage, press <return> to continue<<\n100 % done [x]\n",
               "%%[ PrinterError: out of paper ]%%\ntrailing words ]%%"},
              "%%[ PrinterError: out of paper ]%%\n"},
        READS{"ControlCharactersNeverKept",
              {"%%[ Error: \x1b[2Jbad\x07\r\nname\x04; \x9b"
               "31m\x7f\x11\x13\xff ]%%"},
              "%%[ Error: [2Jbadname; 31m ]%%\n"},
        READS{"UnterminatedKeepsNothing", {"%%[ Error: stackoverflow; Offend"}, ""},
        READS{"UnterminatedThenANewOne",
              {"%%[ Flushing: cut off ", "%%[ Error: ioerror; OffendingCommand: read ]%%"},
              "%%[ Error: ioerror; OffendingCommand: read ]%%\n"},
        READS{"OverlongIsDropped",
              {"%%[ " + kLong + " ]%%", "%%[ status: idle ]%%"},
              "%%[ status: idle ]%%\n"},
        READS{"ExtraPercentBeforeTheBracket",
              {"%%%[ status: waiting ]%%"},
              "%%[ status: waiting ]%%\n"}),
    [](const testing::TestParamInfo<READS> &each) { return each.param.name; });

TEST(PrinterMessages, ByteByByteAsWhole) {
  std::string stream =
      "junk%%[ Error: typecheck; OffendingCommand: add ]%%\n"
      "%%[ Flushing: rest of job (to end-of-file) will be ignored ]%%\n";
  PrinterMessages whole, bytes;
  Feed(&whole, stream);
  for (char c : stream) Feed(&bytes, std::string(1, c));
  EXPECT_EQ(bytes.Text(), whole.Text());
  EXPECT_EQ(whole.Text(),
            "%%[ Error: typecheck; OffendingCommand: add ]%%\n"
            "%%[ Flushing: rest of job (to end-of-file) will be ignored ]%%\n");
}

// Megabytes of messages: what is held stays bounded, the newest message is
// kept whole, and what is kept starts at a whole message.
TEST(PrinterMessages, FloodOfMessagesStaysBounded) {
  PrinterMessages messages;
  std::string last;
  for (int i = 0; i < 100000; ++i) {
    last = "%%[ PrinterError: flood " + std::to_string(i) + " ]%%";
    Feed(&messages, last + "\r\n");
    ASSERT_LE(messages.Held(), PrinterMessages::kKept + 3);
  }
  std::string kept = messages.Text();
  EXPECT_LE(kept.size(), PrinterMessages::kKept);
  EXPECT_GT(kept.size(), PrinterMessages::kKept - 100);
  EXPECT_EQ(kept.substr(kept.size() - last.size() - 1), last + "\n");
  EXPECT_EQ(kept.rfind("%%[ PrinterError: flood ", 0), 0u);
}

// A message that never ends, megabytes long, holds no more than one message.
TEST(PrinterMessages, FloodWithoutAnEndStaysBounded) {
  PrinterMessages messages;
  Feed(&messages, "%%[ status: busy ]%%%%[ Error: ");
  std::string block(65536, 'y');
  for (int i = 0; i < 64; ++i) {
    Feed(&messages, block);
    ASSERT_LE(messages.Held(), 64u + 512);
  }
  EXPECT_EQ(messages.Text(), "%%[ status: busy ]%%\n");
}

}  // namespace
