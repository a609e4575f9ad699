// The font files beside PFB: their kind by name and by content, what each
// writer puts on the port (a Type 42 font's strings and dictionary, a CFF
// font set's data), and the files refused with nothing sent.
#include "transmit/font_files.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <set>

#include "support/comm/transmit_fixture.h"
#include "support/made_fonts.h"
#include "support/pfb.h"

using namespace pagelark::test;

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct CONTENTKIND {
  std::string head;
  int kind;
};

TEST(FontKindTest, ContentShowsTheKind) {
  const CONTENTKIND cases[] = {
      {std::string("\x80\x01\x10\x00\x00\x00%!PS", 10), FONT_PFB},
      {"\x80\x02", FONT_PFB},  // a damaged PFB is still taken for one
      {"%!PS-AdobeFont-1.0: Utopia-Regular 001.001", FONT_PFA},
      {"%!FontType1-1.0: CMR10 003.002", FONT_PFA},
      {std::string("\x00\x01\x00\x00\x00\x10", 6), FONT_TRUETYPE},
      {std::string("true\x00\x10", 6), FONT_TRUETYPE},
      {std::string("OTTO\x00\x0c", 6), FONT_CFF},
      {std::string("ttcf\x00\x01", 6), FONT_COLLECTION},
      {"%!PS-Adobe-3.0", 0},
      {"%!PS-AdobeFon", 0},
      {"", 0},
  };
  for (const CONTENTKIND &c : cases) {
    EXPECT_EQ(FontKindOfContent((const BYTE *)c.head.data(), (DWORD)c.head.size()), c.kind)
        << c.head;
  }
}

struct NAMEKIND {
  const char *name;
  int kinds;
};

TEST(FontKindTest, NameClaimsKinds) {
  const NAMEKIND cases[] = {
      {"FONT.PFB", FONT_PFB},
      {"font.pfa", FONT_PFA},
      {"/usr/share/fonts/type1/urw-base35/C059-Roman.t1", FONT_PFB | FONT_PFA},
      {"DejaVuSans.ttf", FONT_TRUETYPE | FONT_CFF},
      {"C059-Roman.OTF", FONT_TRUETYPE | FONT_CFF},
      {"Noto.ttc", FONT_COLLECTION},
      {"Noto.otc", FONT_COLLECTION},
      {"page.ps", 0},
      {"fonts.ttf/readme", 0},
      {"ttf", 0},
  };
  for (const NAMEKIND &c : cases) EXPECT_EQ(FontKindOfName(c.name), c.kinds) << c.name;
  EXPECT_STREQ(FontKindName(FONT_TRUETYPE), "TrueType");
  EXPECT_STREQ(FontKindName(FONT_CFF), "OpenType CFF");
  EXPECT_STREQ(FontKindName(FONT_PFA), "Type 1 PFA");
}

// The bytes of the hexadecimal strings <...> of text, in order.
std::vector<std::string> HexStrings(const std::string &text) {
  std::vector<std::string> strings;
  for (size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open)) {
    size_t close = text.find('>', open);
    if (close == std::string::npos) break;
    std::string bytes;
    int high = -1;
    for (size_t k = open + 1; k < close; ++k) {
      char c = text[k];
      if (isspace((unsigned char)c)) continue;
      int digit = isdigit((unsigned char)c) ? c - '0' : c - 'A' + 10;
      if (high < 0) {
        high = digit;
      } else {
        bytes += (char)(high * 16 + digit);
        high = -1;
      }
    }
    strings.push_back(bytes);
    open = close;
  }
  return strings;
}

unsigned Get16(const std::string &data, size_t at) {
  return ((unsigned char)data[at] << 8) | (unsigned char)data[at + 1];
}

unsigned long Get32(const std::string &data, size_t at) {
  return ((unsigned long)Get16(data, at) << 16) | Get16(data, at + 2);
}

// Where an sfnt string may begin: at a table, or at a glyph inside glyf.
std::set<size_t> SplitPlaces(const std::string &sfnt) {
  std::set<size_t> places = {0};
  size_t tables = Get16(sfnt, 4);
  size_t glyf = 0;
  for (size_t i = 0; i < tables; ++i) {
    size_t entry = 12 + 16 * i;
    places.insert(Get32(sfnt, entry + 8));
    if (sfnt.compare(entry, 4, "glyf") == 0) glyf = Get32(sfnt, entry + 8);
  }
  std::string head = SfntTable(sfnt, "head");
  std::string loca = SfntTable(sfnt, "loca");
  bool longOffsets = Get16(head, 50) != 0;
  for (size_t at = 0; at + (longOffsets ? 4 : 2) <= loca.size(); at += longOffsets ? 4 : 2)
    places.insert(glyf + (longOffsets ? Get32(loca, at) : 2 * Get16(loca, at)));
  return places;
}

