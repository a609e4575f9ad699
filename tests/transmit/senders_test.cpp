// The file senders' byte streams on the scripted port, with movable blocks
// that really move, every block freed, and files that must send nothing.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "support/comm/transmit_fixture.h"
#include "support/pfb.h"
#include "support/temp_dir.h"

using namespace pagelark::test;

namespace {

// One segment of a font file, and the end segment.
std::string Segment(int type, const std::string &data) {
  return pagelark::test::Pfb().Segment(type, data).Bytes();
}
const std::string kEnd = pagelark::test::Pfb().End().Bytes();

// Lowers, on this thread and while it lives, the privilege that lets root
// read a file without read permission, so that such a file really cannot be
// read when the tests run as root.
class WithoutReadOverride {
 public:
  WithoutReadOverride() {
    // Version 3 of the header uses two data structures, hence the arrays of two. If the read
    // fails, lowered_ stays false and the destructor restores nothing.
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    // Either capability alone lets root read the file, so both are cleared. Their numbers are
    // below 32, which puts them in the first structure. Only the effective set changes; the
    // permitted set keeps them, and so the destructor can raise them again.
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutReadOverride() {
    if (lowered_) syscall(SYS_capset, &header_, saved_);
  }
  // True when a file without read permission cannot be read now.
  bool Unprivileged() const { return lowered_ || geteuid() != 0; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
};

class SendersTest : public TransmitTest {
 protected:
  void SetUp() override {
    TransmitTest::SetUp();
    platform::SetMemoryChecking(true);
    // Taken after the base fixture is set up, so that blocks it may hold are not counted as leaks
    // of a sender.
    before = platform::GetMemoryCounters();
  }
  // Every test in this fixture thereby also checks that the senders freed and unlocked all they
  // took, on their failure paths as well.
  void TearDown() override {
    platform::MemoryCounters after = platform::GetMemoryCounters();
    EXPECT_EQ(after.localBlocks, before.localBlocks);
    EXPECT_EQ(after.globalBlocks, before.globalBlocks);
    EXPECT_EQ(after.lockedGlobal, before.lockedGlobal);
    platform::SetMemoryChecking(false);
    // Cancels a failure that was armed but not used, which would otherwise hit an allocation of
    // the next test.
    platform::FailNextAllocations(0);
    TransmitTest::TearDown();
  }

  // The order of these members matters: dir and here are initialized from those above them, and
  // here is destroyed before temp. The tests open their files by bare name.
  pagelark::test::TempDir temp;
  std::string dir = temp.Path();
  pagelark::test::CurrentDir here{dir};
  platform::MemoryCounters before{};
};

struct FontCase {
  const char *name;
  std::string file;
  std::string port;  // after the preamble
  int pumps;         // passes of the writer's waits: one a run
};

// The runs of hexadecimal text that l2 binary bytes make.
int HexRuns(size_t l2) {
  // One chunk of text holds HEXCHUNK_SIZE / 2 bytes at two digits each, and the division rounds
  // up: 0 bytes make no run, a full half chunk makes one, and one byte more makes two.
  return static_cast<int>((l2 + HEXCHUNK_SIZE / 2 - 1) / (HEXCHUNK_SIZE / 2));
}

std::vector<FontCase> FontCases() {
  const std::string clear = "%!PS-AdobeFont-1.0: Test 001\n/FontName /Test def\neexec\r";
  const std::string trailer = std::string(512, '0') + "\ncleartomark\n";
  std::vector<FontCase> cases;
  // Binary parts within a chunk, of one chunk and one more byte, and over
  // several blocks of the file.
  for (size_t l2 : {0, 1, HEXCHUNK_SIZE / 2, HEXCHUNK_SIZE / 2 + 1, 2 * SEND_BLOCK + 4464}) {
    // With l2 = 0 the file still has a binary segment, only an empty one. It counts as a font and
    // goes out in two runs, clear text and trailer.
    const std::string binary = BinaryBytes(l2);
    cases.push_back({"three segments",
                     pagelark::test::Pfb().Text(clear).Binary(binary).Text(trailer).End().Bytes(),
                     std::string(clear).append(Hex(binary)).append(trailer), 1 + HexRuns(l2) + 1});
  }
  const std::string a = BinaryBytes(300), b = BinaryBytes(200);
  // Each binary segment begins a run of its own, so the 300 and 200 bytes are not joined into one
  // chunk.
  cases.push_back({"binary split over two segments",
                   Segment(1, clear) + Segment(2, a) + Segment(2, b) + Segment(1, trailer) + kEnd,
                   clear + Hex(a) + Hex(b) + trailer, 1 + 1 + 1 + 1});
  // Longer than SEND_BLOCK by the length of clear, so the clear text takes two runs.
  const std::string longClear = clear + std::string(SEND_BLOCK, 'x');
  cases.push_back({"clear text longer than a block",
                   Segment(1, longClear) + Segment(2, a) + Segment(1, trailer) + kEnd,
                   longClear + Hex(a) + trailer, 2 + 1 + 1});
  // Once the trailer has been read, a byte that is no marker ends the font without an error.
  // Neither the text nor the Ctrl-D after it may reach the port.
  cases.push_back({"bytes after the trailer, no end segment",
                   Segment(1, clear) + Segment(2, a) + Segment(1, trailer) + "garbage\x04",
                   clear + Hex(a) + trailer, 1 + 1 + 1});
  cases.push_back({"a lone marker byte after the trailer",
                   Segment(1, clear) + Segment(2, a) + Segment(1, trailer) + "\x80",
                   clear + Hex(a) + trailer, 1 + 1 + 1});
  cases.push_back({"an unknown segment type after the trailer",
                   Segment(1, clear) + Segment(2, a) + Segment(1, trailer) + Segment(7, "x"),
                   clear + Hex(a) + trailer, 1 + 1 + 1});
  // A font may lack its trailer: the walk ends at the end of the data, and having seen a binary
  // segment is enough.
  cases.push_back({"end of data after the binary part", Segment(1, clear) + Segment(2, a),
                   clear + Hex(a), 1 + 1});
  // Nothing after the end segment belongs to the font, not even a well-formed trailer.
  cases.push_back({"segments after the end segment",
                   Segment(1, clear) + Segment(2, a) + kEnd + Segment(1, trailer), clear + Hex(a),
                   1 + 1});
  return cases;
}

TEST_F(SendersTest, FontGoesOutAsPreambleClearTextHexAndTrailer) {
  for (const FontCase &c : FontCases()) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.file.size()) + " bytes");
    temp.Write("FONT.PFB", c.file);
    StartTrace();
    EXPECT_EQ(SendTypeOneFont(port, "FONT.PFB", kPreamble, hwnd), SEND_OK);
    ASSERT_FALSE(script->calls.empty());
    // The preamble goes in one call, and the font's first byte follows it.
    EXPECT_EQ(script->calls[0].bytes, kPreamble);
    EXPECT_EQ(script->Written(), kPreamble + c.port);
    // The expected count has no term for the preamble, so its write must not add a pump.
    EXPECT_EQ(static_cast<int>(std::count(trace.begin(), trace.end(), 'P')), c.pumps);
  }
}

