/*
 * Exercises the local and global memory calls together with the platform's switches for checking,
 * counting and forced failure. The fixture turns checking on and records the counters before each
 * test, then compares them afterwards, so a test that leaves a block allocated or locked fails
 * even if its own expectations hold. With checking on, a global block moves when it is locked
 * again after its last unlock, which exposes addresses kept too long.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel.h"
#include "platform/platform.h"
#include "support/sanitizer.h"

namespace {

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMemoryChecking(true);
    before_ = platform::GetMemoryCounters();
  }
  void TearDown() override {
    // Cancels forced failures that a test did not use up, so they cannot reach the next test.
    platform::FailNextAllocations(0);
    platform::MemoryCounters after = platform::GetMemoryCounters();
    EXPECT_EQ(after.localBlocks, before_.localBlocks);
    EXPECT_EQ(after.globalBlocks, before_.globalBlocks);
    EXPECT_EQ(after.lockedGlobal, before_.lockedGlobal);
  }
  // Counts at the start of the test. Expectations are written as differences from these, so blocks
  // that already existed do not matter.
  platform::MemoryCounters before_{};
};

bool AllZero(const void *data, size_t size) {
  // A size of zero gives true without reading anything, which the empty block below relies on.
  const unsigned char *bytes = static_cast<const unsigned char *>(data);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i]) return false;
  }
  return true;
}

TEST_F(MemoryTest, BlocksAreZeroFilledWhateverTheFlags) {
  struct Case {
    // Two rows do not ask for zeroing and must get it all the same. A request for 0 bytes still
    // yields a block that can be freed.
    UINT flags;
    UINT bytes;
  } cases[] = {{LPTR, 208}, {LMEM_FIXED, 4096}, {LMEM_ZEROINIT, 1}, {0, 0}};
  for (const Case &c : cases) {
    // Reuse memory that held other bytes, so a zero-fill is not luck.
    HLOCAL dirty = LocalAlloc(LPTR, c.bytes + 1);
    // The extra byte keeps this block from being empty in the row of 0 bytes.
    std::memset(dirty, 0xAB, c.bytes + 1);
    LocalFree(dirty);
    HLOCAL block = LocalAlloc(c.flags, c.bytes);
    ASSERT_NE(block, nullptr) << c.bytes;
    EXPECT_TRUE(AllZero(block, c.bytes)) << c.bytes;
    EXPECT_EQ(LocalFree(block), nullptr);
  }
  // The last two sizes do not fit in 16 bits, and the size reported must be exact, not rounded up.
  for (DWORD bytes : {1u, 65536u, 70000u}) {
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    ASSERT_NE(block, 0);
    EXPECT_EQ(GlobalSize(block), bytes);
    EXPECT_TRUE(AllZero(GlobalLock(block), bytes));
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), 0);
  }
}

TEST_F(MemoryTest, MovableBlockMovesAtEachLockAfterAnUnlockAndKeepsItsContent) {
  HGLOBAL block = GlobalAlloc(GHND, 300);
  char *first = static_cast<char *>(GlobalLock(block));
  // Multiples of 7 cut to a byte repeat only after 256 positions, so shifted content would show.
  for (int i = 0; i < 300; ++i) first[i] = static_cast<char>(i * 7);
  EXPECT_EQ(GlobalLock(block), first) << "a nested lock keeps the address";
  // The counter counts locked blocks, not locks: two locks on one block add 1.
  EXPECT_EQ(platform::GetMemoryCounters().lockedGlobal, before_.lockedGlobal + 1);
  EXPECT_TRUE(GlobalUnlock(block));
  // False here means that the last lock is gone, not that the call failed.
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(platform::GetMemoryCounters().lockedGlobal, before_.lockedGlobal);

  char *second = static_cast<char *>(GlobalLock(block));
  EXPECT_NE(second, first);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(second[i], static_cast<char>(i * 7)) << i;
  GlobalUnlock(block);
  char *third = static_cast<char *>(GlobalLock(block));
  EXPECT_NE(third, second);
  GlobalUnlock(block);
  GlobalFree(block);
}

TEST_F(MemoryTest, KeptAddressOfAMovedBlockIsCaught) {
  SKIP_WITHOUT_ADDRESS_SANITIZER();
  HGLOBAL block = GlobalAlloc(GHND, 64);
  // Volatile, so that the compiler cannot drop the read whose result is thrown away below.
  volatile char *kept = static_cast<char *>(GlobalLock(block));
  kept[0] = 'x';
  GlobalUnlock(block);
  // This lock moves the block, leaving the kept address pointing at freed memory.
  GlobalLock(block);
  // The read dies in a child process, so this one still has to unlock and free the block.
  EXPECT_DEATH((void)kept[0], "use-after-free");
  GlobalUnlock(block);
  GlobalFree(block);
}

TEST_F(MemoryTest, WithoutCheckingABlockStaysPut) {
  // Needs no restoring, since SetUp turns checking on again for the next test.
  platform::SetMemoryChecking(false);
  HGLOBAL block = GlobalAlloc(GHND, 16);
  void *first = GlobalLock(block);
  GlobalUnlock(block);
  EXPECT_EQ(GlobalLock(block), first);
  GlobalUnlock(block);
  GlobalFree(block);
}

TEST_F(MemoryTest, CountersFollowEveryBlock) {
  HLOCAL locals[3] = {LocalAlloc(LPTR, 10), LocalAlloc(LPTR, 20), LocalAlloc(LPTR, 30)};
  HGLOBAL global = GlobalAlloc(GHND, 10);
  GlobalLock(global);
  platform::MemoryCounters during = platform::GetMemoryCounters();
  EXPECT_EQ(during.localBlocks, before_.localBlocks + 3);
  EXPECT_EQ(during.globalBlocks, before_.globalBlocks + 1);
  EXPECT_EQ(during.lockedGlobal, before_.lockedGlobal + 1);
  for (HLOCAL block : locals) LocalFree(block);
  GlobalUnlock(global);
  GlobalFree(global);

  platform::CountProcInstance(+1);
  EXPECT_EQ(platform::GetMemoryCounters().procInstances, before_.procInstances + 1);
  platform::CountProcInstance(-1);
  // Checked here because TearDown does not compare this counter.
  EXPECT_EQ(platform::GetMemoryCounters().procInstances, before_.procInstances);
}

// Local blocks are sized in 32 bits and grow or shrink keeping their
// bytes, the new ones zero; a block that cannot grow stays as it was.
TEST_F(MemoryTest, LocalBlocksOfAnySizeGrowAndShrinkKeepingTheirBytes) {
  // 1,300,000 bytes, far beyond what 16 bits can hold.
  const DWORD kLarge = 100000 * 13;
  unsigned char *block = static_cast<unsigned char *>(LocalAlloc(LPTR, kLarge));
  ASSERT_NE(block, nullptr);
  block[0] = 1;
  block[kLarge - 1] = 2;
  unsigned char *grown =
      static_cast<unsigned char *>(LocalReAlloc(block, 2 * kLarge, LMEM_ZEROINIT));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown[0], 1);
  EXPECT_EQ(grown[kLarge - 1], 2);
  // Samples the added half in 318 places instead of reading all of it.
  for (DWORD i = kLarge; i < 2 * kLarge; i += 4099) EXPECT_EQ(grown[i], 0) << i;
  // Growing replaces the block, so it still counts as one.
  EXPECT_EQ(platform::GetMemoryCounters().localBlocks, before_.localBlocks + 1);

  platform::FailNextAllocations(1);
  EXPECT_EQ(LocalReAlloc(grown, 3 * kLarge, LMEM_ZEROINIT), nullptr);
  // After a failed resize the old block still belongs to the caller, with its content intact.
  EXPECT_EQ(grown[kLarge - 1], 2);
  int unknown = 0;
  EXPECT_EQ(LocalReAlloc(&unknown, 8, LMEM_ZEROINIT), nullptr);

  unsigned char *shrunk = static_cast<unsigned char *>(LocalReAlloc(grown, 1, LMEM_ZEROINIT));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(shrunk[0], 1);
  EXPECT_EQ(LocalFree(shrunk), nullptr);
  EXPECT_EQ(platform::GetMemoryCounters().localBlocks, before_.localBlocks);
}

TEST_F(MemoryTest, UnknownHandlesAreRefused) {
  int local = 0;
  // A refused free hands the handle back, while success gives null. Freeing null therefore looks
  // like success.
  EXPECT_EQ(LocalFree(&local), &local);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
  HGLOBAL block = GlobalAlloc(GHND, 8);
  GlobalFree(block);
  EXPECT_EQ(GlobalFree(block), block);
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalSize(block), 0u);
  EXPECT_EQ(GlobalLock(0), nullptr);
}

TEST_F(MemoryTest, FailedAllocationsComeBackEmpty) {
  // Local and global allocations draw on the same count: one of each uses up the two failures, and
  // the third request succeeds.
  platform::FailNextAllocations(2);
  EXPECT_EQ(LocalAlloc(LPTR, 10), nullptr);
  EXPECT_EQ(GlobalAlloc(GHND, 10), 0);
  HLOCAL third = LocalAlloc(LPTR, 10);
  EXPECT_NE(third, nullptr);
  LocalFree(third);
}

}  // namespace
