// FontList printed by Ghostscript: the sorted names in two columns, the
// pages, the memory line, the names skipped and the fonts on disk. A setup
// job made resident with exitserver decides which fonts the printer holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "support/printer/ghostscript.h"
#include "support/printer/ps_text.h"

namespace {

using pagelark::test::kEndOfJob;
using pagelark::test::Span;

constexpr int kPageHeight = 792;  // letter, so that y from the top is 792 - y
const char kTitle[] = "Fonts Resident in Printer";

struct Listing {
  pagelark::test::GsResult run;
  std::vector<Span> spans;
};

// Runs the setup job, then FontList, in dir; fonts/ below dir may be read.
Listing PrintFontList(const pagelark::test::TempDir &dir, const std::string &setup) {
  const std::string stream = "serverdict begin 0 exitserver\n" + setup + kEndOfJob +
                             pagelark::test::ReadText("fontlist.ps") + kEndOfJob;
  Listing listing;
  listing.run = pagelark::test::RunGhostscript(
      pagelark::test::PrinterArgs({"--permit-file-read=fonts/", "-sDEVICE=txtwrite",
                                   "-dTextFormat=0", "-sOutputFile=list.txt"}),
      stream, dir.Path());
  EXPECT_TRUE(listing.run.finished);
  EXPECT_EQ(listing.run.exitCode, 0) << listing.run.out << listing.run.err;
  EXPECT_EQ(listing.run.out.find("Error"), std::string::npos) << listing.run.out;
  listing.spans = pagelark::test::ParseTxtwrite(pagelark::test::ReadFile(dir.Path() + "/list.txt"));
  return listing;
}

// A setup job that replaces the printer's font directory by one holding
// exactly these names, so that Ghostscript's own fonts stay out of the list.
std::string OwnFontDirectory(const std::vector<std::string> &names) {
  std::string setup = "/FontDirectory " + std::to_string(names.size() + 1) + " dict def\n";
  for (const auto &name : names) setup += "FontDirectory (" + name + ") cvn null put\n";
  return setup;
}

struct Page {
  std::vector<const Span *> titles, names;
  const Span *memory = nullptr;
  std::string memoryText;
};

// Sorts the spans of each page into title, names (column by column, top
// down) and the memory line with the runs that continue it.
std::vector<Page> Pages(const std::vector<Span> &spans) {
  std::vector<Page> pages;
  for (const auto &span : spans) {
    if (span.page >= static_cast<int>(pages.size())) pages.resize(span.page + 1);
    Page &page = pages[span.page];
    if (span.text == kTitle)
      page.titles.push_back(&span);
    else if (span.text.rfind("Remaining usable memory:", 0) == 0)
      page.memory = &span;
  }
  for (const auto &span : spans) {
    Page &page = pages[span.page];
    if (span.text == kTitle || &span == page.memory) continue;
    if (page.memory && span.y == page.memory->y && span.x >= page.memory->x1)
      page.memoryText += span.text;
    else
      page.names.push_back(&span);
  }
  for (auto &page : pages) {
    if (page.memory) page.memoryText = page.memory->text + page.memoryText;
    std::stable_sort(page.names.begin(), page.names.end(), [](const Span *a, const Span *b) {
      return a->x != b->x ? a->x < b->x : a->y < b->y;
    });
  }
  return pages;
}

std::vector<std::string> ListedNames(const std::vector<Page> &pages) {
  std::vector<std::string> names;
  for (const auto &page : pages)
    for (const Span *span : page.names) names.push_back(span->text);
  return names;
}

void ExpectTitles(const std::vector<Page> &pages) {
  for (size_t p = 0; p < pages.size(); ++p) {
    ASSERT_EQ(pages[p].titles.size(), 1u) << "page " << p;
    EXPECT_EQ(pages[p].titles[0]->x, 90);
    EXPECT_EQ(kPageHeight - pages[p].titles[0]->y, 720);
    EXPECT_EQ(pages[p].titles[0]->font, "Helvetica");
    EXPECT_NEAR(pages[p].titles[0]->size, 11, 0.01);
  }
}

struct Place {
  int page, x, y;  // y in default user space
  bool operator==(const Place &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Place &p) {
  return out << "page " << p.page << " at " << p.x << "," << p.y;
}

// Where the name with this index goes: 75 rows of 9 points from 696 down,
// the second column at 310, 150 names a page.
Place NamePlace(int index) {
  const int onPage = index % 150;
  return {index / 150, onPage < 75 ? 90 : 310, 696 - 9 * (onPage % 75)};
}

// The memory line stands 27 points below the last name, or where the next
// name would have gone plus 18 points down when the column or page is full.
Place MemoryPlace(int count) {
  if (count == 0) return {0, 90, 678};
  const Place last = NamePlace(count - 1);
  if (last.y - 9 >= 30) return {last.page, last.x, last.y - 27};
  if (last.x == 90) return {last.page, 310, 678};
  return {last.page + 1, 90, 678};
}

class FontListLayout : public testing::TestWithParam<int> {};

TEST_P(FontListLayout, NamesSortedInColumnsAndMemoryLineAfterThem) {
  const int count = GetParam();
  std::vector<std::string> names;
  // Inserted in an order unrelated to the sorted one.
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "F%03d-Test", (i * 37) % count);
    names.push_back(name);
  }
  pagelark::test::TempDir dir;
  const Listing listing = PrintFontList(dir, OwnFontDirectory(names));
  const auto pages = Pages(listing.spans);
  const Place memory = MemoryPlace(count);
  ASSERT_EQ(static_cast<int>(pages.size()), memory.page + 1);
  ExpectTitles(pages);