TEST_F(SendersTest, HexTextHasNoBlanksLineEndsOrLowerCase) {
  std::string every;
  for (int i = 0; i < 256; ++i) every += static_cast<char>(i);
  temp.Write("ALL.PFB", Segment(1, "a") + Segment(2, every) + Segment(1, "z") + kEnd);
  // The file was written as ALL.PFB, so this also checks that a name is found whatever its case.
  EXPECT_EQ(SendTypeOneFont(port, "all.pfb", kPreamble, hwnd), SEND_OK);
  // Skips the preamble and the one byte "a" of clear text; 256 bytes then make 512 digits.
  std::string hex = script->Written().substr(std::strlen(kPreamble) + 1, 512);
  EXPECT_EQ(hex.substr(0, 8), "00010203");
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // Byte 0x0A stands at digit 20. A line feed must come out as its two digits and not as a line
  // end.
  EXPECT_EQ(hex.substr(0x0A * 2, 2), "0A");
  EXPECT_EQ(hex.substr(510), "FF");
}

TEST_F(SendersTest, FilesThatAreNoFontSendNothing) {
  const std::string clear = Segment(1, "%!PS-AdobeFont-1.0: Bad\n");
  const std::string binary = Segment(2, BinaryBytes(100));
  // The first truncated file keeps the 6 header bytes and 44 of the 100 data bytes, the second
  // only 4 bytes of a header. The overlong length reads as 65535 with three bytes behind it;
  // replace is given the count 4 because the literal contains NULs.
  struct Bad {
    const char *name;
    std::string content;
  } cases[] = {
      {"empty file", ""},
      {"text file", "%!PS-AdobeFont-1.0: Plain text\n/FontName /Plain def\n"},
      {"truncated in the binary segment", (clear + binary).substr(0, clear.size() + 50)},
      {"truncated in a header", clear + binary.substr(0, 4)},
      {"first length past the end", Segment(1, "abc").replace(2, 4, "\xFF\xFF\x00\x00", 4)},
      {"no binary segment", clear + Segment(1, "more") + kEnd},
      {"unknown segment type", clear + Segment(5, "x") + binary + kEnd},
      {"no marker where the binary segment begins", clear + "junk" + binary + kEnd},
      {"a binary segment before any clear text", binary + clear + kEnd},
  };
  for (const Bad &c : cases) {
    SCOPED_TRACE(c.name);
    temp.Write("BAD.PFB", c.content);
    StartTrace();
    EXPECT_EQ(SendTypeOneFont(port, "BAD.PFB", kPreamble, hwnd), SEND_NOTFONT);
    // Not even the preamble may go out, so the sender has to check the segments before its first
    // write.
    EXPECT_EQ(script->calls.size(), 0u);
  }
}

