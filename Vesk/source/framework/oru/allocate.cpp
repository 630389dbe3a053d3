#include "solvik/common/oru/allocate.h"

#include "vesk_platform/win32.h"

namespace oru {

const char* bad_allocation::what() const noexcept { return "bad allocation"; }

void ThrowBadAllocation() { throw bad_allocation(); }

void* Allocate(IAllocator* allocator, uint32_t bytes) {
  void* block = allocator ? allocator->Allocate(bytes) : HeapAlloc(GetProcessHeap(), 0, bytes);
  if (!block) ThrowBadAllocation();
  return block;
}

void Deallocate(IAllocator* allocator, void* block) noexcept {
  if (!block) return;
  if (allocator)
    allocator->Free(block);
  else
    HeapFree(GetProcessHeap(), 0, block);
}

uint32_t CheckedByteSize(uint32_t count, uint32_t elementSize) {
  uint32_t bytes = 0;
  if (__builtin_mul_overflow(count, elementSize, &bytes)) ThrowBadAllocation();
  return bytes;
}

ScopedBuffer::ScopedBuffer(void* buffer, IAllocator* allocator, uint32_t bytes) noexcept
    : buffer_(buffer), allocator_(AddRefAllocator(allocator)), bytes_(bytes) {}

ScopedBuffer::~ScopedBuffer() { reset(); }

void ScopedBuffer::reset() noexcept {
  if (buffer_) Deallocate(allocator_, buffer_);
  ReleaseAllocator(allocator_);
  buffer_ = nullptr;
  allocator_ = nullptr;
  bytes_ = 0;
}

void ScopedBuffer::reset(void* buffer, IAllocator* allocator, uint32_t bytes) noexcept {
  reset();
  buffer_ = buffer;
  allocator_ = AddRefAllocator(allocator);
  bytes_ = bytes;
}

}  // namespace oru
