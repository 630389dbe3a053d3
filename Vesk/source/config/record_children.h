// The children vector of a nested settings record: the framework's record vector
// layout {data, size in bytes, capacity in bytes} on the root heap, for record types
// whose elements point back at the record that holds them.
//
// A plain relocation would leave every grandchild's holder link pointing at where its
// parent used to be, so growth moves each element with T's buffer-taking constructor,
// ends the emptied old slot with T's destructor, frees the old block and then re-sets
// the holder links below the moved elements (T::relinkChildren, recursively). Holder
// links are only ever written here, never read: a record that came from outside may
// carry any word there.
//
// What T provides:
//   T()                              the default record
//   T(T& source, TakeBuffers)        takes over source's buffers; source stays destroyable
//   result_t T::copyFields(const T&) deep copy of the fields, first failure code
//   void T::setHolder(T*)            the link to the record whose vector holds it
//   void T::relinkChildren()         re-sets the holder links of everything below it
#pragma once

#include <cstdint>
#include <new>

#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::vesk {

struct TakeBuffers {};

template <class T>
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

  // Room for n elements in a block of exactly n; the heap's code on failure, and then
  // nothing has changed.
  tessel::result_t reserve(uint32_t n) { return grow(n, nullptr, nullptr); }

  // Appends a copy of `source` (which may lie in this vector) with its holder link set
  // to `holder`. A full vector grows to the larger of 2 x size and size + 1. A failed
  // growth appends nothing and returns the heap's code; a copy that fails part-way is
  // still appended and its code returned.
  tessel::result_t append(const T& source, T* holder) {
    tessel::result_t copied = 0;
    if (size() == capacity()) {
      uint32_t count = size();
      if (count == maxCount()) return tessel::kOutOfMemory;
      uint64_t grown = count ? uint64_t(count) * 2 : 1;
      if (grown > maxCount()) grown = maxCount();
      // The copy goes into the new block before the old one is touched, so a source
      // inside this vector is still there to be copied.
      if (tessel::result_t r = grow(static_cast<uint32_t>(grown), &source, &copied)) return r;
    } else {
      T* slot = new (m_data + size()) T();
      copied = slot->copyFields(source);
    }
    m_bytes += sizeof(T);
    back().setHolder(holder);
    return copied;
  }

  // Appends a default record with its holder link set; null when growth fails.
  T* appendDefault(T* holder, tessel::result_t* code = nullptr) {
    tessel::result_t r = 0;
    if (size() == capacity()) {
      uint32_t count = size();
      uint64_t grown = count ? uint64_t(count) * 2 : 1;
      if (grown > maxCount()) grown = maxCount();
      r = count == maxCount() ? tessel::kOutOfMemory : grow(static_cast<uint32_t>(grown), nullptr, nullptr);
    }
    if (code) *code = r;
    if (r) return nullptr;
    T* slot = new (m_data + size()) T();
    m_bytes += sizeof(T);
    slot->setHolder(holder);
    return slot;
  }

  // The common prefix element by element, the extra source elements copied into new
  // slots, the extra destination elements destroyed; every element's holder link is
  // set to `holder`. A failed growth returns its code with nothing changed; otherwise
  // the first failure of an element copy is returned and the copy goes on.
  tessel::result_t assign(const RecordChildren& source, T* holder) {
    if (&source == this) return 0;
    uint32_t n = source.size();
    if (n > capacity()) {
      if (tessel::result_t r = grow(n, nullptr, nullptr)) return r;
    }
    tessel::result_t result = 0;
    uint32_t common = n < size() ? n : size();
    for (uint32_t i = 0; i < common; ++i) {
      tessel::result_t r = m_data[i].copyFields(source.m_data[i]);
      if (r && !result) result = r;
    }
    for (uint32_t i = common; i < n; ++i) {
      T* slot = new (m_data + i) T();
      tessel::result_t r = slot->copyFields(source.m_data[i]);
      if (r && !result) result = r;
    }
    destroyFrom(n);
    m_bytes = n * uint32_t(sizeof(T));
    for (uint32_t i = 0; i < n; ++i) m_data[i].setHolder(holder);
    return result;
  }

  // Destroys the elements; the block stays.
  void clear() {
    destroyFrom(0);
    m_bytes = 0;
  }

  // Destroys the elements and frees the block; without a root nothing can be freed
  // and nothing is done.
  void release() {
    if (!m_data || !tessel::HaveRecordMemory()) return;
    destroyFrom(0);
    tessel::FreeRecordMemory(m_data);
    m_data = nullptr;
    m_bytes = m_capacityBytes = 0;
  }

  // Takes over another vector's block; `source` is left empty.
  void takeFrom(RecordChildren& source) noexcept {
    m_data = source.m_data;
    m_bytes = source.m_bytes;
    m_capacityBytes = source.m_capacityBytes;
    source.m_data = nullptr;
    source.m_bytes = source.m_capacityBytes = 0;
  }

 private:
  // A block of n elements; with `extra`, a copy of it is made at index size() of the
  // new block first (its code in *copied). Then the elements move over, the old slots
  // are ended, the old block is freed and the links below the moved elements re-set.
  tessel::result_t grow(uint32_t n, const T* extra, tessel::result_t* copied) {
    if (n <= capacity() && !extra) return 0;
    if (n > maxCount()) return tessel::kOutOfMemory;
    void* raw = nullptr;
    if (tessel::result_t r = tessel::AllocateRecordMemory(&raw, n * uint32_t(sizeof(T)))) return r;
    T* block = static_cast<T*>(raw);
    uint32_t count = size();
    if (extra) {
      T* slot = new (block + count) T();
      *copied = slot->copyFields(*extra);
    }
    for (uint32_t i = 0; i < count; ++i) {
      new (block + i) T(m_data[i], TakeBuffers{});
      m_data[i].~T();
    }
    tessel::FreeRecordMemory(m_data);
    m_data = block;
    m_capacityBytes = n * uint32_t(sizeof(T));
    for (uint32_t i = 0; i < count; ++i) m_data[i].relinkChildren();
    return 0;
  }

  void destroyFrom(uint32_t from) {
    for (uint32_t i = size(); i > from; --i) m_data[i - 1].~T();
  }

  T* m_data = nullptr;
  uint32_t m_bytes = 0;
  uint32_t m_capacityBytes = 0;
};

}  // namespace solvik::vesk