class FontWritersTest : public TransmitTest {
 protected:
  // The fonts are large: the calls are not traced.
  void SetUp() override {
    TransmitTest::SetUp();
    script->onCall = nullptr;
  }
  std::string Sent(const std::string &path, LONG face = 0) {
    script->calls.clear();
    EXPECT_EQ(SendFontFile(port, path.c_str(), face, kPreamble, hwnd), SEND_OK);
    return script->Written();
  }
  TempDir dir;
};

// The sfnts strings carry the face's tables whole, each string at most
// 65,534 bytes with its pad byte, begun only at a table or a glyph; the
// dictionary has the names, matrix and box of the face.
TEST_F(FontWritersTest, TrueTypeGoesAsType42) {
  std::string sent = Sent(kDejaVuSans);
  ASSERT_THAT(sent, StartsWith(std::string(kPreamble) + "%!PS-TrueTypeFont\n"));
  EXPECT_THAT(sent, HasSubstr("/FontName /DejaVuSans def\n/FontType 42 def\n/PaintType 0 def\n"
                              "/FontMatrix [1 0 0 1 0 0] def\n"));
  EXPECT_THAT(sent, HasSubstr("/Encoding StandardEncoding def\n"));
  EXPECT_THAT(sent, HasSubstr("/CharStrings"));
  EXPECT_THAT(sent, HasSubstr("dict dup begin\n/.notdef 0 def\n"));
  EXPECT_THAT(sent, HasSubstr("/FamilyName (DejaVu Sans) readonly def\n"));
  EXPECT_THAT(sent, ::testing::EndsWith("] def\nFontName currentdict end definefont pop\n"));

  std::vector<std::string> strings = HexStrings(sent.substr(sent.find("/sfnts [")));
  ASSERT_GE(strings.size(), 2u);
  std::string sfnt;
  std::vector<size_t> starts;
  for (const std::string &s : strings) {
    EXPECT_LE(s.size(), 65534u);
    EXPECT_EQ(s.size() % 2, 1u) << "even data and one pad byte";
    EXPECT_EQ(s.back(), '\0');
    starts.push_back(sfnt.size());
    sfnt += s.substr(0, s.size() - 1);
  }
  std::set<size_t> places = SplitPlaces(sfnt);
  for (size_t start : starts) EXPECT_TRUE(places.count(start)) << "a string begins at " << start;
  std::string file = ReadFile(kDejaVuSans);
  for (const char *tag : {"glyf", "head", "hhea", "hmtx", "loca", "maxp", "cvt ", "fpgm", "prep"})
    EXPECT_TRUE(SfntTable(sfnt, tag) == SfntTable(file, tag)) << tag;
  EXPECT_EQ(SfntTable(sfnt, "GSUB"), "") << "tables a printer does not use stay behind";
  std::string head = SfntTable(file, "head");
  char bbox[80];
  snprintf(bbox, sizeof bbox, "/FontBBox [%d %d %d %d]", (int16_t)Get16(head, 36),
           (int16_t)Get16(head, 38), (int16_t)Get16(head, 40), (int16_t)Get16(head, 42));
  EXPECT_THAT(sent, HasSubstr(bbox));
}

// Without glyph names in post, the names come from the Unicode cmap and
// the encoding is built of them.
TEST_F(FontWritersTest, GlyphsWithoutNamesAreNamedFromTheCmap) {
  std::string font = MakeUnnamedGlyphs(dir, kDejaVuSans, "unnamed.ttf");
  if (font.empty()) GTEST_SKIP() << "python3-fonttools is not installed";
  std::string sent = Sent(font);
  EXPECT_THAT(sent, HasSubstr("/.notdef 0 def\n"));
  EXPECT_THAT(sent, HasSubstr("/uni0041 "));
  EXPECT_THAT(sent, HasSubstr("dup 65 /uni0041 put\n"));
  EXPECT_THAT(sent, ::testing::Not(HasSubstr("StandardEncoding")));
}

// The CFF table whole, after the StartData line, all as hexadecimal text
// through ASCIIHexDecode.
TEST_F(FontWritersTest, OpenTypeCffGoesAsAFontSet) {
  std::string sent = Sent(kC059Otf);
  std::string intro = std::string(kPreamble) +
                      "%!PS-Adobe-3.0 Resource-FontSet\n"
                      "/FontSetInit /ProcSet findresource begin\n"
                      "currentfile /ASCIIHexDecode filter cvx exec\n";
  ASSERT_THAT(sent, StartsWith(intro));
  std::string cff = SfntTable(ReadFile(kC059Otf), "CFF ");
  ASSERT_FALSE(cff.empty());
  std::vector<std::string> data = HexStrings("<" + sent.substr(intro.size()));
  ASSERT_EQ(data.size(), 1u);
  std::string line = "/C059-Roman " + std::to_string(cff.size()) + " StartData ";
  EXPECT_TRUE(data[0] == line + cff);
  for (char c : sent) EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << "a byte not text";
}

