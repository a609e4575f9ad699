// The keeper of a printer's messages: picking "%%[ ... ]%%" out of the back
// channel across reads, keeping control characters out, and staying bounded
// however much the printer sends.
#include "printer_messages.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using platform::comm::PrinterMessages;

void Feed(PrinterMessages *messages, const std::string &bytes) {
  messages->Take(reinterpret_cast<const BYTE *>(bytes.data()), bytes.size());
}

std::string Given(const PrinterMessages &messages, int size = 8192) {
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '#');
  int length = messages.Copy(buffer.data(), size);
  EXPECT_EQ(buffer[static_cast<size_t>(length)], '\0');
  return std::string(buffer.data(), static_cast<size_t>(length));
}

struct READS {
  const char *name;
  std::vector<std::string> reads;
  std::string given;
};

// Test names show the case by name.
void PrintTo(const READS &reads, std::ostream *out) {
  *out << reads.name;
}

class MessagesOfReads : public testing::TestWithParam<READS> {};

TEST_P(MessagesOfReads, GivesTheCompleteMessages) {
  PrinterMessages messages;
  for (const std::string &read : GetParam().reads) Feed(&messages, read);
  EXPECT_EQ(Given(messages), GetParam().given);
}

const std::string kLong(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, MessagesOfReads,
    testing::Values(
        READS{"OneRead",
              {"%%[ Error: invalidaccess; OffendingCommand: exitserver ]%%\n"},
              "Error: invalidaccess; OffendingCommand: exitserver"},
        READS{"SplitInsideBothMarkers",
              {"%", "%[ Error: undefined; Offending", "Command: foo ]", "%", "%\n%%", "[ Flush",
               "ing: rest of job (to end-of-file) will be ignored ]%%"},
              "Error: undefined; OffendingCommand: foo\n"
              "Flushing: rest of job (to end-of-file) will be ignored"},
        READS{"TextAroundIsNoMessage",
              {"GPL Ghostscript\n>>showpage, press <return> to continue<<\n100 % done [x]\n",
               "%%[ PrinterError: out of paper ]%%\ntrailing words ]%%"},
              "PrinterError: out of paper"},
        READS{"ControlCharactersNeverKept",
              {"%%[ Error: \x1b[2Jbad\x07\r\nname\x04; \x9b"
               "31m\x7f\x11\x13 ]%%"},
              "Error: [2Jbad  name; 31m"},
        READS{"UnterminatedGivesNothing", {"%%[ Error: stackoverflow; Offend"}, ""},
        READS{"UnterminatedThenANewOne",
              {"%%[ Flushing: cut off ", "%%[ Error: ioerror; OffendingCommand: read ]%%"},
              "Error: ioerror; OffendingCommand: read"},
        READS{
            "OverlongIsDropped", {"%%[ " + kLong + " ]%%", "%%[ status: idle ]%%"}, "status: idle"},
        READS{"EmptyIsDropped", {"%%[ ]%%%%[]%%%%[ status: busy ]%%"}, "status: busy"},
        READS{"ExtraPercentBeforeTheBracket", {"%%%[ status: waiting ]%%"}, "status: waiting"}),
    [](const testing::TestParamInfo<READS> &each) { return each.param.name; });

TEST(PrinterMessages, ByteByByteAsWhole) {
  std::string stream =
      "junk%%[ Error: typecheck; OffendingCommand: add ]%%\n"
      "%%[ Flushing: rest of job (to end-of-file) will be ignored ]%%\n";
  PrinterMessages whole, bytes;
  Feed(&whole, stream);
  for (char c : stream) Feed(&bytes, std::string(1, c));
  EXPECT_EQ(Given(bytes), Given(whole));
  EXPECT_EQ(Given(whole),
            "Error: typecheck; OffendingCommand: add\n"
            "Flushing: rest of job (to end-of-file) will be ignored");
}

struct COPY {
  int size;
  std::string given;
};

// The newest whole messages that fit; the newest cut when none fits.
TEST(PrinterMessages, CopiesTheNewestThatFit) {
  PrinterMessages messages;
  Feed(&messages, "%%[ one ]%%%%[ two ]%%%%[ three ]%%");
  for (const COPY &copy :
       {COPY{100, "one\ntwo\nthree"}, COPY{14, "one\ntwo\nthree"}, COPY{13, "two\nthree"},
        COPY{10, "two\nthree"}, COPY{9, "three"}, COPY{4, "thr"}, COPY{1, ""}}) {
    EXPECT_EQ(Given(messages, copy.size), copy.given) << "size " << copy.size;
  }
  char untouched = '#';
  EXPECT_EQ(messages.Copy(&untouched, 0), 0);
  EXPECT_EQ(untouched, '#');
}

// Megabytes of messages: what is held stays bounded, the newest message is
// given whole, and what is given starts at a whole message.
TEST(PrinterMessages, FloodOfMessagesStaysBounded) {
  PrinterMessages messages;
  std::string last;
  for (int i = 0; i < 100000; ++i) {
    last = "PrinterError: flood " + std::to_string(i);
    Feed(&messages, "%%[ " + last + " ]%%\r\n");
    ASSERT_LE(messages.Held(), 2 * PrinterMessages::kKeptBytes);
  }
  std::string given = Given(messages);
  EXPECT_LE(given.size(), PrinterMessages::kKeptBytes);
  EXPECT_GT(given.size(), PrinterMessages::kKeptBytes / 2);
  EXPECT_EQ(given.substr(given.size() - last.size()), last);
  EXPECT_EQ(given.rfind("PrinterError: flood ", 0), 0u);
}

// A message that never ends, megabytes long, holds no more than one message.
TEST(PrinterMessages, FloodWithoutAnEndStaysBounded) {
  PrinterMessages messages;
  Feed(&messages, "%%[ status: busy ]%%%%[ Error: ");
  std::string block(65536, 'y');
  for (int i = 0; i < 64; ++i) {
    Feed(&messages, block);
    ASSERT_LE(messages.Held(), 64 + PrinterMessages::kLongestMessage);
  }
  EXPECT_EQ(Given(messages), "status: busy");
}

}  // namespace
