// Reading a printer's answer to the query job from made answers: what is
// taken, what is dropped, and when an answer counts as whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "jobs/printer_query.h"

namespace {

// Checks how ParsePrinterAnswer reads a printer's reply, using message text built here instead of
// a port. Single messages are joined into an answer whose begin and end carry a tag, the parser
// runs on freshly cleared holds, and the tests compare its result and what the holds kept. A
// result of 1 means a whole answer and -1 one that is not.
std::string Line(const std::string &kind, const std::string &value) {
  return "%%[ Pagelark: " + kind + " " + value + " ]%%\n";
}

const char kTag[] = "0c0ffee1";

// A whole answer with the given font lines between its begin and end.
std::string Answer(const std::vector<std::string> &fontLines, int endCount = -1,
                   const std::string &tag = kTag) {
  std::string text = Line("begin", tag) + Line("product", "Laser 600") +
                     Line("version", "2011.110") + Line("revision", "3") +
                     Line("vm", "120000 4000000");
  for (const std::string &line : fontLines) text += line;
  // A negative endCount writes the true number of lines. Giving 2 with a single font line makes an
  // end that counted more than arrived, as when part of the answer is lost.
  return text + Line("end", tag + " " + std::to_string(endCount < 0 ? fontLines.size() : endCount));
}

struct Parsed {
  int result;
  std::unique_ptr<PRINTERHOLDS> holds = std::make_unique<PRINTERHOLDS>();
};

Parsed Parse(const std::string &messages) {
  Parsed parsed;
  *parsed.holds = PRINTERHOLDS{};
  // The parser is asked for kTag each time, so an Answer built with another tag plays the reply to
  // a different question.
  parsed.result = ParsePrinterAnswer(messages.c_str(), kTag, parsed.holds.get());
  return parsed;
}

// "memory:NAME" or "disk:NAME", in the order held.
std::vector<std::string> Fonts(const PRINTERHOLDS &holds) {
  std::vector<std::string> fonts;
  fonts.reserve(holds.fontCount);
  for (int i = 0; i < holds.fontCount; ++i) {
    fonts.push_back(std::string(holds.fonts[i].where == HELD_DISK ? "disk:" : "memory:") +
                    holds.fonts[i].name);
  }
  return fonts;
}

TEST(PrinterAnswer, WholeAnswerGivesNameMemoryAndSortedFonts) {
  Parsed p = Parse("%%[ status: idle ]%%\n" +
                   Answer({Line("memory", "Times-Roman"), Line("disk", "fonts/Optima"),
                           Line("memory", "Courier"), Line("memory", "Courier"),
                           Line("disk", "fonts/Courier")}) +
                   "%%[ Error: none ]%%\n");
  ASSERT_EQ(p.result, 1);
  EXPECT_TRUE(p.holds->answered);
  EXPECT_STREQ(p.holds->product, "Laser 600");
  EXPECT_STREQ(p.holds->version, "2011.110");
  EXPECT_STREQ(p.holds->revision, "3");
  EXPECT_EQ(FreePrinterMemory(p.holds.get()), 4000000u - 120000u);
  // Five font lines leave four entries: the repeated Courier in memory is held once, while the one
  // on disk stays separate. Memory comes before disk, names are sorted within each, and the fonts/
  // prefix is gone.
  EXPECT_EQ(Fonts(*p.holds), (std::vector<std::string>{"memory:Courier", "memory:Times-Roman",
                                                       "disk:Courier", "disk:Optima"}));
  // The index is the place in the sorted list, not the order of arrival. The whole name must
  // match, so "Times" does not find Times-Roman.
  EXPECT_EQ(FindHeldFont(p.holds.get(), "Times-Roman"), 1);
  EXPECT_EQ(FindHeldFont(p.holds.get(), "Times"), -1);
}

// Lines that are no well-formed answer are dropped, and the rest is kept.
TEST(PrinterAnswer, MalformedLinesAreDropped) {
  struct Case {
    const char *name;
    std::string line;
  };
  const Case cases[] = {
      {"delimiter in a name", Line("memory", "Bad(Name")},
      {"slash in a name", Line("memory", "/Courier")},
      {"blank in a name", Line("memory", "Two Words")},
      {"empty name", Line("memory", "")},
      {"eight-bit name", Line("memory", "Caf\xe9")},
      {"control character", Line("memory", "Es\x1b[2Jc")},
      {"name too long", Line("memory", std::string(128, 'N'))},
      {"disk name outside fonts/", Line("disk", "etc/passwd")},
      {"disk name with a folder", Line("disk", "fonts/a/b")},
      {"no closing bracket", "%%[ Pagelark: memory Loose\n"},
      {"another program's message", "%%[ Other: memory Courier ]%%\n"},
  };
  for (const Case &c : cases) {
    // Helvetica comes first in each answer, so a list with it alone shows that the bad line was
    // dropped without taking the good one along. The result is left unchecked here.
    Parsed p = Parse(Answer({Line("memory", "Helvetica"), c.line}));
    EXPECT_EQ(Fonts(*p.holds), (std::vector<std::string>{"memory:Helvetica"})) << c.name;
  }
}

TEST(PrinterAnswer, FiguresAndTextsThatAreNoneAreDropped) {
  // The figures must be exactly two numbers, the first no larger than the second: "400 12" would
  // make the free memory negative. 4294967296 is one more than 32 bits can hold.
  const char *const memories[] = {"12 x", "-1 400", "400 12",        "99999999999 1",
                                  "12",   "",       "12 4294967296", "1 2 3"};
  for (const char *vm : memories) {
    Parsed p = Parse(Line("begin", kTag) + Line("vm", vm) + Line("end", kTag + std::string(" 0")));
    EXPECT_FALSE(p.holds->knowsMemory) << vm;
    EXPECT_EQ(FreePrinterMemory(p.holds.get()), 0u) << vm;
  }
  // A control character or an overlong text empties only its own field. The answer still counts as
  // whole, since its end matches the zero font lines sent.
  Parsed p = Parse(Line("begin", kTag) + Line("product", "Bell\x07Laser") +
                   Line("version", std::string(40, '9')) + Line("end", kTag + std::string(" 0")));
  EXPECT_EQ(p.result, 1);
  EXPECT_STREQ(p.holds->product, "");
  EXPECT_STREQ(p.holds->version, "");
}

// An answer counts only from its begin to its end, and only when its end
// counted every font line that came.
TEST(PrinterAnswer, WholenessOfTheAnswer) {
  struct Case {
    const char *name;
    std::string messages;
    int result;
    std::vector<std::string> fonts;
  };
  // In "no end" the first four lines take 133 characters, so the cut at 150 falls inside the vm
  // line and no font line is left. The end's count is held against the font lines that came, not
  // the names kept: "A(b" is dropped, yet two lines came and two were counted, so that answer is
  // whole.
  const Case cases[] = {
      {"nothing", "", -1, {}},
      {"only status lines", "%%[ status: idle ]%%\n", -1, {}},
      {"no end", Answer({Line("memory", "Courier")}).substr(0, 150), -1, {}},
      {"end without begin",
       Line("memory", "Courier") + Line("end", kTag + std::string(" 1")),
       -1,
       {}},
      {"another question's answer only", Answer({Line("memory", "Old")}, -1, "feedf00d"), -1, {}},
      {"another question's answer before ours",
       Answer({Line("memory", "Old")}, -1, "feedf00d") + Answer({Line("memory", "New")}),
       1,
       {"memory:New"}},
      {"ours cut, then another's end",
       Line("begin", kTag) + Line("memory", "Mine") + Line("end", "feedf00d 1"),
       -1,
       {"memory:Mine"}},
      {"cut: fewer font lines than counted",
       Answer({Line("memory", "Courier")}, 2),
       -1,
       {"memory:Courier"}},
      {"a dropped name still counts",
       Answer({Line("memory", "A(b"), Line("memory", "Symbol")}),
       1,
       {"memory:Symbol"}},
      {"the last answer wins",
       Answer({Line("memory", "Old")}) + Answer({Line("memory", "New")}),
       1,
       {"memory:New"}},
      {"lines after the end are not taken",
       Answer({Line("memory", "Courier")}) + Line("memory", "Late"),
       1,
       {"memory:Courier"}},
      {"end count that is no number",
       Line("begin", kTag) + Line("end", kTag + std::string(" x")),
       -1,
       {}},
  };
  for (const Case &c : cases) {
    Parsed p = Parse(c.messages);
    EXPECT_EQ(p.result, c.result) << c.name;
    // The fonts are compared for failed answers too: a cut one returns -1 but leaves Courier in
    // the holds, so a filled list is no sign of a whole answer.
    EXPECT_EQ(Fonts(*p.holds), c.fonts) << c.name;
  }
}

// A printer with more fonts than are kept: the first ones are kept, the
// answer is still whole.
TEST(PrinterAnswer, MoreFontsThanKept) {
  std::vector<std::string> lines;
  lines.reserve(HOLDS_MAXFONTS + 10);
  // Numbering from 100000 gives the names the same length, so their order as text is also their
  // order of arrival.
  for (int i = 0; i < HOLDS_MAXFONTS + 10; ++i)
    lines.push_back(Line("memory", "F" + std::to_string(100000 + i)));
  Parsed p = Parse(Answer(lines));
  // The end counts all HOLDS_MAXFONTS + 10 lines, so a result of 1 shows that lines beyond the
  // limit are still counted though their names are not stored.
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.holds->fontCount, HOLDS_MAXFONTS);
}

}  // namespace