// Each face of a collection is read and sent by its number.
TEST_F(FontWritersTest, CollectionSendsTheFaceAsked) {
  std::string ttc = MakeCollection(dir, {kDejaVuSans, kDejaVuSansBold}, "dejavu.ttc");
  if (ttc.empty()) GTEST_SKIP() << "python3-fonttools is not installed";
  FONTFACE face;
  ASSERT_EQ(ReadFontFace(ttc.c_str(), 1, &face), SEND_OK);
  EXPECT_EQ(face.faces, 2);
  EXPECT_EQ(face.kind, FONT_TRUETYPE);
  EXPECT_STREQ(face.psName, "DejaVuSans-Bold");
  EXPECT_THAT(Sent(ttc, 1), HasSubstr("/FontName /DejaVuSans-Bold def\n"));
  EXPECT_THAT(Sent(ttc, 0), HasSubstr("/FontName /DejaVuSans def\n"));
  EXPECT_EQ(ReadFontFace(ttc.c_str(), 2, &face), SEND_UNREADABLE);
}

struct REFUSED {
  const char *name;
  std::string content;
  LONG face;
  int result;
};

// A file whose name claims another kind, or that the reader cannot parse,
// is refused before a byte, the preamble included, reaches the port.
TEST_F(FontWritersTest, FilesThatAreNotTheirKindSendNothing) {
  std::string dejavu = ReadFile(kDejaVuSans);
  std::string pfb = ReadFile("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb");
  const REFUSED cases[] = {
      {"PFB.TTF", pfb, 0, SEND_NOTCLAIMED},
      {"TRUETYPE.PFA", dejavu, 0, SEND_NOTCLAIMED},
      {"TRUETYPE.PFB", dejavu, 0, SEND_NOTFONT},
      {"TRUETYPE.TTC", dejavu, 0, SEND_NOTCLAIMED},
      {"CUT.TTF", dejavu.substr(0, 2000), 0, SEND_UNREADABLE},
      {"JUNK.OTF", "hello", 0, SEND_UNREADABLE},
      {"JUNK.PFA", "hello", 0, SEND_NOTFONT},
      {"JUNK.T1", "hello", 0, SEND_NOTFONT},
      {"JUNK.PFB", "hello", 0, SEND_NOTFONT},
      {"FACE.TTF", dejavu, 1, SEND_UNREADABLE},
  };
  CurrentDir here(dir.Path());
  for (const REFUSED &c : cases) {
    dir.Write(c.name, c.content);
    script->calls.clear();
    EXPECT_EQ(SendFontFile(port, c.name, c.face, kPreamble, hwnd), c.result) << c.name;
    EXPECT_EQ(script->Written(), "") << c.name;
  }
  EXPECT_EQ(SendFontFile(port, "MISSING.TTF", 0, kPreamble, hwnd), SEND_NOTOPENED);
  // A table other than glyf that no string of /sfnts can hold.
  std::string longTable = MakeLongTable(dir, kDejaVuSans, "long.ttf");
  if (longTable.empty()) GTEST_SKIP() << "python3-fonttools is not installed";
  script->calls.clear();
  EXPECT_EQ(SendFontFile(port, longTable.c_str(), 0, kPreamble, hwnd), SEND_TOOBIG);
  EXPECT_EQ(script->Written(), "");
}

// A PFA, and a .t1 in either layout, go as a PFB's bytes would: the
// preamble, then the font; a PFB's stream is the one it always was.
TEST_F(FontWritersTest, TypeOneTextGoesAsItIs) {
  std::string pfbPath = "/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb";
  std::string pfa = MakePfa(dir, pfbPath, "nimbus.pfa");
  if (pfa.empty()) GTEST_SKIP() << "t1utils is not installed";
  std::string text = ReadFile(pfa);
  EXPECT_TRUE(Sent(pfa) == kPreamble + text);
  std::string t1 = dir.Write("nimbus.t1", text);
  EXPECT_TRUE(Sent(t1) == kPreamble + text);
  std::string pfb = ReadFile(pfbPath);
  std::string expected = FontDownload(pfb, kPreamble);
  EXPECT_TRUE(Sent(dir.Write("binary.t1", pfb)) == expected);
  EXPECT_TRUE(Sent(pfbPath) == expected);
}

}  // namespace
