// The array of serialisable records: elements by value in one block on the root
// object's heap, three words {data, size in bytes, capacity in bytes}. Record elements
// keep their interface table inside the vector.
//
// Growth relocates the elements word for word into the new block and frees the old one
// without destroying them: a relocation, never a copy (a copy of a record holding a
// TesselVector would share its buffer and free it twice). Copies of the vector copy
// element by element.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "solvik/common/tessel/tessel_string.h"

namespace tessel {

// Root-heap blocks of the record arrays (places 52 and 54); 0x8000006B without a root.
result_t AllocateRecordMemory(void** out, uint32_t bytes);
void FreeRecordMemory(void* block);
bool HaveRecordMemory();

template <class T>
class TesselVector {
 public:
  // The largest element count whose byte size fits in 32 bits.
  static constexpr uint32_t kMaxCount = 0xFFFFFFFFu / sizeof(T);

  TesselVector() noexcept = default;
  // Element by element; a failed copy leaves this vector empty.
  TesselVector(const TesselVector& source) { assign(source); }
  TesselVector& operator=(const TesselVector& source) {
    assign(source);
    return *this;
  }
  // Destroys the elements and frees the block; without a root nothing can be freed and
  // nothing is done.
  ~TesselVector() { release(); }

  uint32_t size() const { return m_bytes / sizeof(T); }
  uint32_t capacity() const { return m_capacityBytes / sizeof(T); }
  uint32_t byteSize() const { return m_bytes; }
  uint32_t byteCapacity() const { return m_capacityBytes; }
  bool empty() const { return m_bytes == 0; }
  T* data() { return m_data; }
  const T* data() const { return m_data; }
  T* begin() { return m_data; }
  T* end() { return m_data + size(); }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + size(); }
  T& operator[](uint32_t i) { return m_data[i]; }
  const T& operator[](uint32_t i) const { return m_data[i]; }

  // Room for n elements: nothing when the capacity holds them; otherwise a block of
  // exactly n elements, the old elements relocated into it, the old block freed. The
  // size is unchanged; a failure leaves the vector as it was.
  result_t reserve(uint32_t n) {
    if (n <= capacity()) return 0;
    if (n > kMaxCount) return kOutOfMemory;
    void* block = nullptr;
    if (result_t r = AllocateRecordMemory(&block, n * uint32_t(sizeof(T)))) return r;
    if (m_bytes) std::memcpy(block, static_cast<const void*>(m_data), m_bytes);
    FreeRecordMemory(m_data);
    m_data = static_cast<T*>(block);
    m_capacityBytes = n * uint32_t(sizeof(T));
    return 0;
  }

  // Reserves the source's size, then copies it element by element. A failed reserve
  // returns its code and leaves this vector as it was.
  result_t assign(const TesselVector& source) {
    if (&source == this) return 0;
    uint32_t n = source.size();
    if (result_t r = reserve(n)) return r;
    destroyElements(0);
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (n) std::memcpy(m_data, source.m_data, source.m_bytes);
    } else {
      for (uint32_t i = 0; i < n; ++i) new (m_data + i) T(source.m_data[i]);
    }
    m_bytes = n * uint32_t(sizeof(T));
    return 0;
  }

  // Shrinking destroys the tail; growing reserves exactly n elements and value-
  // initialises the new ones (zero bytes for plain types). A failed reserve returns its
  // code and leaves the vector as it was.
  result_t resize(uint32_t n) {
    uint32_t count = size();
    if (n <= count) {
      destroyElements(n);
      m_bytes = n * uint32_t(sizeof(T));
      return 0;
    }
    if (result_t r = reserve(n)) return r;
    for (uint32_t i = count; i < n; ++i) new (m_data + i) T();
    m_bytes = n * uint32_t(sizeof(T));
    return 0;
  }

  // Appends a copy; a full vector grows to the larger of 2 x size and size + 1 (capped
  // at kMaxCount).
  result_t push_back(const T& value) {
    uint32_t count = size();
    if (count == capacity()) {
      if (count == kMaxCount) return kOutOfMemory;
      uint64_t grown = count ? uint64_t(count) * 2 : 1;
      if (grown > kMaxCount) grown = kMaxCount;
      T copy(value);  // the value may live in this vector's block, which is about to go
      if (result_t r = reserve(static_cast<uint32_t>(grown))) return r;
      new (m_data + count) T(copy);
    } else {
      new (m_data + count) T(value);
    }
    m_bytes += sizeof(T);
    return 0;
  }

  // Exchanges the blocks of two vectors; nothing is copied, allocated or freed (a record
  // that takes over another's buffers uses it).
  void swap(TesselVector& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_bytes, other.m_bytes);
    std::swap(m_capacityBytes, other.m_capacityBytes);
  }

  // Destroys the elements; the block stays.
  void clear() {
    destroyElements(0);
    m_bytes = 0;
  }

 private:
  void destroyElements(uint32_t from) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (uint32_t i = size(); i > from; --i) m_data[i - 1].~T();
    }
  }

  void release() {
    if (!m_data || !HaveRecordMemory()) return;
    destroyElements(0);
    FreeRecordMemory(m_data);
    m_data = nullptr;
    m_bytes = m_capacityBytes = 0;
  }

  T* m_data = nullptr;
  uint32_t m_bytes = 0;
  uint32_t m_capacityBytes = 0;
};
static_assert(sizeof(TesselVector<uint32_t>) == 12);
static_assert(sizeof(TesselVector<uint8_t>) == 12);

}  // namespace tessel
