// Byte buffers on the framework root heap. cInlineBuffer keeps its first 256 bytes
// inside the object, so the short narrow texts of the address parsers and formatters
// never touch the heap; a longer text moves the buffer to the heap.
//
// A failed growth returns the heap's code and leaves the buffer as it was.
#pragma once

#include <cstdint>

#include "vesk_platform/tessel_root.h"

namespace tessel {

class cHeapBuffer {
 public:
  cHeapBuffer() noexcept = default;
  cHeapBuffer(const cHeapBuffer&) = delete;
  cHeapBuffer& operator=(const cHeapBuffer&) = delete;
  // Frees a heap block (without a root it cannot be freed and is left).
  ~cHeapBuffer();

  uint8_t* data() { return m_data; }
  const uint8_t* data() const { return m_data; }
  uint32_t size() const { return m_size; }
  uint32_t capacity() const { return m_capacity; }
  bool onHeap() const { return m_data != nullptr && m_data != m_inline; }

  // Room for `bytes`: nothing when the capacity holds them; else a heap block of exactly
  // that many, the contents moved over. 0x8000006B without a root.
  result_t reserve(uint32_t bytes);
  // The size becomes `bytes` (reserved first); new bytes are zero.
  result_t resize(uint32_t bytes);
  // Size 0; a heap block is freed and the buffer is back on its first storage.
  void clear();

 protected:
  // A buffer whose first storage is `storage` of `bytes` (owned by the derived object).
  cHeapBuffer(uint8_t* storage, uint32_t bytes) noexcept
      : m_data(storage), m_capacity(bytes), m_inline(storage), m_inlineCapacity(bytes) {}
  // The first `bytes` (at most the capacity) were written in place.
  void setFilled(uint32_t bytes) { m_size = bytes <= m_capacity ? bytes : m_capacity; }

 private:
  void releaseHeapBlock();

  uint8_t* m_data = nullptr;
  uint32_t m_size = 0;
  uint32_t m_capacity = 0;
  uint8_t* m_inline = nullptr;
  uint32_t m_inlineCapacity = 0;
};

class cInlineBuffer : public cHeapBuffer {
 public:
  static constexpr uint32_t kInlineBytes = 256;

  cInlineBuffer() noexcept : cHeapBuffer(m_storage, kInlineBytes) { m_storage[0] = 0; }

  // The text as narrow text through the framework's wide-to-narrow conversion (module
  // 0x26, 0x10A92E27, code page -12; a null text is the empty text). When the buffer is
  // too small, the conversion names the bytes it needs: the buffer grows to them and
  // converts again. Any other failure (no root, no function, a refused text, no memory)
  // leaves the buffer empty and returns the code. On success the size counts the
  // terminator.
  result_t assignWide(const char16_t* text, uint32_t units = 0xFFFFFFFFu);

  // The text of the last assignWide; "" when it failed or nothing was assigned.
  const char* c_str() const;

 private:
  uint8_t m_storage[kInlineBytes];
};

}  // namespace tessel
