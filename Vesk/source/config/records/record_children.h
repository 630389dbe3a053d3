// The children vector of a nested settings record (application and resource records):
// the framework's record vector layout {data, size in bytes, capacity in bytes} on the
// root heap, for record types whose elements point back at the record that holds them.
//
// A plain relocation would leave every grandchild's holder link pointing at where its
// parent used to be, so growth builds each element anew in the new block from the old
// one's buffers, ends the emptied old slot, frees the old block and then re-sets the
// holder links below the moved elements. Holder links are only ever written here, never
// read: a record that came from outside may carry any word there.
//
// The record type's policy P gives (static members):
//   uint64_t P::grownCount(uint32_t n)            the capacity a full vector of n grows to
//   void P::relocate(T* slot, T& source) noexcept builds `slot` from source's buffers;
//                                                 source is left destroyable
//   void P::relinkMoved(T& moved)                 re-sets the holder links below a moved element
// T itself gives T() and ~T(); append, assign and the holder form of appendDefault also
// need `result_t T::copyFields(const T&)` (deep copy, first failure code) and
// `void T::setHolder(T*)`.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::vesk {

// Tag of the constructor with which a record takes over another one's buffers.
struct TakeBuffers {};

// Growth policies: 2n + 2, and 2n (one for an empty vector).
struct GrowTwicePlusTwo {
  static constexpr uint64_t grownCount(uint32_t n) { return 2ull * n + 2; }
};
struct GrowTwice {
  static constexpr uint64_t grownCount(uint32_t n) { return n ? 2ull * n : 1; }
};

template <class T, class Policy>
class RecordChildren {
 public:
  // The largest count whose byte size fits in 32 bits (a function: T is still
  // incomplete where the vector is declared as a member of T's fields).
  static constexpr uint32_t maxCount() { return 0xFFFFFFFFu / sizeof(T); }

  RecordChildren() noexcept = default;
  RecordChildren(const RecordChildren&) = delete;
  RecordChildren& operator=(const RecordChildren&) = delete;
  ~RecordChildren() { release(); }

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

  // Room for n elements in a block of exactly n when the capacity is smaller; the heap's
  // code on failure, and then nothing has changed.
  tessel::result_t reserve(uint32_t n) {
    if (n <= capacity()) return 0;
    return moveTo(n, [](T*) {});
  }

  // Appends a copy of `source` (which may lie in this vector) with its holder link set
  // to `holder`. A failed growth appends nothing and returns the heap's code; a copy
  // that fails part-way is still appended and its code returned.
  tessel::result_t append(const T& source, T* holder) {
    tessel::result_t copied = 0;
    if (size() == capacity()) {
      // The copy goes into the new block before the old one is touched, so a source
      // inside this vector is still there to be copied.
      tessel::result_t r = growFull([&source, &copied](T* slot) {
        new (slot) T();
        copied = slot->copyFields(source);
      });
      if (r) return r;
    } else {
      T* slot = new (m_data + size()) T();
      copied = slot->copyFields(source);
    }
    m_bytes += sizeof(T);
    back().setHolder(holder);
    return copied;
  }

  // A default element at the end; `moved` tells whether the growth moved elements. A
  // refused block returns the heap's code, leaves the vector as it was and `*out` null.
  tessel::result_t appendDefault(T** out, bool* moved = nullptr) {
    *out = nullptr;
    if (moved) *moved = false;
    const uint32_t count = size();
    if (count == capacity()) {
      if (tessel::result_t r = growFull([](T*) {})) return r;
      if (moved) *moved = count != 0;
    }
    *out = new (m_data + count) T();
    m_bytes += sizeof(T);
    return 0;
  }

  // The same with the new element's holder link set; null (and the code in *code) when
  // the vector cannot grow.
  T* appendDefault(T* holder, tessel::result_t* code = nullptr) {
    T* slot = nullptr;
    tessel::result_t r = appendDefault(&slot);
    if (code) *code = r;
    if (r) return nullptr;
    slot->setHolder(holder);
    return slot;
  }

