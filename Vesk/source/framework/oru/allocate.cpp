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
    : m_buffer(buffer), m_allocator(AddRefAllocator(allocator)), m_bytes(bytes) {}

ScopedBuffer::~ScopedBuffer() { reset(); }

void ScopedBuffer::reset() noexcept {
  if (m_buffer) Deallocate(m_allocator, m_buffer);
  ReleaseAllocator(m_allocator);
  m_buffer = nullptr;
  m_allocator = nullptr;
  m_bytes = 0;
}

void ScopedBuffer::reset(void* buffer, IAllocator* allocator, uint32_t bytes) noexcept {
  reset();
  m_buffer = buffer;
  m_allocator = AddRefAllocator(allocator);
  m_bytes = bytes;
}

}  // namespace oru
