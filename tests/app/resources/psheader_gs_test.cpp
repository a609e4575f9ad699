// PSHeader and Init run in Ghostscript acting as a job-server printer:
// the procedure set becomes resident and usable, Init ends the interpreter.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/printer/ghostscript.h"
#include "support/printer/ps_text.h"

namespace {

using pagelark::test::kEndOfJob;
using pagelark::test::ReadFile;

std::string Job(const std::string &text) {
  return text + kEndOfJob;
}

std::string Header(const std::string &password) {
  return pagelark::test::WithPassword(pagelark::test::ReadText("psheader.ps"), password);
}

void ExpectClean(const pagelark::test::GsResult &result) {
  EXPECT_TRUE(result.finished) << "Ghostscript did not finish in time";
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(result.out.find("Error"), std::string::npos) << result.out;
  EXPECT_EQ(result.err.find("Error"), std::string::npos) << result.err;
}

class HeaderPasswords : public testing::TestWithParam<std::string> {};

// The header leaves Win33Dict behind, holding its procedures; userdict gains
// nothing else but the quit that Ghostscript itself puts there at each
// exitserver.
TEST_P(HeaderPasswords, HeaderMakesWin33DictResident) {
  pagelark::test::TempDir dir;
  const std::string stream =
      Job("serverdict begin 0 exitserver /Before [userdict {pop} forall /Before /quit] def\n") +
      Job(Header(GetParam())) +
      Job("(RESIDENT ) print Win33Dict /bd known =only ( ) print Win33Dict /CB known =only\n"
          "( ) print Win33Dict length 290 le =only\n"
          "userdict { pop false Before { 2 index eq or } forall\n"
          "  { pop } { ( ) print =only } ifelse } forall (\\n) print flush\n");
  const auto result = pagelark::test::RunGhostscript(pagelark::test::PrinterArgs({"-dNODISPLAY"}),
                                                     stream, dir.Path());
  ExpectClean(result);
  EXPECT_NE(result.out.find("RESIDENT true true true Win33Dict\n"), std::string::npos)
      << result.out;
}

INSTANTIATE_TEST_SUITE_P(Passwords, HeaderPasswords, testing::Values("0", "12345", "(secret)"));

// A page that calls the resident procedures: a font re-encoded to the
// Windows character set, aligned text, and shapes in the y-down space
// that SU sets up (72 units an inch, so a unit is a pixel at 72 dpi).
const char kDocument[] =
    "Win33Dict begin\n"
    "/HelvA /Helvetica RE\n"
    "BD 72 BP\n"
    "/HelvA 20 SFF\n"
    "100 100 (Caf\\351 \\200\\226\\337) TS\n"
    "300 140 m (Centre) CT\n"
    "500 180 m (Right) RT\n"
    "100 220 m (a b c) 200 JT\n"
    "100 250 m (Under) UL\n"
    "0 0 0 SB 0 0 0 SP\n"
    "100 300 200 50 RF\n"
    "NB 2 PW 100 400 200 50 RB HB\n"
    "400 425 60 25 EB\n"
    "1 PS 100 500 300 500 2 PLS 0 PS\n"
    "100 550 200 50 10 RR\n"
    "np 350 550 100 50 RP 4 HF\n"
    "gs 500 550 tr 40 40 sc 8 8 1 BI\n"
    "00000000FFFFFFFF\n"
    "gr\n"
    "gs 550 600 tr 40 20 sc 2 1 8 CI\n"
    "FF000000FF00\n"
    "gr\n"
    "50 650 m (MMMMMMMM) 50 620 20 40 TK\n"
    "100 700 m (abc) [30 30 30] XT\n"
    "EP ED\n"
    "end\n";

TEST(HeaderDocument, TextLandsWhereTheProceduresPutIt) {
  pagelark::test::TempDir dir;
  const std::string stream = Job(Header("0")) + Job(kDocument);
  const auto result = pagelark::test::RunGhostscript(
      pagelark::test::PrinterArgs({"-sDEVICE=txtwrite", "-dTextFormat=0", "-sOutputFile=page.txt"}),
      stream, dir.Path());
  ExpectClean(result);
  const auto spans = pagelark::test::ParseTxtwrite(ReadFile(dir.Path() + "/page.txt"));
  auto find = [&](const std::string &text) -> const pagelark::test::Span * {
    for (const auto &span : spans)
      if (span.text == text) return &span;
    ADD_FAILURE() << "no text \"" << text << "\"";
    return nullptr;
  };
  // Windows ANSI codes 0xE9, 0x80, 0x96, 0xDF: e acute, euro, en dash, sharp s.
  if (auto *s = find("Caf\u00e9 \u20ac\u2013\u00df")) {
    EXPECT_EQ(s->x, 100);
    EXPECT_EQ(s->y, 100);
    EXPECT_NEAR(s->size, 20, 0.01);
  }
  if (auto *s = find("Centre")) {
    EXPECT_NEAR((s->x + s->x1) / 2.0, 300, 1.5);
  }
  if (auto *s = find("Right")) {
    EXPECT_NEAR(s->x1, 500, 1);
  }
  if (auto *s = find("a b c")) {
    EXPECT_EQ(s->x, 100);
    EXPECT_NEAR(s->x1, 300, 1);
  }
  // Each character of XT starts 30 units after the one before.
  std::vector<int> xtChars;
  for (const auto &span : spans)
    if (span.y == 700) xtChars.insert(xtChars.end(), span.charX.begin(), span.charX.end());
  EXPECT_EQ(xtChars, (std::vector<int>{100, 130, 160}));
}

// Reads a binary PGM (P5) into rows of grey values.
struct Grey {
  int width = 0, height = 0;
  std::string pixels;
  int at(int x, int y) const {
    return static_cast<unsigned char>(pixels[static_cast<size_t>(y) * width + x]);
  }
};

// The next header field of a PGM, past blanks and # comments.
int PgmField(std::istream &in) {
  for (;;) {
    in >> std::ws;
    if (in.peek() != '#') break;
    in.ignore(1 << 16, '\n');
  }
  int value = 0;
  in >> value;
  return value;
}

Grey ReadPgm(const std::string &path) {
  Grey image;
  std::ifstream in(path, std::ios::binary);
  char magic[2] = {};
  in.read(magic, 2);
  EXPECT_EQ(std::string(magic, 2), "P5");
  image.width = PgmField(in);
  image.height = PgmField(in);
  EXPECT_EQ(PgmField(in), 255);
  in.get();
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  in.read(image.pixels.data(), static_cast<std::streamsize>(image.pixels.size()));
  EXPECT_TRUE(in.good()) << path;
  return image;
}

TEST(HeaderDocument, ShapesFillAndStrokeWhereAsked) {
  pagelark::test::TempDir dir;
  const std::string stream = Job(Header("0")) + Job(kDocument);
  const auto result = pagelark::test::RunGhostscript(
      pagelark::test::PrinterArgs({"-sDEVICE=pgmraw", "-r72", "-sOutputFile=page.pgm"}), stream,
      dir.Path());
  ExpectClean(result);
  const Grey page = ReadPgm(dir.Path() + "/page.pgm");
  ASSERT_EQ(page.width, 612);
  ASSERT_EQ(page.height, 792);
  const struct {
    int x, y, grey;
    const char *what;
  } probes[] = {
      {200, 325, 0, "inside the filled rectangle"},
      {50, 325, 255, "left of the filled rectangle"},
      {200, 290, 255, "above the filled rectangle"},
      {200, 425, 255, "inside the rectangle without brush"},
      {100, 425, 0, "on the left edge of that rectangle"},
      {400, 425, 0, "at the centre of the ellipse"},
      {455, 403, 255, "in the corner of the ellipse's box"},
      {200, 575, 0, "inside the rounded box"},
      {101, 551, 255, "in the rounded-off corner"},
      {520, 555, 0, "in the bitmap's dark top rows"},
      {520, 585, 255, "in the bitmap's light bottom rows"},
      {130, 252, 0, "on the underline"},
      {130, 256, 255, "below the underline"},
  };
  for (const auto &p : probes) EXPECT_EQ(page.at(p.x, p.y), p.grey) << p.what;
  // The hatched box holds both ink and paper.
  int inked = 0;
  for (int x = 355; x < 445; ++x) inked += page.at(x, 575) == 0;
  EXPECT_GT(inked, 5);
  EXPECT_LT(inked, 85);
  // The colour image: red on the left, green on the right, which is the
  // lighter of the two in grey.
  const int red = page.at(560, 610), green = page.at(580, 610);
  EXPECT_GT(red, 0);
  EXPECT_LT(red, green);
  EXPECT_LT(green, 255);
  // Text clipped to a box 20 units wide leaves no ink beyond it.
  int inBox = 0, pastBox = 0;
  for (int x = 50; x < 150; ++x) (x < 70 ? inBox : pastBox) += page.at(x, 648) == 0;
  EXPECT_GT(inBox, 0);
  EXPECT_EQ(pastBox, 0);
}

// Init leaves the job encapsulation and ends the interpreter: nothing after
// it runs, and Ghostscript exits normally.
class InitPasswords : public testing::TestWithParam<std::string> {};

TEST_P(InitPasswords, InitEndsTheInterpreter) {
  pagelark::test::TempDir dir;
  const std::string init =
      pagelark::test::WithPassword(pagelark::test::ReadText("init.ps"), GetParam());
  const std::string stream = Job(Header(GetParam())) + Job(init) + Job("(AFTER) = flush\n");
  const auto result = pagelark::test::RunGhostscript(pagelark::test::PrinterArgs({"-dNODISPLAY"}),
                                                     stream, dir.Path());
  ExpectClean(result);
  EXPECT_EQ(result.out.find("AFTER"), std::string::npos) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Passwords, InitPasswords, testing::Values("0", "12345", "(secret)"));

}  // namespace
