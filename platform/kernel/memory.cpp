// Local and global memory blocks, the checking mode that moves unlocked
// blocks, and the counters that show every block freed.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/kernel.h"
#include "platform/platform.h"

namespace {

// Byte written over a block's old place when it moves or is freed, so that a
// kept address reads garbage even where the allocator reuses the memory.
constexpr unsigned char kPoison = 0xDD;

struct GlobalBlock {
  unsigned char *data;
  DWORD size;
  int lockCount;
  bool movable;
  bool lockedBefore;  // a lock from count 0 now follows an unlock
};

struct Heap {
  std::mutex mutex;
  std::unordered_map<void *, DWORD> locals;  // block, size
  std::map<HGLOBAL, GlobalBlock> globals;
  HGLOBAL lastHandle = 0;
  bool checking = false;
  int failures = 0;
};

Heap &TheHeap() {
  static Heap heap;
  return heap;
}

std::atomic<long> procInstances{0};

// True when the caller's allocation must fail (FailNextAllocations).
bool TakeFailure(Heap &heap) {
  if (heap.failures <= 0) return false;
  --heap.failures;
  return true;
}

// Zero-filled memory of at least one byte, so that an empty block still has
// an address of its own.
unsigned char *AllocateZeroed(DWORD bytes) {
  return static_cast<unsigned char *>(std::calloc(bytes ? bytes : 1, 1));
}

void ReleasePoisoned(unsigned char *data, DWORD size) {
  std::memset(data, kPoison, size ? size : 1);
  std::free(data);
}

// A handle not in use; handles cycle through the whole 16-bit range before
// one is reused, so that a stale handle rarely names a new block.
HGLOBAL NextFreeHandle(Heap &heap) {
  for (int tries = 0; tries < 0xFFFF; ++tries) {
    heap.lastHandle = static_cast<HGLOBAL>(heap.lastHandle == 0xFFFF ? 1 : heap.lastHandle + 1);
    if (!heap.globals.count(heap.lastHandle)) return heap.lastHandle;
  }
  return 0;
}

// Gives a block a new address holding the same bytes; the old place is
// poisoned and released so that any address kept across an unlock is caught.
void MoveBlock(GlobalBlock &block) {
  unsigned char *moved = static_cast<unsigned char *>(std::malloc(block.size ? block.size : 1));
  if (!moved) return;
  std::memcpy(moved, block.data, block.size ? block.size : 1);
  ReleasePoisoned(block.data, block.size);
  block.data = moved;
}

}  // namespace

HLOCAL LocalAlloc(UINT, DWORD bytes) {
  Heap &heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  if (TakeFailure(heap)) return nullptr;
  void *block = AllocateZeroed(bytes);
  if (block) heap.locals[block] = bytes;
  return block;
}

HLOCAL LocalReAlloc(HLOCAL block, DWORD bytes, UINT) {
  Heap &heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  auto found = heap.locals.find(block);
  if (found == heap.locals.end() || TakeFailure(heap)) return nullptr;
  DWORD old = found->second;
  void *moved = std::realloc(block, bytes ? bytes : 1);
  if (!moved) return nullptr;
  if (bytes > old) std::memset(static_cast<unsigned char *>(moved) + old, 0, bytes - old);
  heap.locals.erase(found);
  heap.locals[moved] = bytes;
  return moved;
}

HLOCAL LocalFree(HLOCAL block) {
  if (!block) return nullptr;
  Heap &heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  if (!heap.locals.erase(block)) return block;
  std::free(block);
  return nullptr;
}

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  Heap &heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  if (TakeFailure(heap)) return 0;
  HGLOBAL handle = NextFreeHandle(heap);
  if (!handle) return 0;
  unsigned char *data = AllocateZeroed(bytes);
  if (!data) return 0;
  heap.globals[handle] = GlobalBlock{data, bytes, 0, (flags & GMEM_MOVEABLE) != 0, false};
  return handle;
}

LPVOID GlobalLock(HGLOBAL handle) {
  Heap &heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  auto found = heap.globals.find(handle);
  if (found == heap.globals.end()) return nullptr;
  GlobalBlock &block = found->second;
  if (block.lockCount == 0 && block.lockedBefore && block.movable && heap.checking) {
    MoveBlock(block);
  }
  ++block.lockCount;
  block.lockedBefore = true;
  return block.data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
  Heap &heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  auto found = heap.globals.find(handle);
  if (found == heap.globals.end()) return FALSE;
  GlobalBlock &block = found->second;
  if (block.lockCount > 0) --block.lockCount;
  return block.lockCount > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  Heap &heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  auto found = heap.globals.find(handle);
  if (found == heap.globals.end()) return handle;
  ReleasePoisoned(found->second.data, found->second.size);
  heap.globals.erase(found);
  return 0;
}

DWORD GlobalSize(HGLOBAL handle) {
  Heap &heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  auto found = heap.globals.find(handle);
  return found == heap.globals.end() ? 0 : found->second.size;
}

namespace platform {

void SetMemoryChecking(bool on) {
  Heap &heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  heap.checking = on;
}

MemoryCounters GetMemoryCounters() {
  Heap &heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  MemoryCounters counters{};
  counters.localBlocks = static_cast<long>(heap.locals.size());
  counters.globalBlocks = static_cast<long>(heap.globals.size());
  for (const auto &entry : heap.globals) {
    if (entry.second.lockCount > 0) ++counters.lockedGlobal;
  }
  counters.procInstances = procInstances.load();
  return counters;
}

void FailNextAllocations(int n) {
  Heap &heap = TheHeap();
  std::lock_guard<std::mutex> lock(heap.mutex);
  heap.failures = n > 0 ? n : 0;
}

void CountProcInstance(int delta) {
  procInstances += delta;
}

}  // namespace platform
