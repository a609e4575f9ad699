// The paced writer's exact sequences of pumps and driver calls, on the
// scripted port, in both forms.
#include <cstring>
#include <vector>

#include "support/comm/transmit_fixture.h"

using namespace pagelark::test;

namespace {

// A run in a movable block that really moves at every lock after an unlock.
class BlockRun {
 public:
  // The run's bytes start 8 bytes into the block while the run's data pointer holds the block's
  // base, so a writer that drops the offset sends zeros from the cleared head. The block is left
  // locked once. PacedWrite has to return it in that state, because the destructor undoes exactly
  // one lock.
  explicit BlockRun(const std::string &bytes) : bytes_(bytes) {
    platform::SetMemoryChecking(true);
    block_ = GlobalAlloc(GHND, bytes.size() + 8);
    BYTE *data = static_cast<BYTE *>(GlobalLock(block_));
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): bytes, not a string
    std::memcpy(data + 8, bytes.data(), bytes.size());
    run_ = PACEDRUN{data, static_cast<DWORD>(bytes.size()), block_, 8, GlobalLock, GlobalUnlock};
  }
  ~BlockRun() {
    GlobalUnlock(block_);
    GlobalFree(block_);
    platform::SetMemoryChecking(false);
  }
  PACEDRUN *run() { return &run_; }
  // Counts locks over the whole program, so it is true only while no other global block is locked.
  bool LockedOnce() const { return platform::GetMemoryCounters().lockedGlobal == 1; }

 private:
  std::string bytes_;
  HGLOBAL block_;
  PACEDRUN run_;
};

std::string Bytes(size_t n) {
  std::string bytes(n, '\0');
  // As 37 is odd, any 256 bytes in a row are all different, so a byte written twice or left out
  // shows in the comparison. The first values are 11, 48 and 85.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  return bytes;
}

// The trace of a check-after burst of n bytes that ends at a burst boundary
// or at the end of the run: a status read after every byte but the last.
std::string AfterBurst(size_t n) {
  // n must be at least 1, since n - 1 is unsigned and would wrap at 0. AfterBurst(3) is "WEWEW".
  return Repeat("WE", n - 1) + "W";
}

// Answers each status read with error after the write-th byte written, and
// with the given errors for the reads that follow it.
std::function<pagelark::test::CommStatus(const pagelark::test::CommScript &)> ErrorAfterWrite(
    int write, std::vector<int> errors) {
  // The list and the flag are held by shared pointers because the lambda's own copies are const,
  // and so that copies of the returned function use up one common list.
  auto remaining = std::make_shared<std::vector<int>>(std::move(errors));
  auto armed = std::make_shared<bool>(false);
  return [=](const pagelark::test::CommScript &script) {
    // The flag stays set once the count is reached. A byte written again raises the count past
    // write, and the remaining errors must still be given out then.
    if (!*armed && script.Count(pagelark::test::CommCallKind::Write) == write) *armed = true;
    if (*armed && !remaining->empty()) {
      int error = remaining->front();
      remaining->erase(remaining->begin());
      return pagelark::test::CommStatus{error, 0};
    }
    return pagelark::test::CommStatus{};
  };
}

using PacedWriteTest = TransmitTest;

TEST_F(PacedWriteTest, RunOfNothingWritesPumpsAndReadsNothing) {
  BlockRun block("");
  EXPECT_EQ(PacedWrite(port, hwnd, block.run(), PW_CHECKAFTER), SEND_OK);
  // A run in fixed memory has no block handle and no lock functions, so the writer has nothing to
  // unlock around its pumps.
  PACEDRUN fixed{reinterpret_cast<const BYTE *>(""), 0, 0, 0, nullptr, nullptr};
  EXPECT_EQ(PacedWrite(port, hwnd, &fixed, PW_CHECKBEFORE), SEND_OK);
  EXPECT_EQ(trace, "");
  EXPECT_TRUE(block.LockedOnce());
}