  std::sort(names.begin(), names.end());
  EXPECT_EQ(ListedNames(pages), names);
  int index = 0;
  for (size_t p = 0; p < pages.size(); ++p) {
    for (const Span *span : pages[p].names) {
      EXPECT_EQ((Place{static_cast<int>(p), span->x, kPageHeight - span->y}), NamePlace(index))
          << span->text;
      EXPECT_NEAR(span->size, 9, 0.01);
      ++index;
    }
  }
  const Page &last = pages.back();
  ASSERT_NE(last.memory, nullptr);
  EXPECT_EQ((Place{memory.page, last.memory->x, kPageHeight - last.memory->y}), memory);
  EXPECT_NEAR(last.memory->size, 9, 0.01);
  EXPECT_TRUE(std::regex_match(last.memoryText,
                               std::regex("Remaining usable memory:  [1-9][0-9]*  bytes\\.")))
      << last.memoryText;
  for (size_t p = 0; p + 1 < pages.size(); ++p) EXPECT_EQ(pages[p].memory, nullptr);
}

INSTANTIATE_TEST_SUITE_P(NameCounts, FontListLayout, testing::Values(0, 7, 75, 76, 150));

// Only names that begin with a capital letter are listed; byte order puts
// capitals before small letters and a prefix before its longer names.
TEST(FontListNames, OnlyCapitalInitialsInByteOrder) {
  pagelark::test::TempDir dir;
  const Listing listing = PrintFontList(
      dir, OwnFontDirectory({"Times-Roman", "lowercase", "1Digit", "@At", "[Bracket", "Z", "A",
                             "Times", "Times-Bold", "Symbol", "_Private", "TimesZ"}));
  EXPECT_EQ(ListedNames(Pages(listing.spans)),
            (std::vector<std::string>{"A", "Symbol", "Times", "Times-Bold", "Times-Roman", "TimesZ",
                                      "Z"}));
}

// The fonts the interpreter really holds, with fonts defined by a job.
TEST(FontListNames, ListsFontsDefinedInThePrinter) {
  pagelark::test::TempDir dir;
  const char setup[] =
      "/MakeFont { 10 dict begin /FontType 3 def /FontMatrix [.001 0 0 .001 0 0] def\n"
      "/FontBBox [0 0 1000 1000] def /Encoding 256 array def\n"
      "0 1 255 { Encoding exch /.notdef put } for\n"
      "/BuildChar { pop pop 500 0 setcharwidth } def currentdict end definefont pop } def\n"
      "/Pagelark-Test-B MakeFont /Pagelark-Test-A MakeFont /pagelark-test-small MakeFont\n";
  const Listing listing = PrintFontList(dir, setup);
  const auto names = ListedNames(Pages(listing.spans));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  const auto a = std::find(names.begin(), names.end(), "Pagelark-Test-A");
  EXPECT_NE(a, names.end());
  EXPECT_TRUE(a != names.end() && a + 1 != names.end() && a[1] == "Pagelark-Test-B");
  for (const auto &name : names) EXPECT_TRUE(name[0] >= 'A' && name[0] <= 'Z') << name;
}

const std::string kDisk("/D\0\0\0\0", 6);

// Files under fonts/ are listed with "/D" and four NULs, whatever their
// first letter; a font in memory and on disk comes twice, memory first.
TEST(FontListDisk, DiskFontsMarkedAndSortedWithTheOthers) {
  pagelark::test::TempDir dir;
  for (const char *file : {"fonts/Courier", "fonts/alpha", "fonts/Zeta-Disk", "fonts/1st"})
    dir.Write(file, "");
  const Listing listing = PrintFontList(dir, OwnFontDirectory({"Courier", "Abc", "zed"}));
  EXPECT_EQ(ListedNames(Pages(listing.spans)),
            (std::vector<std::string>{"1st" + kDisk, "Abc", "Courier", "Courier" + kDisk,
                                      "Zeta-Disk" + kDisk, "alpha" + kDisk}));
}

// A printer without filenameforall lists its memory only.
TEST(FontListDisk, NoDiskListingWithoutFilenameforall) {
  pagelark::test::TempDir dir;
  dir.Write("fonts/Courier", "");
  const std::string hide =
      "/where { dup /filenameforall eq { pop false } { //where exec } ifelse } bind def\n";
  const Listing listing = PrintFontList(dir, hide + OwnFontDirectory({"Courier", "Abc"}));
  EXPECT_EQ(ListedNames(Pages(listing.spans)), (std::vector<std::string>{"Abc", "Courier"}));
}

// FontList is an ordinary job: its definitions are gone after it.
TEST(FontListJob, LeavesNothingBehind) {
  pagelark::test::TempDir dir;
  const std::string stream = pagelark::test::ReadText("fontlist.ps") + kEndOfJob +
                             "(LEFT ) print [/vmmax /vmused /str /$sort /SortInit /Insert "
                             "/PrefixWalk /FontsSort&Print /ctext /title] false exch "
                             "{ userdict exch known or } forall =only (\\n) print flush\n" +
                             kEndOfJob;
  const auto result = pagelark::test::RunGhostscript(
      pagelark::test::PrinterArgs({"-sDEVICE=txtwrite", "-sOutputFile=list.txt"}), stream,
      dir.Path());
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("LEFT false\n"), std::string::npos) << result.out;
}

}  // namespace
