#include "core_rules/allocation_count.h"

#include <cstdlib>
#include <new>

#include "platform/oru/control.h"
#include "platform/tessel/control.h"
#include "platform/windows/control.h"

namespace {
thread_local uint64_t t_newCalls = 0;
}  // namespace

// The aligned and array forms fall back to these in the C++ library.
void* operator new(std::size_t size) {
  ++t_newCalls;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace rulestest {

uint64_t allocationCount() {
  return t_newCalls + winsim::heapAllocations() + tesselsim::heapAllocations() + orusim::allocator().allocations();
}

}  // namespace rulestest
