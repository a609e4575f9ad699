// The paced writer's exact sequences of pumps and driver calls, on the
// scripted port, in both forms: a run goes in as few writes as the queue
// allows, with one status read after each.
#include <cstring>
#include <memory>
#include <vector>

#include "support/comm/transmit_fixture.h"

using namespace pagelark::test;

namespace {

// A run in a movable block that really moves at every lock after an unlock.
class BlockRun {
 public:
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
  bool LockedOnce() const { return platform::GetMemoryCounters().lockedGlobal == 1; }

 private:
  std::string bytes_;
  HGLOBAL block_;
  PACEDRUN run_;
};

std::string Bytes(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  return bytes;
}

using PacedWriteTest = TransmitTest;

// A run in each form over the same bytes: in a movable block or in a fixed
// buffer.
struct FormCase {
  const char *name;
  int form;
};
const FormCase kForms[] = {{"check-after", PW_CHECKAFTER}, {"check-before", PW_CHECKBEFORE}};

class AnyRun {
 public:
  AnyRun(const std::string &bytes, int form)
      : block_(form == PW_CHECKAFTER ? new BlockRun(bytes) : nullptr),
        buffer_(bytes.begin(), bytes.end()),
        fixed_{buffer_.data(), static_cast<DWORD>(bytes.size()), 0, 0, nullptr, nullptr} {}
  PACEDRUN *run() { return block_ ? block_->run() : &fixed_; }
  bool Locked() const { return !block_ || block_->LockedOnce(); }

 private:
  std::unique_ptr<BlockRun> block_;
  std::vector<BYTE> buffer_;
  PACEDRUN fixed_;
};

TEST_F(PacedWriteTest, RunOfNothingWritesPumpsAndReadsNothing) {
  BlockRun block("");
  EXPECT_EQ(PacedWrite(port, hwnd, block.run(), PW_CHECKAFTER), SEND_OK);
  PACEDRUN fixed{reinterpret_cast<const BYTE *>(""), 0, 0, 0, nullptr, nullptr};
  EXPECT_EQ(PacedWrite(port, hwnd, &fixed, PW_CHECKBEFORE), SEND_OK);
  EXPECT_EQ(trace, "");
  EXPECT_TRUE(block.LockedOnce());
}

TEST_F(PacedWriteTest, RunThatTheQueueTakesGoesInOneWriteWithOneStatusRead) {
  for (const FormCase &f : kForms) {
    SCOPED_TRACE(f.name);
    const std::string bytes = Bytes(70000);
    AnyRun run(bytes, f.form);
    // A queue that is not empty does not hold the run back.
    script->statuses = {{0, 512}};
    StartTrace();
    EXPECT_EQ(PacedWrite(port, hwnd, run.run(), f.form), SEND_OK);
    EXPECT_EQ(trace, "PEWE");
    EXPECT_EQ(script->Written(), bytes);
    EXPECT_TRUE(run.Locked());
  }
}

TEST_F(PacedWriteTest, FullQueueWaitsUntilItHasFallenToHalfThenTheRestGoes) {
  for (const FormCase &f : kForms) {
    SCOPED_TRACE(f.name);
    const std::string bytes = Bytes(600);
    AnyRun run(bytes, f.form);
    script->writeResults = {300, 0, 300};
    script->statuses = {{0, 0},           {CE_TXFULL, 512}, {0, 400}, {0, 256},
                        {CE_TXFULL, 512}, {0, 300},         {0, 0}};
    StartTrace();
    EXPECT_EQ(PacedWrite(port, hwnd, run.run(), f.form), SEND_OK);
    // Taken in part: the wait lasts while more than 256 of the 512 wait;
    // taken not at all: the same again; then the rest.
    EXPECT_EQ(trace,
              "PEWE"
              "PEPEWE"
              "PEPEWE");
    EXPECT_EQ(script->Taken(), bytes);
    EXPECT_EQ(script->Written(), bytes + bytes.substr(300) + bytes.substr(300));
    EXPECT_TRUE(run.Locked());
  }
}

TEST_F(PacedWriteTest, ErrorWordAfterARunIsActedOnAsAWhole) {
  struct ErrorCase {
    const char *name;
    int error;
    std::string trace;
  } cases[] = {
      {"receive overflow discards the input", CE_RXOVER, "PEWEF"},
      {"a full queue alone needs no more", CE_TXFULL, "PEWE"},
      {"both bits together are not acted on", CE_RXOVER | CE_TXFULL, "PEWE"},
      {"a frame error is not acted on", CE_FRAME, "PEWE"},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Bytes(100);
    BlockRun block(bytes);
    script->statuses = {{0, 0}, {c.error, 100}};
    StartTrace();
    EXPECT_EQ(PacedWrite(port, hwnd, block.run(), PW_CHECKAFTER), SEND_OK);
    EXPECT_EQ(trace, c.trace);
    EXPECT_EQ(script->Written(), bytes);
  }
}

TEST_F(PacedWriteTest, StalledPrinterEndsTheWaitWithTheBlockLocked) {
  script->statuses = {{CE_PTO, 512}};
  const std::string bytes = Bytes(600);
  BlockRun block(bytes);
  EXPECT_EQ(PacedWrite(port, hwnd, block.run(), PW_CHECKAFTER), SEND_STALLED);
  EXPECT_EQ(trace, "PE");
  EXPECT_TRUE(block.LockedOnce());
  EXPECT_EQ(GlobalLock(block.run()->block), block.run()->data);  // data follows the block
  GlobalUnlock(block.run()->block);

  // A stall while the queue is full after a run that went in part.
  script->writeResults = {1};
  script->statuses = {{0, 0}, {CE_TXFULL, 512}, {CE_PTO | CE_RXOVER, 512}};
  PACEDRUN fixed{reinterpret_cast<const BYTE *>("abc"), 3, 0, 0, nullptr, nullptr};
  StartTrace();
  EXPECT_EQ(PacedWrite(port, hwnd, &fixed, PW_CHECKBEFORE), SEND_STALLED);
  EXPECT_EQ(trace, "PEWEPE");
  EXPECT_EQ(script->Taken(), "a");
}

}  // namespace