TEST_F(SendersTest, FilesThatCannotBeReadSendNothing) {
  // A plain open of a pipe for reading blocks until a writer comes, so a sender that tried it
  // would hang here.
  ASSERT_EQ(mkfifo((dir + "/PIPE.PFB").c_str(), 0600), 0);
  std::filesystem::create_directory(dir + "/DIR.PFB");
  // The content is a valid font, which leaves the missing permission as the only reason to fail.
  temp.Write("LOCKED.PFB", Segment(1, "a") + Segment(2, "b") + kEnd);
  chmod((dir + "/LOCKED.PFB").c_str(), 0);
  struct Unreadable {
    const char *name;
    int result;
  };
  std::vector<Unreadable> files = {
      {"PIPE.PFB", SEND_NOTOPENED}, {"DIR.PFB", SEND_NOTOPENED}, {"MISSING.PFB", SEND_NOTOPENED}};
  // Must live through the loop below, as its destructor gives the privilege back. If root's
  // privilege could not be lowered, the locked file is left out.
  WithoutReadOverride unprivileged;
  if (unprivileged.Unprivileged()) files.push_back({"LOCKED.PFB", SEND_NOTOPENED});
  for (const Unreadable &f : files) {
    SCOPED_TRACE(f.name);
    StartTrace();
    EXPECT_EQ(SendTypeOneFont(port, f.name, kPreamble, hwnd), f.result);
    EXPECT_EQ(SendMacroFile(port, f.name, hwnd), f.result);
    EXPECT_EQ(script->calls.size(), 0u);
  }
}

