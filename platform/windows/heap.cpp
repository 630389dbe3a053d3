// The process heap. Every block carries a header naming its heap, so a block freed on
// the wrong heap, twice, or never given out is reported as a fault instead of
// corrupting memory.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/windows/machine.h"

namespace {

constexpr uint32_t kLiveTag = 0x48454150;  // "HEAP"
constexpr uint32_t kFreedTag = 0x44454144;

struct alignas(16) BlockHeader {
  uint32_t tag;
  HANDLE heap;
  uint32_t size;
  uint32_t pad;
};

HANDLE const kProcessHeap = reinterpret_cast<HANDLE>(0x00A50000);
// LocalAlloc's blocks carry a heap of their own, so a local block given to HeapFree (or
// a heap block to LocalFree) is reported instead of passing unnoticed.
HANDLE const kLocalHeap = reinterpret_cast<HANDLE>(0x00A60000);

struct HeapState {
  std::mutex lock;
  std::unordered_set<void*> live;  // blocks of both heaps
  uint32_t liveLocal = 0;
};

HeapState& state() {
  static HeapState* s = new HeapState;
  return *s;
}

bool shouldFail() {
  auto& m = winsim::detail::machine();
  std::lock_guard<std::mutex> g(m.lock);
  ++m.heapAllocations;
  return winsim::detail::countDown(m.heapFailAt);
}

void* allocateBlock(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (bytes > 0x7FFF0000u) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + (bytes ? bytes : 1)));
  if (!header) return nullptr;
  header->tag = kLiveTag;
  header->heap = heap;
  header->size = static_cast<uint32_t>(bytes);
  void* block = header + 1;
  if (flags & HEAP_ZERO_MEMORY) std::memset(block, 0, bytes);
  try {
    std::lock_guard<std::mutex> g(state().lock);
    state().live.insert(block);
    if (heap == kLocalHeap) ++state().liveLocal;
  } catch (...) {
    // The bookkeeping could not grow: give the block back and fail the allocation.
    std::free(header);
    return nullptr;
  }
  return block;
}

// Checks that `block` is a live block of `heap`; reports a fault otherwise.
BlockHeader* checkedHeader(HANDLE heap, LPCVOID block, const char* what) {
  void* key = const_cast<void*>(block);
  {
    std::lock_guard<std::mutex> g(state().lock);
    if (!state().live.count(key)) {
      winsim::reportFault(std::string(what) + ": block was never given out or is already freed");
      return nullptr;
    }
  }
  auto* header = static_cast<BlockHeader*>(key) - 1;
  if (header->heap != heap) {
    winsim::reportFault(std::string(what) + ": block belongs to another heap");
    return nullptr;
  }
  return header;
}

void releaseBlock(BlockHeader* header, void* block) {
  {
    std::lock_guard<std::mutex> g(state().lock);
    state().live.erase(block);
    if (header->heap == kLocalHeap) --state().liveLocal;
  }
  header->tag = kFreedTag;
  std::free(header);
}

}  // namespace

namespace winsim {
uint32_t heapLiveBlocks() {
  std::lock_guard<std::mutex> g(state().lock);
  return static_cast<uint32_t>(state().live.size());
}
uint64_t heapAllocations() {
  std::lock_guard<std::mutex> g(detail::machine().lock);
  return detail::machine().heapAllocations;
}
uint64_t heapFreeCalls() {
  std::lock_guard<std::mutex> g(detail::machine().lock);
  return detail::machine().heapFreeCalls;
}
uint32_t localLiveBlocks() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().liveLocal;
}
void failHeapAllocation(uint32_t nth) {
  std::lock_guard<std::mutex> g(detail::machine().lock);
  detail::machine().heapFailAt = nth;
}
}  // namespace winsim

extern "C" {

HANDLE GetProcessHeap() { return kProcessHeap; }

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (heap != kProcessHeap) {
    winsim::reportFault("HeapAlloc on an unknown heap");
    return nullptr;
  }
  if (shouldFail()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* block = allocateBlock(heap, flags, bytes);
  if (!block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes) {
  BlockHeader* header = checkedHeader(heap, block, "HeapReAlloc");
  if (!header) return nullptr;
  if (shouldFail()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* fresh = allocateBlock(heap, 0, bytes);
  if (!fresh) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  uint32_t keep = header->size < bytes ? header->size : static_cast<uint32_t>(bytes);
  std::memcpy(fresh, block, keep);
  if ((flags & HEAP_ZERO_MEMORY) && bytes > keep) std::memset(static_cast<char*>(fresh) + keep, 0, bytes - keep);
  HeapFree(heap, 0, block);
  return fresh;
}

BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block) {
  {
    std::lock_guard<std::mutex> g(winsim::detail::machine().lock);
    ++winsim::detail::machine().heapFreeCalls;
  }
  if (!block) return TRUE;
  BlockHeader* header = checkedHeader(heap, block, "HeapFree");
  if (!header) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  releaseBlock(header, block);
  return TRUE;
}

SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID block) {
  BlockHeader* header = checkedHeader(heap, block, "HeapSize");
  return header ? header->size : static_cast<SIZE_T>(-1);
}

// The local heap shares the process heap's failure switch: a test that fails "the next
// allocation" fails whichever comes first.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  if (flags & ~static_cast<UINT>(LMEM_ZEROINIT)) {
    // Movable memory is not simulated.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (shouldFail()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* block = allocateBlock(kLocalHeap, (flags & LMEM_ZEROINIT) ? HEAP_ZERO_MEMORY : 0, bytes);
  if (!block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

HLOCAL LocalFree(HLOCAL block) {
  if (!block) return nullptr;
  BlockHeader* header = checkedHeader(kLocalHeap, block, "LocalFree");
  if (!header) {
    SetLastError(ERROR_INVALID_HANDLE);
    return block;
  }
  releaseBlock(header, block);
  return nullptr;
}

}  // extern "C"
