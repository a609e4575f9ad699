// The PFB reader on made files: the segments it finds in a font, and for
// each kind of file that is no font, the outcome, where it was found and by
// how many bytes a segment runs past the end.
#include "transmit/font_segments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds one PFB segment: the marker byte 0x80, the type, a four-byte length with the lowest byte
// first, then the data. The length written is claimed, whatever the size of data, so a case can
// promise more bytes than follow: a claim of 43 over "abc" runs 40 past the end.
std::string Segment(int type, const std::string &data, size_t claimed) {
  std::string header = {'\x80', static_cast<char>(type)};
  for (int i = 0; i < 4; ++i) header += static_cast<char>((claimed >> (8 * i)) & 0xFF);
  return header + data;
}

std::string Segment(int type, const std::string &data) {
  return Segment(type, data, data.size());
}

const std::string kClear = Segment(1, "%!FontType1\n");  // 18 bytes
// The literal becomes a std::string up to its first zero byte, so the sample data must hold none.
const std::string kBinary = Segment(2, "\x01\x02\x03");  // 9 bytes
const std::string kTrailer = Segment(1, "cleartomark\n");
// The end segment is a marker and a type alone, with no length field, so Segment() cannot build
// it.
const std::string kEnd = "\x80\x03";

struct Walked {
  int problem;
  // Taken from the whole-file check, not from the stepwise walk.
  DWORD offset, excess;
  // Lengths leave out the six header bytes, and the end segment is not listed.
  std::vector<std::pair<int, DWORD>> segments;  // type and length, in order
};

// Reads the file twice, each time with its own FONTWALK: segment by segment to collect the list,
// then through CheckFontSegments for the outcome.
Walked Walk(const std::string &file) {
  const BYTE *bytes = reinterpret_cast<const BYTE *>(file.data());
  Walked out{};
  FONTWALK walk;
  StartFontWalk(&walk);
  FONTSEGMENT segment;
  // Zero and negative results both end the loop; walk.problem tells them apart afterwards.
  while (NextFontSegment(bytes, static_cast<DWORD>(file.size()), &walk, &segment) > 0) {
    EXPECT_LE(segment.offset + segment.length, file.size());
    out.segments.push_back({segment.type, segment.length});
  }
  FONTWALK checked;
  out.problem = CheckFontSegments(bytes, static_cast<DWORD>(file.size()), &checked);
  out.offset = checked.problemOffset;
  out.excess = checked.excess;
  // The two readings must agree, with one exception: a missing binary segment is reported only by
  // the whole-file check, while the stepwise walk still ends with PFB_FONT.
  EXPECT_EQ(walk.problem == PFB_FONT, out.problem == PFB_FONT || out.problem == PFB_NOBINARY);
  return out;
}

TEST(FontSegmentsTest, AFontIsReadToItsEndAndWhatFollowsTheTrailerEndsIt) {
  const std::vector<std::pair<int, DWORD>> three = {{1, 12}, {2, 3}, {1, 12}};
  struct Case {
    const char *name;
    std::string file;
    std::vector<std::pair<int, DWORD>> segments;
  } cases[] = {
      {"clear, binary, trailer, end", kClear + kBinary + kTrailer + kEnd, three},
      {"no end segment", kClear + kBinary + kTrailer, three},
      {"binary split in two",
       kClear + kBinary + kBinary + kTrailer + kEnd,
       {{1, 12}, {2, 3}, {2, 3}, {1, 12}}},
      {"a lone marker after the trailer", kClear + kBinary + kTrailer + "\x80", three},
      {"an unknown type after the trailer", kClear + kBinary + kTrailer + Segment(9, "x"), three},
      {"text after the trailer", kClear + kBinary + kTrailer + "junk", three},
      {"a length past the end after the trailer",
       kClear + kBinary + kTrailer + Segment(1, "ab", 100), three},
      {"segments after the end segment", kClear + kBinary + kEnd + kTrailer, {{1, 12}, {2, 3}}},
      {"the binary part ends the data", kClear + kBinary, {{1, 12}, {2, 3}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Walked w = Walk(c.file);
    EXPECT_EQ(w.problem, PFB_FONT);
    // The list shows that nothing after the trailer or the end segment was taken for a segment,
    // which the outcome alone would not.
    EXPECT_EQ(w.segments, c.segments);
  }
}

TEST(FontSegmentsTest, EachKindOfMalformedFileHasItsOwnOutcome) {
  // Offsets name the start of the offending segment's header: 18 after the clear text, 27 after
  // the binary part. Without any binary segment it is where the end segment stands, 18 + 6 + 4 =
  // 28.
  const DWORD afterClear = static_cast<DWORD>(kClear.size());
  const DWORD afterBinary = afterClear + static_cast<DWORD>(kBinary.size());
  struct Case {
    const char *name;
    std::string file;
    int problem;
    DWORD offset, excess;
  } cases[] = {
      {"empty file", "", PFB_NOBINARY, 0, 0},
      {"plain text", "%!PS-AdobeFont-1.0\n", PFB_BADMARKER, 0, 0},
      {"junk where the binary segment begins", kClear + "junk" + kBinary, PFB_BADMARKER, afterClear,
       0},
      {"bad marker after the binary part, before any trailer", kClear + kBinary + "?" + kTrailer,
       PFB_BADMARKER, afterBinary, 0},
      {"unknown type before the trailer", kClear + Segment(5, "x") + kBinary, PFB_BADTYPE,
       afterClear, 0},
      {"binary data cut short by 40 bytes", kClear + Segment(2, "abc", 43), PFB_PASTEND, afterClear,
       40},
      {"first length past the end by 65,532",
       Segment(1, "abc").replace(2, 4, std::string("\xFF\xFF\x00\x00", 4)), PFB_PASTEND, 0, 65532},
      {"header cut after 4 bytes", kClear + kBinary.substr(0, 4), PFB_PASTEND, afterClear, 2},
      {"a lone marker before the trailer", kClear + "\x80", PFB_PASTEND, afterClear, 5},
      {"no binary segment", kClear + Segment(1, "more") + kEnd, PFB_NOBINARY, afterClear + 10, 0},
      {"a binary segment before any clear text", kBinary + kClear + kEnd, PFB_BINARYFIRST, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Walked w = Walk(c.file);
    EXPECT_EQ(w.problem, c.problem);
    EXPECT_EQ(w.offset, c.offset);
    // Excess also counts missing header bytes: a header cut after 4 of its 6 bytes gives 2, a lone
    // marker 5. Outcomes other than PFB_PASTEND leave it 0.
    EXPECT_EQ(w.excess, c.excess);
  }
}

}  // namespace
