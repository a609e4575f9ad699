// Type 1 listings of real fonts and of odd directories.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <map>
#include <set>

#include "platform/desktop.h"
#include "support/made_fonts.h"
#include "support/program/browser_fixture.h"

using namespace pagelark::test;

namespace {

// While it lives, files are read as their modes say, by root too: the
// capabilities that pass over file modes are off.
class FileModesApply {
 public:
  FileModesApply() {
    syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    syscall(SYS_capset, &header_, reduced);
  }
  ~FileModesApply() { syscall(SYS_capset, &header_, saved_); }
  FileModesApply(const FileModesApply &) = delete;
  FileModesApply &operator=(const FileModesApply &) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
};

class FontListTest : public BrowserTest {
 protected:
  // Every entry opens its own file, whose content is one of the files put
  // there under that entry's text; returns the entries' texts.
  std::multiset<std::string> CheckEntries(const std::multimap<std::string, std::string> &files) {
    std::multiset<std::string> texts;
    std::set<LPARAM> data;
    std::set<std::string> contents;
    LPCSTR table = (LPCSTR)AppState.fontNameTable;
    for (int i = 0; i < ListCount(IDC_FONTLIST); i++) {
      std::string text = ListText(IDC_FONTLIST, i);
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
  // A file that names no font is listed under its file name.
  std::multimap<std::string, std::string> files = {
      {"TINY.PFB", "\x80\x01"},
      {"LINK.PFB", "\x80\x01zz"},
      {"NOSECOND.PFB", ReadFile(dir_ / "nosecond.pfb")},
      {text, font},
      {text, font + "x"},
      {"LOCKED.PFB", font + "locked"}};
  EXPECT_EQ(CheckEntries(files), (std::multiset<std::string>{"TINY.PFB", "LINK.PFB", "NOSECOND.PFB",
                                                             text, text, "LOCKED.PFB"}));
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
  auto operator<=>(const LISTED &) const = default;
};

void PrintTo(const LISTED &entry, std::ostream *out) {
  *out << entry.text << " " << entry.file << " " << entry.face;
}

// Every kind of font file is listed by its PostScript name: Type 1 in
// either layout (.pfb, .pfa, .t1 of both), TrueType, OpenType CFF, and
// each face of a collection as an entry of its own; a font file the reader
// cannot parse by its file name; other files not at all.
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
    listed.insert({ListText(IDC_FONTLIST, i), entry, FontEntryFace(entry)});
  }
  EXPECT_EQ(listed, (std::set<LISTED>{{"NimbusSans-Regular", "NIMBUS.PFB", 0},
                                      {"TeXPalladioL-SC", "PAL.PFA", 0},
                                      {"C059-Roman", "TEXT.T1", 0},
                                      {"P052-Bold", "BINARY.T1", 0},
                                      {"DejaVuSans", "DEJAVU.TTF", 0},
                                      {"C059-Roman", "C059.OTF", 0},
                                      {"DejaVuSans", "FACES.TTC", 0},
                                      {"DejaVuSans-Bold", "FACES.TTC", 1},
                                      {"BROKEN.TTF", "BROKEN.TTF", 0},
                                      {"BROKEN.PFA", "BROKEN.PFA", 0}}));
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
