// The children vector of a tree record: the record's own type by value, in one block on
// the root object's heap, laid out as every record vector {data, size in bytes,
// capacity in bytes}.
//
// The elements point down at their own children through holder links, so they are
// never moved as raw bytes. Growth builds each element anew in the new block with the
// constructor that takes over its buffers, ends the old slot, and then points the
// moved element's children at its new address again (`setChildHolderLinks`).
//
// T needs: a default constructor and a destructor, `T(T&&) noexcept` that takes over
// every buffer of the source, and `void setChildHolderLinks()`.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::vesk {

template <class T>
class RecordChildVector {
 public:
  // The largest element count whose byte size fits in 32 bits (a function: T may still
  // be incomplete where the vector is declared as a member of T).
  static constexpr uint32_t maxCount() { return 0xFFFFFFFFu / sizeof(T); }

  RecordChildVector() noexcept = default;
  RecordChildVector(const RecordChildVector&) = delete;
  RecordChildVector& operator=(const RecordChildVector&) = delete;
  // Ends every element, last first, and frees the block. Without a root nothing can be
  // freed and nothing is done.
  ~RecordChildVector() { release(); }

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
  T& back() { return m_data[size() - 1]; }
  const T& back() const { return m_data[size() - 1]; }

  // Room for exactly n elements when the capacity is smaller; the elements move into the
  // new block. A refused block returns the heap's code and changes nothing.
  tessel::result_t reserve(uint32_t n) {
    if (n <= capacity()) return 0;
    if (n > maxCount()) return tessel::kOutOfMemory;
    void* block = nullptr;
    if (tessel::result_t r = tessel::AllocateRecordMemory(&block, n * uint32_t(sizeof(T)))) return r;
    T* fresh = static_cast<T*>(block);
    uint32_t count = size();
    for (uint32_t i = 0; i < count; ++i) {
      new (fresh + i) T(static_cast<T&&>(m_data[i]));
      m_data[i].~T();
    }
    tessel::FreeRecordMemory(m_data);
    m_data = fresh;
    m_capacityBytes = n * uint32_t(sizeof(T));
    // The moved elements' children still point at the old slots.
    for (uint32_t i = 0; i < count; ++i) m_data[i].setChildHolderLinks();
    return 0;
  }

  // A default element at the end. A full vector first grows to 2n + 2 elements (n the
  // current count); `moved` tells whether the elements moved. A refused block returns
  // the heap's code, leaves the vector as it was and `*out` null.
  tessel::result_t appendDefault(T** out, bool* moved = nullptr) {
    *out = nullptr;
    if (moved) *moved = false;
    uint32_t count = size();
    if (count == capacity()) {
      if (count == maxCount()) return tessel::kOutOfMemory;
      uint64_t grown = 2ull * count + 2;
      if (grown > maxCount()) grown = maxCount();
      bool hadElements = count != 0;
      if (tessel::result_t r = reserve(static_cast<uint32_t>(grown))) return r;
      if (moved) *moved = hadElements;
    }
    *out = new (m_data + count) T();
    m_bytes += sizeof(T);
    return 0;
  }

  // Ends the elements from index n on, last first; the block stays.
  void truncate(uint32_t n) {
    for (uint32_t i = size(); i > n; --i) {
      m_data[i - 1].~T();
      m_bytes -= sizeof(T);
    }
  }
  void clear() { truncate(0); }

  // Exchanges the blocks of two vectors; nothing is moved, allocated or freed.
  void swap(RecordChildVector& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_bytes, other.m_bytes);
    std::swap(m_capacityBytes, other.m_capacityBytes);
  }

 private:
  void release() {
    if (!m_data || !tessel::HaveRecordMemory()) return;
    truncate(0);
    tessel::FreeRecordMemory(m_data);
    m_data = nullptr;
    m_bytes = m_capacityBytes = 0;
  }

  T* m_data = nullptr;
  uint32_t m_bytes = 0;
  uint32_t m_capacityBytes = 0;
};

}  // namespace solvik::vesk