  // The common prefix element by element, the extra source elements copied into new
  // slots, the extra destination elements destroyed; every element's holder link is
  // set to `holder`. A failed growth returns its code with nothing changed; otherwise
  // the first failure of an element copy is returned and the copy goes on.
  tessel::result_t assign(const RecordChildren& source, T* holder) {
    if (&source == this) return 0;
    const uint32_t n = source.size();
    if (tessel::result_t r = reserve(n)) return r;
    tessel::result_t result = 0;
    const uint32_t common = n < size() ? n : size();
    for (uint32_t i = 0; i < common; ++i) {
      tessel::result_t r = m_data[i].copyFields(source.m_data[i]);
      if (r && !result) result = r;
    }
    truncate(n);
    for (uint32_t i = common; i < n; ++i) {
      T* slot = new (m_data + i) T();
      m_bytes += sizeof(T);
      tessel::result_t r = slot->copyFields(source.m_data[i]);
      if (r && !result) result = r;
    }
    for (uint32_t i = 0; i < n; ++i) m_data[i].setHolder(holder);
    return result;
  }

  // Ends the elements from index n on, last first; the block stays.
  void truncate(uint32_t n) {
    for (uint32_t i = size(); i > n; --i) {
      m_data[i - 1].~T();
      m_bytes -= sizeof(T);
    }
  }
  void clear() { truncate(0); }

  // Ends the elements and frees the block; without a root nothing can be freed and
  // nothing is done.
  void release() {
    if (!m_data || !tessel::HaveRecordMemory()) return;
    truncate(0);
    tessel::FreeRecordMemory(m_data);
    m_data = nullptr;
    m_bytes = m_capacityBytes = 0;
  }

  // Exchanges the blocks of two vectors; nothing is moved, allocated or freed.
  void swap(RecordChildren& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_bytes, other.m_bytes);
    std::swap(m_capacityBytes, other.m_capacityBytes);
  }

  // Takes over another vector's block into this empty one; `source` is left empty.
  void takeFrom(RecordChildren& source) noexcept {
    m_data = std::exchange(source.m_data, nullptr);
    m_bytes = std::exchange(source.m_bytes, 0);
    m_capacityBytes = std::exchange(source.m_capacityBytes, 0);
  }

 private:
  // The next block of a full vector: the policy's count, capped at the largest count.
  template <class PlaceExtra>
  tessel::result_t growFull(PlaceExtra&& placeExtra) {
    const uint32_t count = size();
    if (count == maxCount()) return tessel::kOutOfMemory;
    uint64_t grown = Policy::grownCount(count);
    if (grown > maxCount()) grown = maxCount();
    return moveTo(static_cast<uint32_t>(grown), placeExtra);
  }

  // A block of n elements, where `placeExtra(slot)` first builds what goes at index
  // size() (or nothing). Then the elements move over, the old slots are ended, the old
  // block is freed and the links below the moved elements re-set.
  template <class PlaceExtra>
  tessel::result_t moveTo(uint32_t n, PlaceExtra&& placeExtra) {
    if (n > maxCount()) return tessel::kOutOfMemory;
    void* raw = nullptr;
    if (tessel::result_t r = tessel::AllocateRecordMemory(&raw, n * uint32_t(sizeof(T)))) return r;
    T* block = static_cast<T*>(raw);
    const uint32_t count = size();
    placeExtra(block + count);
    for (uint32_t i = 0; i < count; ++i) {
      Policy::relocate(block + i, m_data[i]);
      m_data[i].~T();
    }
    tessel::FreeRecordMemory(m_data);
    m_data = block;
    m_capacityBytes = n * uint32_t(sizeof(T));
    for (uint32_t i = 0; i < count; ++i) Policy::relinkMoved(m_data[i]);
    return 0;
  }

  T* m_data = nullptr;
  uint32_t m_bytes = 0;
  uint32_t m_capacityBytes = 0;
};

}  // namespace solvik::vesk
