#include "array_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace pathtest {
namespace {

std::atomic<int64_t> g_live{0};
std::atomic<uint64_t> g_made{0};
std::atomic<uint32_t> g_failAt{0};

void* take(std::size_t bytes) {
  ++g_made;
  uint32_t at = g_failAt.load();
  while (at != 0) {
    if (g_failAt.compare_exchange_weak(at, at - 1)) {
      if (at == 1) return nullptr;
      break;
    }
  }
  void* block = std::malloc(bytes ? bytes : 1);
  if (block) ++g_live;
  return block;
}

void give(void* block) {
  if (!block) return;
  --g_live;
  std::free(block);
}

}  // namespace

int64_t liveArrays() { return g_live.load(); }
void failArrayAllocation(uint32_t nth) { g_failAt = nth; }
uint64_t arrayAllocations() { return g_made.load(); }

}  // namespace pathtest

// Every array form goes through malloc and free, so allocation and release always
// match (ASan still checks every access and a new[] released with plain delete).
void* operator new[](std::size_t bytes) {
  void* block = pathtest::take(bytes);
  if (!block) throw std::bad_alloc();
  return block;
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return pathtest::take(bytes); }
void operator delete[](void* block) noexcept { pathtest::give(block); }
void operator delete[](void* block, std::size_t) noexcept { pathtest::give(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { pathtest::give(block); }
