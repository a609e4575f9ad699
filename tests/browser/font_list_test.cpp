// Type 1 listings of real fonts and of odd directories.
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

#include "platform/desktop.h"
#include "support/made_fonts.h"
#include "support/program/browser_fixture.h"

using namespace pagelark::test;

namespace {

// The file's name on disk that an entry's note gives before the kind of
// font in it; "<no kind>" when the note names no kind.
std::string NoteFile(const std::string &note) {
  for (const char *kind :
       {"Type 1 PFB", "Type 1 PFA", "TrueType", "OpenType CFF", "Collection", "(unreadable)"}) {
    std::string tail = std::string(" ") + kind;
    if (note.size() > tail.size() &&
        note.compare(note.size() - tail.size(), tail.size(), tail) == 0)
      return note.substr(0, note.size() - tail.size());
  }
  return "<no kind>";
}

class FontListTest : public BrowserTest {
 protected:
  // Every entry opens its own file, whose content is one of the files put
  // there under that entry's text, and its note names that file as it is
  // named on disk; returns the entries' texts.
  std::multiset<std::string> CheckEntries(const std::multimap<std::string, std::string> &files) {
    std::multiset<std::string> texts;
    std::set<LPARAM> data;
    std::set<std::string> contents;
    LPCSTR table = (LPCSTR)AppState.fontNameTable;
    for (int i = 0; i < ListCount(IDC_FONTLIST); i++) {
      std::string text = ListText(IDC_FONTLIST, i);
      std::string onDisk = NoteFile(ListNote(IDC_FONTLIST, i));
      texts.insert(text);
      LPARAM item = ItemData(IDC_FONTLIST, i);
      EXPECT_TRUE(data.insert(item).second) << text;
      EXPECT_GE((LPCSTR)item, table);
      EXPECT_LT((LPCSTR)item, table + ListCount(IDC_FONTLIST) * FONTNAME_ENTRY);
      EXPECT_EQ(((LPCSTR)item - table) % FONTNAME_ENTRY, 0);
      std::string name = EntryFile(i);
      EXPECT_LE(name.size(), 12u);
      std::string content = OpenByProgramName(name);
      bool found = false;
      for (auto [at, end] = files.equal_range(text); at != end; ++at)
        found |= at->second == content;
      EXPECT_TRUE(found) << "entry \"" << text << "\" opens " << name;
      EXPECT_EQ(ReadFile(dir_ / onDisk), content) << "entry \"" << text << "\" names " << onDisk;
      contents.insert(content);
    }
    EXPECT_EQ(contents.size(), (size_t)ListCount(IDC_FONTLIST)) << "two entries open one file";
    return texts;
  }
};

// Each font under its own name and under a long name with blanks, the one
// with its bytes, the other with a byte more, so that each entry's file is
// told apart. Every font is listed by its /FontName: from its first line,
// or from its clear text where that line names nothing (the Charter fonts).
TEST_F(FontListTest, DebianFontsAreListedByTheirFontNames) {
  std::vector<fs::path> fonts = DebianFonts();
  ASSERT_GE(fonts.size(), 40u) << "gsfonts and texlive-fonts-recommended must be installed";
  std::multimap<std::string, std::string> files;
  std::multiset<std::string> expected;
  bool charter = false;
  for (const fs::path &font : fonts) {
    std::string content = ReadFile(font);
    std::string text = ExpectedEntryText(content, "");
    EXPECT_EQ(text, FontNameKey(content).substr(0, 39)) << font;
    charter |= text == "CharterBT-Roman";
    Put(font.filename().string(), content);
    Put("Copy of " + font.stem().string() + " with a long name.pfb", content + "\n");
    files.emplace(text, content);
    files.emplace(text, content + "\n");
    expected.insert(text);
    expected.insert(text);
  }
  EXPECT_TRUE(charter) << "texlive-fonts-recommended must be installed";

  ListFonts();
  EXPECT_EQ(CheckEntries(files), expected);
  // In the order of the font names, not of the files.
  for (int i = 1; i < ListCount(IDC_FONTLIST); i++) {
    EXPECT_LE(lstrcmpi(ListText(IDC_FONTLIST, i - 1).c_str(), ListText(IDC_FONTLIST, i).c_str()), 0)
        << i;
  }
}

TEST_F(FontListTest, OddFilesNeitherCrashNorHang) {
  std::string font = ReadFile(DebianFonts().at(0));
  std::string text = ExpectedEntryText(font, "");
  Put("tiny.pfb", "\x80\x01");
  Put("nosecond.pfb", std::string("\x80\x01\x10\0\0\0%!PS-AdobeFont-1.0:", 25));
  Put("\x1b[31mred\x07.pfb", font);
  Put("lower.pFb", font + "x");
  fs::create_symlink(dir_ / "missing.pfb", dir_ / "dangling.pfb");
  Put("target.bin", "\x80\x01zz");
  fs::create_symlink(dir_ / "target.bin", dir_ / "link.pfb");
  ASSERT_EQ(mkfifo((dir_ / "fifo.pfb").c_str(), 0644), 0);
  fs::create_directory(dir_ / "x.pfb");
  Put("x.pfb/inner.pfb", font);
  Put(".hidden.pfb", font);
  Put("notafont.ps", font);
  // Long names whose extension only begins like the pattern's.
  for (const char *name : {"x.pfbak", "x.PFBX", "font.pfb_old"}) Put(name, font);
  // An unreadable file is listed under its file name.
  Put("locked.pfb", font + "locked");
  ASSERT_EQ(chmod((dir_ / "locked.pfb").c_str(), 0), 0);

  {
    FileModesApply modes;
    ASSERT_EQ(_lopen("LOCKED.PFB", READ), HFILE_ERROR) << "the file must be unreadable";
    ListFonts();
  }
  // A file that names no font is listed under its file name on disk.
  std::multimap<std::string, std::string> files = {
      {"tiny.pfb", "\x80\x01"},
      {"link.pfb", "\x80\x01zz"},
      {"nosecond.pfb", ReadFile(dir_ / "nosecond.pfb")},
      {text, font},
      {text, font + "x"},
      {"locked.pfb", font + "locked"}};
  EXPECT_EQ(CheckEntries(files), (std::multiset<std::string>{"tiny.pfb", "link.pfb", "nosecond.pfb",
                                                             text, text, "locked.pfb"}));
  for (int i = 0; i < ListCount(IDC_FONTLIST); i++) {
    for (char c : EntryFile(i)) EXPECT_GE((unsigned char)c, 0x20) << "control character in a name";
  }
}

// The entries of a listing keep naming their files whatever the directory
// gains or loses afterwards: a file that sorts earlier comes, a listed one
// goes; the gone one's entry opens nothing, every other entry its own file,
// and a new listing names the newcomer apart.
TEST_F(FontListTest, EntriesKeepNamingTheirFilesAsTheDirectoryChanges) {
  std::string font = ReadFile(DebianFonts().at(0));
  for (const char *name : {"Nimbus Bold.pfb", "Nimbus Italic.pfb", "Nimbus Regular.pfb"})
    Put(name, font + name);
  ListFonts();
  ASSERT_EQ(ListCount(IDC_FONTLIST), 3);
  std::map<std::string, std::string> before;  // entry's 8.3 name: its content
  for (int i = 0; i < 3; i++) before[EntryFile(i)] = OpenByProgramName(EntryFile(i));
  Put("Nimbus Aaa.pfb", font + "newcomer");
  fs::remove(dir_ / "Nimbus Italic.pfb");
  for (const auto &[name, content] : before) {
    bool gone = content == font + "Nimbus Italic.pfb";
    EXPECT_EQ(OpenByProgramName(name), gone ? "<cannot open " + name + ">" : content) << name;
  }
  ListFonts();
  ASSERT_EQ(ListCount(IDC_FONTLIST), 3);
  for (int i = 0; i < 3; i++) {
    std::string name = EntryFile(i);
    std::string expected = before.count(name) ? before[name] : font + "newcomer";
    EXPECT_EQ(OpenByProgramName(name), expected) << name;
  }
}

struct LISTED {
  std::string text;
  std::string file;
  WORD face;
  std::string note;
  auto operator<=>(const LISTED &) const = default;
};

void PrintTo(const LISTED &entry, std::ostream *out) {
  *out << entry.text << " " << entry.file << " " << entry.face << " \"" << entry.note << "\"";
}

// Every kind of font file is listed by its PostScript name: Type 1 in
// either layout (.pfb, .pfa, .t1 of both), TrueType, OpenType CFF, and
// each face of a collection as an entry of its own; a font file the reader
// cannot parse by its file name; other files not at all. Each entry's note
// names its file as on disk and the kind of font it holds.
TEST_F(FontListTest, EveryKindIsListedByItsPostScriptName) {
  pagelark::test::TempDir made;
  std::string pfa = pagelark::test::MakePfa(made, pagelark::test::kPalladioPfb, "pal.pfa");
  std::string ttc = pagelark::test::MakeCollection(
      made, {pagelark::test::kDejaVuSans, pagelark::test::kDejaVuSansBold}, "dv.ttc");
  if (pfa.empty() || ttc.empty()) GTEST_SKIP() << "t1utils and python3-fonttools are needed";
  Put("nimbus.pfb", ReadFile("/usr/share/fonts/X11/Type1/NimbusSans-Regular.pfb"));
  Put("pal.pfa", ReadFile(pfa));
  Put("text.t1", ReadFile("/usr/share/fonts/type1/urw-base35/C059-Roman.t1"));
  Put("binary.t1", ReadFile("/usr/share/fonts/X11/Type1/P052-Bold.pfb"));
  Put("dejavu.ttf", ReadFile(pagelark::test::kDejaVuSans));
  Put("c059.otf", ReadFile(pagelark::test::kC059Otf));
  Put("faces.ttc", ReadFile(ttc));
  Put("broken.ttf", "not a font at all");
  Put("broken.pfa", "%!PS-AdobeFont-1.0:");
  Put("readme.txt", "nothing");
  Put("page.ps", "showpage");
  ListFonts();
  std::set<LISTED> listed;
  for (int i = 0; i < ListCount(IDC_FONTLIST); i++) {
    LPCSTR entry = (LPCSTR)ItemData(IDC_FONTLIST, i);
    listed.insert(
        {ListText(IDC_FONTLIST, i), entry, FontEntryFace(entry), ListNote(IDC_FONTLIST, i)});
  }
  EXPECT_EQ(listed,
            (std::set<LISTED>{{"NimbusSans-Regular", "NIMBUS.PFB", 0, "nimbus.pfb Type 1 PFB"},
                              {"TeXPalladioL-SC", "PAL.PFA", 0, "pal.pfa Type 1 PFA"},
                              {"C059-Roman", "TEXT.T1", 0, "text.t1 Type 1 PFA"},
                              {"P052-Bold", "BINARY.T1", 0, "binary.t1 Type 1 PFB"},
                              {"DejaVuSans", "DEJAVU.TTF", 0, "dejavu.ttf TrueType"},
                              {"C059-Roman", "C059.OTF", 0, "c059.otf OpenType CFF"},
                              {"DejaVuSans", "FACES.TTC", 0, "faces.ttc TrueType"},
                              {"DejaVuSans-Bold", "FACES.TTC", 1, "faces.ttc TrueType"},
                              {"broken.ttf", "BROKEN.TTF", 0, "broken.ttf (unreadable)"},
                              {"broken.pfa", "BROKEN.PFA", 0, "broken.pfa Type 1 PFA"}}));
}

TEST_F(FontListTest, EmptyOrFailedListingsLeaveNoTable) {
  Put("a.pfb", ReadFile(DebianFonts().at(0)));
  long before = platform::GetMemoryCounters().localBlocks;
  ListFonts();
  ASSERT_EQ(ListCount(IDC_FONTLIST), 1);
  ASSERT_NE(AppState.fontNameTable, nullptr);

  platform::FailNextAllocations(1);
  ListFonts();
  platform::FailNextAllocations(0);
  EXPECT_EQ(ListCount(IDC_FONTLIST), 0);
  EXPECT_EQ(AppState.fontNameTable, nullptr);
  EXPECT_EQ(platform::GetMemoryCounters().localBlocks, before);

  ListFonts();
  ASSERT_EQ(ListCount(IDC_FONTLIST), 1);
  fs::remove(dir_ / "a.pfb");
  ListFonts();
  EXPECT_EQ(ListCount(IDC_FONTLIST), 0);
  EXPECT_EQ(AppState.fontNameTable, nullptr);
  EXPECT_EQ(platform::GetMemoryCounters().localBlocks, before);
  EXPECT_FALSE(platform::SnapshotDesktop().waitCursor);
}

std::string NumberedName(int number) {
  char name[32];
  snprintf(name, sizeof name, "f%05d.pfb", number);
  return name;
}

// The table is counted in 32 bits: a directory of more files than a 16-bit
// block holds (4095), or than a 16-bit index reaches (32,767 and 65,535),
// lists every font, each entry naming its own file, and the list selects
// and reports all of them.
TEST_F(FontListTest, EveryFileIsListedWhateverTheirNumber) {
  const int kOldLimit = 0xFFFF / FONTNAME_ENTRY;
  fs::path font = Put("f00000.pfb", ReadFile(DebianFonts().at(0)));
  int made = 1;
  for (int files : {kOldLimit, kOldLimit + 1, 10000, 70000}) {
    SCOPED_TRACE(files);
    // Links to a copy of the font for each 50,000 files (a file takes
    // fewer than 65,000 links).
    for (; made < files; made++) {
      fs::path name = dir_ / NumberedName(made);
      if (made % 50000 == 0)
        fs::copy_file(font, name);
      else
        fs::create_hard_link(dir_ / NumberedName(made - made % 50000), name);
    }
    SetDlgItemText(window(), IDC_COUNT, "3");
    ListFonts();
    EXPECT_EQ(DlgText(IDC_COUNT), "0");
    EXPECT_FALSE(platform::SnapshotDesktop().waitCursor);
    ASSERT_EQ(ListCount(IDC_FONTLIST), files);
    std::set<std::string> names;
    for (int i = 0; i < files; i++) names.insert(EntryFile(i));
    EXPECT_EQ(names.size(), (size_t)files);
    std::string last = NumberedName(files - 1);
    for (char &c : last) c = (char)toupper(c);
    EXPECT_EQ(*names.rbegin(), last);
    EXPECT_EQ(OpenByProgramName(last), ReadFile(font));
  }
  HWND list = GetDlgItem(window(), IDC_FONTLIST);
  SendMessage(list, LB_SETSEL, TRUE, -1);
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 70000);
  std::vector<int> selected(70001, -1);
  EXPECT_EQ(SendMessage(list, LB_GETSELITEMS, 70000, (LPARAM)selected.data()), 70000);
  EXPECT_EQ(selected[69999], 69999);
  EXPECT_EQ(selected[70000], -1);
  // Back under the old limit, the directory lists whole again.
  for (int i = kOldLimit; i < made; i++) fs::remove(dir_ / NumberedName(i));
  ListFonts();
  EXPECT_EQ(ListCount(IDC_FONTLIST), kOldLimit);
}

}  // namespace
