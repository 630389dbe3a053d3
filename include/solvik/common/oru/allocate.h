// Memory primitives of the framework containers and of every object that keeps an
// allocator: a block comes from the allocator the object carries, or from the process
// heap when it carries none, and goes back the same way.
#pragma once

#include <cstdint>
#include <new>

#include "vesk_platform/oru_interfaces.h"

namespace oru {

// The framework's out-of-memory exception. libstdc++'s own text ("std::bad_alloc")
// would reach the log, so this one reads as the framework's does.
class bad_allocation : public std::bad_alloc {
 public:
  const char* what() const noexcept override;
};

[[noreturn]] void ThrowBadAllocation();

// A block of `bytes` bytes from `allocator` (place 3), or HeapAlloc on the process heap
// for a null allocator. Never returns null: a refused block throws bad_allocation.
void* Allocate(IAllocator* allocator, uint32_t bytes);

// Gives a block back to the allocator that made it (place 5), or to the process heap
// for a null allocator. A null block is ignored.
void Deallocate(IAllocator* allocator, void* block) noexcept;

// count * elementSize, or bad_allocation when the product does not fit in 32 bits, so
// a wrapped size can never end in a short block.
uint32_t CheckedByteSize(uint32_t count, uint32_t elementSize);

// Reference helpers for an optional allocator (null stands for the process heap).
inline IAllocator* AddRefAllocator(IAllocator* allocator) noexcept {
  if (allocator) allocator->AddRef();
  return allocator;
}
inline void ReleaseAllocator(IAllocator* allocator) noexcept {
  if (allocator) allocator->Release();
}

// Keeps a block alive until the end of a scope: {buffer, allocator with a reference,
// byte count}. Growth of a container parks its old buffer here so that a copy from the
// old text (a string appending a slice of itself) is still valid; the block is freed
// when the holder goes.
class ScopedBuffer {
 public:
  ScopedBuffer() noexcept = default;
  ScopedBuffer(void* buffer, IAllocator* allocator, uint32_t bytes) noexcept;
  ~ScopedBuffer();

  ScopedBuffer(const ScopedBuffer&) = delete;
  ScopedBuffer& operator=(const ScopedBuffer&) = delete;

  // Frees what the holder keeps (if anything), then keeps `buffer`, taking a reference
  // on `allocator`.
  void reset(void* buffer, IAllocator* allocator, uint32_t bytes) noexcept;
  // Frees what the holder keeps now.
  void reset() noexcept;

  void* buffer() const noexcept { return m_buffer; }
  IAllocator* allocator() const noexcept { return m_allocator; }
  uint32_t bytes() const noexcept { return m_bytes; }

 private:
  void* m_buffer = nullptr;
  IAllocator* m_allocator = nullptr;
  uint32_t m_bytes = 0;
};
static_assert(sizeof(ScopedBuffer) == 12);

}  // namespace oru
