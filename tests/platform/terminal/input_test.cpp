// The terminal's input decoder: keys, characters and mouse reports from
// the bytes a terminal sends, whole or in pieces, with nothing of a cut or
// unknown sequence ever arriving as typed text.
#include "terminal/input.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/user.h"

namespace {

using platform::terminal::InputDecoder;
using platform::terminal::InputEvent;
using platform::terminal::KeyName;
using platform::terminal::MouseReport;

// Gives an event as one line of text, so that whole lists compare at once and a failure can be
// read. Mouse cells are row first, counted from 0. A character of 0 is left out, so a plain Up is
// just "key 38".
std::string Describe(const InputEvent &e) {
  if (e.kind == InputEvent::Mouse) {
    // Indexed by the report's kind, so the names must stay in the order of that enum's values.
    static const char *const kinds[] = {"ignored", "press", "wheel-up", "wheel-down"};
    return std::string("mouse ") + kinds[e.mouse.kind] + " " + std::to_string(e.mouse.row) + "," +
           std::to_string(e.mouse.col) + (e.mouse.shift ? " shift" : "") +
           (e.mouse.ctrl ? " ctrl" : "");
  }
  std::string s = "key " + std::to_string(e.key.vk);
  if (e.key.shift) s += " shift";
  if (e.key.ctrl) s += " ctrl";
  if (e.key.alt) s += " alt";
  if (e.key.ch) s += std::string(" '") + e.key.ch + "'";
  return s;
}

// What the decoder gives for the pieces, fed one after the other; after
// each piece the complete events are taken, after the last the escape
// delay is over.
std::vector<std::string> Decode(const std::vector<std::string> &pieces) {
  // Up is listed twice because terminals send ESC [ A or, in application mode, ESC O A. A sequence
  // such as ESC [ 99 z is unknown to the decoder because this table lacks it.
  InputDecoder decoder({{"\033[A", KeyName{VK_UP, false, false, false}},
                        {"\033OA", KeyName{VK_UP, false, false, false}},
                        {"\033[1;2B", KeyName{VK_DOWN, true, false, false}},
                        {"\033[21~", KeyName{VK_F10, false, false, false}}});
  std::vector<std::string> out;
  InputEvent e;
  for (const std::string &piece : pieces) {
    // Next without its second argument leaves a cut sequence waiting for the next piece. Passing
    // true this early would turn the first piece of ESC, "[", "A" into the Escape key.
    decoder.Feed(piece.data(), piece.size());
    while (decoder.Next(&e)) out.push_back(Describe(e));
  }
  while (decoder.Next(&e, true)) out.push_back(Describe(e));
  EXPECT_FALSE(decoder.Partial());
  return out;
}

class InputDecoderTest : public ::testing::Test {
 protected:
  // A program starts in the "C" locale, where the C library does not read the bytes c3 a9 as one
  // character. The setting holds for the whole process.
  void SetUp() override { std::setlocale(LC_CTYPE, "C.UTF-8"); }
};

TEST_F(InputDecoderTest, KeysCharactersAndMouseReports) {
  const std::string up = "key " + std::to_string(VK_UP);
  const std::string esc = "key " + std::to_string(VK_ESCAPE) + " '\x1b'";
  const struct {
    const char *what;
    // SGR reports count from 1, column first: "0;10;5" is row 4, column 9. Button 81 is 64 + 16 +
    // 1: wheel, Ctrl, down. Classic reports add 32 to each value: "*" is 42, column 10, and "%" is
    // 37, row 5, so again 4,9.
    std::vector<std::string> pieces;
    std::vector<std::string> events;
  } cases[] = {
      {"a sequence whole", {"\033[A"}, {up}},
      {"a sequence in three pieces, as over a slow link", {"\033", "[", "A"}, {up}},
      {"the application form", {"\033OA"}, {up}},
      {"a modified key", {"\033[1;2B"}, {"key " + std::to_string(VK_DOWN) + " shift"}},
      {"a VT220 function key", {"\033[2", "1~"}, {"key " + std::to_string(VK_F10)}},
      {"Escape alone, once the delay is over", {"\033"}, {esc}},
      {"two Escapes", {"\033\033"}, {esc, esc}},
      {"Escape before a sequence", {"\033\033[A"}, {esc, up}},
      {"Alt with a letter", {"\033x"}, {"key 88 alt 'x'"}},
      {"Alt with '['", {"\033["}, {"key 0 alt '['"}},
      {"a cut sequence is dropped, not typed", {"\033[1;"}, {}},
      {"an unknown sequence is dropped", {"\033[99zq"}, {"key 81 'q'"}},
      {"a control character ends a sequence, which is dropped",
       {"\033[1\x01q"},
       {"key 65 ctrl '\x01'", "key 81 'q'"}},
      {"Ctrl+Space, which terminals send as NUL",
       {std::string(1, '\0')},
       {"key " + std::to_string(VK_SPACE) + " ctrl ' '"}},
      {"UTF-8 in pieces", {"\xc3", "\xa9"}, {"key 0 '\xe9'"}},
      {"a cut UTF-8 character is dropped", {"\xc3"}, {}},
      {"SGR press and release",
       {"\033[<0;10;5M\033[<0;10;5m"},
       {"mouse press 4,9", "mouse ignored 4,9"}},
      {"SGR press in pieces", {"\033[<0;1", "0;5", "M"}, {"mouse press 4,9"}},
      {"SGR wheel with Ctrl", {"\033[<81;3;2M"}, {"mouse wheel-down 1,2 ctrl"}},
      {"SGR motion", {"\033[<32;3;2M"}, {"mouse ignored 1,2"}},
      {"SGR press with Shift", {"\033[<4;200;100M"}, {"mouse press 99,199 shift"}},
      {"classic press and release",
       {"\033[M !!\033[M#!!"},
       {"mouse press 0,0", "mouse ignored 0,0"}},
      {"classic press in pieces", {"\033[M", " ", "*%"}, {"mouse press 4,9"}},
      {"classic wheel up", {"\033[M`*%"}, {"mouse wheel-up 4,9"}},
  };
  for (const auto &c : cases) EXPECT_EQ(Decode(c.pieces), c.events) << c.what;
}

TEST_F(InputDecoderTest, ACutSequenceWaitsForItsRest) {
  InputDecoder decoder({{"\033[A", KeyName{VK_UP, false, false, false}}});
  InputEvent e;
  for (const char *piece : {"\033", "[", "<0;1"}) {
    decoder.Feed(piece, std::char_traits<char>::length(piece));
    // The one decoder collects all the pieces, so the last round holds ESC [ < 0 ; 1. No event may
    // come out yet, and Partial tells the caller that bytes are still waiting.
    EXPECT_FALSE(decoder.Next(&e)) << piece;
    EXPECT_TRUE(decoder.Partial()) << piece;
  }
}

}  // namespace