TEST_F(PacedWriteTest, CheckAfterRunGoesInBurstsOf256) {
  const std::string bytes = Bytes(600);
  BlockRun block(bytes);
  EXPECT_EQ(PacedWrite(port, hwnd, block.run(), PW_CHECKAFTER), SEND_OK);
  // 600 bytes split as 256 + 256 + 88, and each burst is preceded by one pass of the wait, "PE".
  EXPECT_EQ(trace, "PE" + AfterBurst(256) + "PE" + AfterBurst(256) + "PE" + AfterBurst(88));
  EXPECT_EQ(script->Written(), bytes);
  EXPECT_TRUE(block.LockedOnce());
}

struct ErrorCase {
  const char *name;
  int afterWrite;
  std::vector<int> errors;
  std::string trace;
  // Maps the run's bytes to those the driver should receive, which differ when a byte is written
  // again.
  std::string (*written)(const std::string &);
};

// An error cuts a burst short, and a new pass of the wait comes before the rest of it: 100 + 156
// or 44 + 212 bytes still make 256. With three full-queue answers after byte 300, each one causes
// another write of b[299], and the read after the third repeat is clean, so 603 bytes go out. Both
// bits together cause neither a discard nor a repeat, only the new wait.
const ErrorCase kErrorCases[] = {
    {"receive overflow discards the input and the burst goes on to 256",
     100,
     {CE_RXOVER},
     "PE" + Repeat("WE", 100) + "F" + "PE" + AfterBurst(156) + "PE" + AfterBurst(256) + "PE" +
         AfterBurst(88),
     [](const std::string &b) { return b; }},
    {"full queue writes the last byte again until it is taken",
     300,
     {CE_TXFULL, CE_TXFULL, CE_TXFULL},
     "PE" + AfterBurst(256) + "PE" + Repeat("WE", 44) + "WEWEWE" + "PE" + AfterBurst(212) + "PE" +
         AfterBurst(88),
     [](const std::string &b) {
       return b.substr(0, 300) + std::string(3, b[299]) + b.substr(300);
     }},
    {"both bits together are not acted on",
     100,
     {CE_RXOVER | CE_TXFULL},
     "PE" + Repeat("WE", 100) + "PE" + AfterBurst(156) + "PE" + AfterBurst(256) + "PE" +
         AfterBurst(88),
     [](const std::string &b) { return b; }},
};

TEST_F(PacedWriteTest, CheckAfterActsOnTheErrorWordAsAWhole) {
  for (const ErrorCase &c : kErrorCases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Bytes(600);
    BlockRun block(bytes);
    // Each case needs a fresh function, as the flag and the error list of the previous one are
    // used up.
    script->status = ErrorAfterWrite(c.afterWrite, c.errors);
    StartTrace();
    EXPECT_EQ(PacedWrite(port, hwnd, block.run(), PW_CHECKAFTER), SEND_OK);
    EXPECT_EQ(trace, c.trace);
    EXPECT_EQ(script->Written(), c.written(bytes));
    EXPECT_TRUE(block.LockedOnce());
  }
}

TEST_F(PacedWriteTest, WaitLastsWhileMoreThan256BytesAreQueued) {
  // Each pair is an error word and a count of queued bytes. 512 and 257 keep the wait going and
  // 256 ends it, which makes three passes.
  script->statuses = {{0, 512}, {0, 257}, {0, 256}};
  const std::string bytes = Bytes(10);
  BlockRun block(bytes);
  EXPECT_EQ(PacedWrite(port, hwnd, block.run(), PW_CHECKAFTER), SEND_OK);
  EXPECT_EQ(trace, "PEPEPE" + AfterBurst(10));
  EXPECT_EQ(script->Written(), bytes);
}