// A file of any size goes whole, a block at a time: no write hands the
// driver more than a block.
TEST_F(SendersTest, FileOfAnySizeGoesWholeInBlocks) {
  const off_t size = 17 * 1024 * 1024 + 3;
  int fd = open((dir + "/HUGE.PS").c_str(), O_CREAT | O_WRONLY, 0600);
  // Extends the file without writing data, so its 17 MB read as zeros and only the last three
  // bytes are stored.
  ASSERT_EQ(ftruncate(fd, size), 0);
  ASSERT_EQ(pwrite(fd, "end", 3, size - 3), 3);
  close(fd);
  size_t longest = 0;
  size_t taken = 0;
  std::string last;
  script->onCall = [&](const pagelark::test::CommCall &call) {
    if (call.kind != pagelark::test::CommCallKind::Write) return;
    longest = std::max(longest, call.bytes.size());
    taken += call.bytes.size();
    // Relies on writes of at least three bytes: for a shorter one the start position would wrap
    // and substr would throw.
    last = call.bytes.substr(call.bytes.size() - 3);
  };
  EXPECT_EQ(SendMacroFile(port, "HUGE.PS", hwnd), SEND_OK);
  EXPECT_EQ(taken, static_cast<size_t>(size));
  EXPECT_EQ(last, "end");
  EXPECT_LE(longest, static_cast<size_t>(SEND_BLOCK));
}

TEST_F(SendersTest, FileWithoutMemoryForItsContentSendsNothing) {
  temp.Write("FONT.PFB", Segment(1, "a") + Segment(2, "bc") + Segment(1, "d") + kEnd);
  temp.Write("JOB.PS", "%!PS\n");
  platform::FailNextAllocations(1);
  EXPECT_EQ(SendTypeOneFont(port, "FONT.PFB", kPreamble, hwnd), SEND_NOMEMORY);
  // Armed again because the font sender has used up the first failure.
  platform::FailNextAllocations(1);
  EXPECT_EQ(SendMacroFile(port, "JOB.PS", hwnd), SEND_NOMEMORY);
  EXPECT_EQ(script->calls.size(), 0u);
}

TEST_F(SendersTest, StalledPrinterEndsTheFontAndFreesEverything) {
  temp.Write("FONT.PFB", Segment(1, "a") + Segment(2, BinaryBytes(1000)) + Segment(1, "d") + kEnd);
  // The printer takes nothing more once the preamble and the first segment
  // are queued.
  script->status = [](const pagelark::test::CommScript &s) {
    // The preamble is the first write and "a" the second, so the wait before the hexadecimal text
    // is the one that meets CE_PTO, with 400 bytes queued.
    return s.Count(pagelark::test::CommCallKind::Write) >= 2
               ? pagelark::test::CommStatus{CE_PTO, 400}
               : pagelark::test::CommStatus{};
  };
  EXPECT_EQ(SendTypeOneFont(port, "FONT.PFB", kPreamble, hwnd), SEND_STALLED);
  EXPECT_EQ(script->Written(), std::string(kPreamble) + "a");
}

TEST_F(SendersTest, MacroFileGoesOutByteForByte) {
  std::string content = "%!PS\r\n/x 1 def\n";
  // The length is given because the text begins with a NUL, at which a plain literal would end.
  content += std::string("\x00\x04\x1A\xFF", 4);
  content += "\r\rshowpage\n";
  std::string large = BinaryBytes(70000);
  struct Macro {
    const char *name;
    std::string content;
  } cases[] = {{"line ends, NUL and Ctrl-D", content}, {"empty", ""}, {"above 64 KB", large}};
  for (const Macro &c : cases) {
    SCOPED_TRACE(c.name);
    temp.Write("JOB.PS", c.content);
    StartTrace();
    // An empty macro file is a success that writes nothing, while the font sender refuses an empty
    // file with SEND_NOTFONT.
    EXPECT_EQ(SendMacroFile(port, "JOB.PS", hwnd), SEND_OK);
    EXPECT_EQ(script->Written(), c.content);
  }
}

TEST_F(SendersTest, MeasureFileKeepsThePosition) {
  temp.Write("DATA.PS", std::string(70000, 'x'));
  OFSTRUCT info;
  HFILE file = OpenFile("DATA.PS", &info, OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  ASSERT_EQ(_llseek(file, 1234, 0), 1234);
  EXPECT_EQ(MeasureFile(file), 70000u);
  // Moving by 0 from the current position reports it without changing it.
  EXPECT_EQ(_llseek(file, 0, 1), 1234);
  _lclose(file);
}

}  // namespace
