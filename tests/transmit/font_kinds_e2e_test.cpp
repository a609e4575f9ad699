// Fonts of every kind downloaded to the virtual printer and used there: a
// PFA, a TrueType font, an OpenType CFF font and one face of a collection.
// The printer knows none of them (or, for the CFF font, only its resident
// Type 1 cousin) before the download; after it, a page set in the font uses
// the downloaded one, and every glyph stands where Ghostscript puts it when
// it reads the font file itself.
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

#include "support/comm/transmit_fixture.h"
#include "support/made_fonts.h"
#include "support/pfb.h"
#include "support/printer/virtual_printer.h"
#include "transmit/font_files.h"

using namespace pagelark::test;

namespace {

using ::testing::HasSubstr;

struct KIND {
  const char *name;
  const char *fontName;
  int fontType;
  const char *before;  // what the printer says of the name before the download
  LONG face;
};

void PrintTo(const KIND &kind, std::ostream *out) {
  *out << kind.name;
}

// Says what the printer holds under the name: its FontType, or none.
std::string QueryJob(const std::string &name) {
  return "/" + name + " /Font resourcestatus {pop pop /" + name +
         " findfont /FontType get ==} {(none) =} ifelse\n";
}

// A page in the font, after its FontType and FontName.
std::string PageJob(const std::string &name) {
  return "/" + name +
         " findfont dup /FontType get == dup /FontName get == 30 scalefont setfont\n"
         "72 700 moveto (ABCDEFGHIJKLMNOPQRSTUVWXYZ) show\n"
         "72 640 moveto (abcdefghijklmnopqrstuvwxyz) show\n"
         "72 580 moveto (0123456789 .,:;!?&@) show\n"
         "72 520 moveto (The quick brown fox jumps over the lazy dog.) show\n"
         "showpage\n";
}

// The glyphs of a txtwrite page: each character with its box.
std::vector<std::string> Glyphs(const std::string &page) {
  std::vector<std::string> glyphs;
  for (size_t at = page.find("<char "); at != std::string::npos; at = page.find("<char ", at + 1))
    glyphs.push_back(page.substr(at, page.find("/>", at) - at));
  return glyphs;
}

// The page as Ghostscript prints it with the font read from its file.
std::string ReferencePage(const TempDir &dir, const std::string &fontFile,
                          const std::string &name) {
  std::string page = dir.Write("reference.ps", PageJob(name));
  std::string out = dir.Join("reference.txt");
  std::string command = "gs -q -dSAFER -dNONATIVEFONTMAP -dBATCH -dNOPAUSE --permit-file-read='" +
                        fontFile + "' -sPAPERSIZE=letter -dFIXEDMEDIA -sDEVICE=txtwrite " +
                        "-dTextFormat=0 -o '" + out + "' -c \"(" + fontFile +
                        ") (r) file .loadfont\" -f '" + page + "' > /dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return ReadFile(out);
}

class FontKindsOnPrinterTest : public TransmitTest, public ::testing::WithParamInterface<KIND> {
 protected:
  // The font file of the kind, made in dir where it must be; empty when its
  // package is missing. reference: the file Ghostscript reads.
  std::string FontFile(const KIND &kind, std::string *reference) {
    std::string name = kind.name;
    if (name == "PFA") {
      *reference = MakePfa(dir, kPalladioPfb, "palladio.pfa");
      return *reference;
    }
    if (name == "TrueType") return *reference = kDejaVuSans;
    if (name == "OpenTypeCFF") return *reference = kC059Otf;
    *reference = kDejaVuSansBold;
    return MakeCollection(dir, {kDejaVuSans, kDejaVuSansBold}, "dejavu.ttc");
  }
  TempDir dir;
};

TEST_P(FontKindsOnPrinterTest, DownloadedFontSetsThePage) {
  const KIND &kind = GetParam();
  std::string reference;
  std::string font = FontFile(kind, &reference);
  if (font.empty() || !std::filesystem::exists(reference))
    GTEST_SKIP() << kind.name << ": a package that makes or holds the font is missing";
  VirtualPrinter printer;
  platform::UseProfileText("[targets]\nLPT2:=" + printer.Address() + "\n");
  dir.Write("QUERY.PS", QueryJob(kind.fontName));
  dir.Write("PAGE.PS", PageJob(kind.fontName));
  {
    CurrentDir here(dir.Path());
    const BYTE eoj = EOJ_CHAR;
    int16_t link = OpenComm("LPT2:", INQUEUE_SIZE, OUTQUEUE_SIZE);
    ASSERT_GE(link, 0);
    ASSERT_EQ(WriteComm(link, &eoj, 1), 1);
    EXPECT_EQ(SendMacroFile(link, "QUERY.PS", hwnd), SEND_OK);
    WriteComm(link, &eoj, 1);
    EXPECT_EQ(SendFontFile(link, font.c_str(), kind.face, kPreamble, hwnd), SEND_OK);
    WriteComm(link, &eoj, 1);
    EXPECT_EQ(SendMacroFile(link, "PAGE.PS", hwnd), SEND_OK);
    WriteComm(link, &eoj, 1);
    CloseComm(link);
  }
  ASSERT_TRUE(printer.WaitForJobs(3, std::chrono::seconds(120)));
  std::vector<PrinterJob> jobs = printer.Jobs();
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].backChannel, std::string(kind.before) + "\n");
  EXPECT_EQ(jobs[1].end, "ok") << jobs[1].backChannel;
  EXPECT_EQ(jobs[1].backChannel, "");
  EXPECT_EQ(jobs[2].backChannel,
            std::to_string(kind.fontType) + "\n/" + std::string(kind.fontName) + "\n");
  EXPECT_THAT(printer.ResidentFonts(), ::testing::Contains(kind.fontName));
  ASSERT_EQ(jobs[2].pages.size(), 1u);
  std::vector<std::string> printed = Glyphs(ReadFile(jobs[2].pages[0]));
  std::vector<std::string> expected = Glyphs(ReferencePage(dir, reference, kind.fontName));
  EXPECT_EQ(printed.size(), 26u + 26 + 19 + 44);
  EXPECT_EQ(printed, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FontKindsOnPrinterTest,
    ::testing::Values(KIND{"PFA", "TeXPalladioL-SC", 1, "none", 0},
                      KIND{"TrueType", "DejaVuSans", 42, "none", 0},
                      KIND{"OpenTypeCFF", "C059-Roman", 2, "1", 0},
                      KIND{"CollectionFace", "DejaVuSans-Bold", 42, "none", 1}),
    [](const ::testing::TestParamInfo<KIND> &each) { return std::string(each.param.name); });

}  // namespace