TEST_F(PacedWriteTest, CheckBeforeRunReadsTheStatusBeforeEachCharacter) {
  const std::string chars = Bytes(256);
  std::vector<BYTE> buffer(chars.begin(), chars.end());
  PACEDRUN run{buffer.data(), 256, 0, 0, nullptr, nullptr};
  EXPECT_EQ(PacedWrite(port, hwnd, &run, PW_CHECKBEFORE), SEND_OK);
  // One wait covers all 256 characters. The read stands before its write here, so the trace ends
  // in W without a special last step.
  EXPECT_EQ(trace, "PE" + Repeat("EW", 256));
  EXPECT_EQ(script->Written(), chars);
}

TEST_F(PacedWriteTest, CheckBeforeFullQueueBeforeTheFirstCharacterWritesNothingAgain) {
  const std::string chars = Bytes(20);
  // An exactly sized buffer: a read before its start is caught.
  std::unique_ptr<BYTE[]> buffer(new BYTE[chars.size()]);
  std::memcpy(buffer.get(), chars.data(), chars.size());
  PACEDRUN run{buffer.get(), 20, 0, 0, nullptr, nullptr};
  // The first answer goes to the wait, the second to the check before the first character. With
  // nothing written yet there is no last character to repeat, so the writer only waits again and
  // then starts from the beginning.
  script->statuses = {{0, 0}, {CE_TXFULL, 0}};
  EXPECT_EQ(PacedWrite(port, hwnd, &run, PW_CHECKBEFORE), SEND_OK);
  EXPECT_EQ(trace,
            "PE"
            "E"
            "PE" +
                Repeat("EW", 20));
  EXPECT_EQ(script->Written(), chars);
}

TEST_F(PacedWriteTest, CheckBeforeFullQueueWritesTheLastCharacterAgain) {
  const std::string chars = Bytes(20);
  std::vector<BYTE> buffer(chars.begin(), chars.end());
  PACEDRUN run{buffer.data(), 20, 0, 0, nullptr, nullptr};
  script->status = ErrorAfterWrite(10, {CE_TXFULL, CE_TXFULL});
  EXPECT_EQ(PacedWrite(port, hwnd, &run, PW_CHECKBEFORE), SEND_OK);
  // The read before the eleventh character finds the queue full, so the tenth goes out again. The
  // read after that is full too and causes a second repeat, and the next one is clean. After a new
  // wait the other ten characters follow, 22 writes in all.
  EXPECT_EQ(trace, "PE" + Repeat("EW", 10) +
                       "E"
                       "WEWE"
                       "PE" +
                       Repeat("EW", 10));
  EXPECT_EQ(script->Written(), chars.substr(0, 10) + std::string(2, chars[9]) + chars.substr(10));
}

TEST_F(PacedWriteTest, StalledPrinterEndsTheWaitWithTheBlockLocked) {
  // The first pass finds 512 bytes queued and waits on. The second finds the same count with
  // CE_PTO set, which ends the run before a byte is written.
  script->statuses = {{0, 512}, {CE_PTO, 512}};
  const std::string bytes = Bytes(600);
  BlockRun block(bytes);
  EXPECT_EQ(PacedWrite(port, hwnd, block.run(), PW_CHECKAFTER), SEND_STALLED);
  EXPECT_EQ(trace, "PEPE");
  EXPECT_TRUE(block.LockedOnce());
  // Locking a block that is already locked does not move it, so this gives its present address.
  // The pointer in the run must equal it although the block may have moved during the waits.
  EXPECT_EQ(GlobalLock(block.run()->block), block.run()->data);  // data follows the block
  GlobalUnlock(block.run()->block);

  // The wait tests CE_PTO as a single bit, so another error beside it does not hide the stall,
  // unlike the burst's test of the whole word.
  script->statuses = {{CE_PTO | CE_RXOVER, 300}};
  PACEDRUN fixed{reinterpret_cast<const BYTE *>("abc"), 3, 0, 0, nullptr, nullptr};
  StartTrace();
  EXPECT_EQ(PacedWrite(port, hwnd, &fixed, PW_CHECKBEFORE), SEND_STALLED);
  EXPECT_EQ(trace, "PE");
}

}  // namespace
