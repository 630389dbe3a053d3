// The framework's growable array. Like the framework string it carries the allocator it
// draws its memory from (one reference held) and falls back to the process heap when it
// has none. Limits are reported with std::length_error and fixed texts; a refused block
// with bad_allocation. Every throwing path leaves the vector as it was.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "solvik/common/oru/allocate.h"

namespace oru {

template <class T>
class vector_t {
 public:
  using value_type = T;
  using size_type = uint32_t;
  using iterator = T*;
  using const_iterator = const T*;

  // The largest element count whose byte size fits in 32 bits.
  static constexpr size_type limit = static_cast<size_type>(0xFFFFFFFFu / sizeof(T));

  vector_t() noexcept = default;
  explicit vector_t(IAllocator* allocator) noexcept : m_allocator(AddRefAllocator(allocator)) {}
  // An empty vector with room for exactly `capacity` elements (none allocated for 0).
  vector_t(size_type capacity, IAllocator* allocator) { construct(capacity, allocator); }

  vector_t(const vector_t& other) : m_allocator(AddRefAllocator(other.m_allocator)) {
    const size_type n = other.size();
    if (n == 0) return;
    T* fresh = nullptr;
    try {
      fresh = allocate(n);
      copyConstruct(fresh, other.m_begin, n);
    } catch (...) {
      Deallocate(m_allocator, fresh);
      ReleaseAllocator(m_allocator);
      throw;
    }
    m_begin = fresh;
    m_end = m_cap = fresh + n;
  }

  // The source keeps its allocator (and its reference); it is left without storage.
  vector_t(vector_t&& other) noexcept
      : m_begin(other.m_begin),
        m_end(other.m_end),
        m_cap(other.m_cap),
        m_allocator(AddRefAllocator(other.m_allocator)) {
    other.m_begin = other.m_end = other.m_cap = nullptr;
  }

  ~vector_t() {
    static_assert(sizeof(vector_t) == 16);
    static_assert(offsetof(vector_t, m_begin) == 0 && offsetof(vector_t, m_end) == 4 &&
                  offsetof(vector_t, m_cap) == 8 && offsetof(vector_t, m_allocator) == 12);
    destroyRange(m_begin, m_end);
    Deallocate(m_allocator, m_begin);
    ReleaseAllocator(m_allocator);
  }

  // The target ends with a copy of the elements and the source's allocator.
  vector_t& operator=(const vector_t& other) {
    if (this != &other) {
      vector_t copy(other);
      swap(copy);
    }
    return *this;
  }

  // Takes the source's storage and allocator; the old elements are destroyed and their
  // storage goes back to the old allocator. The source is read before anything is
  // destroyed, so it may even live inside one of the old elements.
  vector_t& operator=(vector_t&& other) noexcept {
    if (this == &other) return *this;
    T* b = other.m_begin;
    T* e = other.m_end;
    T* c = other.m_cap;
    IAllocator* a = AddRefAllocator(other.m_allocator);
    other.m_begin = other.m_end = other.m_cap = nullptr;
    destroyRange(m_begin, m_end);
    Deallocate(m_allocator, m_begin);
    ReleaseAllocator(m_allocator);
    m_begin = b;
    m_end = e;
    m_cap = c;
    m_allocator = a;
    return *this;
  }

  void swap(vector_t& other) noexcept {
    std::swap(m_begin, other.m_begin);
    std::swap(m_end, other.m_end);
    std::swap(m_cap, other.m_cap);
    std::swap(m_allocator, other.m_allocator);
  }

  // ---- access ----
  size_type size() const noexcept { return static_cast<size_type>(m_end - m_begin); }
  size_type capacity() const noexcept { return static_cast<size_type>(m_cap - m_begin); }
  bool empty() const noexcept { return m_begin == m_end; }
  IAllocator* get_allocator() const noexcept { return m_allocator; }

  T* data() noexcept { return m_begin; }
  const T* data() const noexcept { return m_begin; }
  iterator begin() noexcept { return m_begin; }
  iterator end() noexcept { return m_end; }
  const_iterator begin() const noexcept { return m_begin; }
  const_iterator end() const noexcept { return m_end; }
  T& operator[](size_type i) noexcept { return m_begin[i]; }
  const T& operator[](size_type i) const noexcept { return m_begin[i]; }
  T& front() noexcept { return *m_begin; }
  const T& front() const noexcept { return *m_begin; }
  T& back() noexcept { return m_end[-1]; }
  const T& back() const noexcept { return m_end[-1]; }

  // ---- growth ----

  // The capacity after adding `added` elements to `size`: the larger of twice the size
  // and size + added, never above the limit. Throws "vector::append" when the elements
  // would not fit under the limit at all. Pure arithmetic, so it can be checked at the
  // limits without a block of that size.
  static size_type grownCapacity(size_type size, size_type added) {
    if (added > limit - size) throw std::length_error("vector::append");
    uint64_t wanted = std::max<uint64_t>(2ull * size, uint64_t{size} + added);
    return static_cast<size_type>(std::min<uint64_t>(wanted, limit));
  }

  // Room for exactly n elements when n exceeds the capacity; otherwise nothing.
  void reserve(size_type n) {
    if (n > limit) throw std::length_error("vector::reserve");
    if (n <= capacity()) return;
    T* fresh = allocate(n);
    relocate(fresh, n, 0);
  }

  // Appends one element; the grow path is out of line.
  void push_back(const T& value) {
    if (m_end != m_cap) {
      ::new (static_cast<void*>(m_end)) T(value);
      ++m_end;
    } else {
      append(value);
    }
  }
  void push_back(T&& value) {
    if (m_end != m_cap) {
      ::new (static_cast<void*>(m_end)) T(std::move(value));
      ++m_end;
    } else {
      append(std::move(value));
    }
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (m_end != m_cap) {
      ::new (static_cast<void*>(m_end)) T(std::forward<Args>(args)...);
      return *m_end++;
    }
    return growOne(std::forward<Args>(args)...);
  }

  // Appends one element, growing to the larger of 2n and n + 1 when full. The new
  // element is made before the old ones move, so the value may be one of them.
  void append(const T& value) {
    if (m_end != m_cap)
      push_back(value);
    else
      growOne(value);
  }
  void append(T&& value) {
    if (m_end != m_cap)
      push_back(std::move(value));
    else
      growOne(std::move(value));
  }

  // Appends n copies of `value` (which may be an element of this vector).
  void append(size_type n, const T& value) { append_n(n, value); }
  void append_n(size_type n, const T& value) {
    appendWith(n, [&value](T* place, size_type) { ::new (static_cast<void*>(place)) T(value); });
  }

  // Appends the range [first, last), each element converted to T (32-bit ids widen to
  // 64 bits with a zero high half). The range may lie inside this vector.
  template <class U>
  void append(const U* first, const U* last) {
    appendWith(static_cast<size_type>(last - first),
               [first](T* place, size_type i) { ::new (static_cast<void*>(place)) T(first[i]); });
  }

  // Replaces the contents with a copy of [first, last).
  template <class U>
  void assign(const U* first, const U* last) {
    vector_t copy(m_allocator);
    copy.reserve(static_cast<size_type>(last - first));
    copy.append(first, last);
    swap(copy);
  }

  // Growing adds value-initialised elements (0 for numbers) or copies of `value`;
  // shrinking destroys the tail.
  void resize(size_type n) {
    if (n <= size()) {
      shrinkTo(n);
      return;
    }
    appendWith(n - size(), [](T* place, size_type) { ::new (static_cast<void*>(place)) T(); });
  }
  void resize(size_type n, const T& value) {
    if (n <= size()) {
      shrinkTo(n);
      return;
    }
    append_n(n - size(), value);
  }

  // Inserts before `position`; the elements behind it move up by one.
  iterator insert(const_iterator position, T value) {
    const size_type index = static_cast<size_type>(position - m_begin);
    push_back(std::move(value));
    std::rotate(m_begin + index, m_end - 1, m_end);
    return m_begin + index;
  }

  // Removes [first, last); the tail moves down.
  iterator erase(const_iterator first, const_iterator last) {
    T* f = m_begin + (first - m_begin);
    T* l = m_begin + (last - m_begin);
    if (f != l) {
      T* newEnd = std::move(l, m_end, f);
      destroyRange(newEnd, m_end);
      m_end = newEnd;
    }
    return f;
  }
  iterator erase(const_iterator position) { return erase(position, position + 1); }

  void pop_back() noexcept {
    --m_end;
    m_end->~T();
  }

  // Destroys the elements and keeps the storage.
  void clear() noexcept {
    destroyRange(m_begin, m_end);
    m_end = m_begin;
  }

 private:
  void construct(size_type n, IAllocator* allocator) {
    if (n > limit) throw std::length_error("construct");
    if (n != 0) {
      m_begin = m_end = static_cast<T*>(Allocate(allocator, n * static_cast<size_type>(sizeof(T))));
      m_cap = m_begin + n;
    }
    // The reference is taken only once nothing can throw any more.
    m_allocator = AddRefAllocator(allocator);
  }

  T* allocate(size_type n) { return static_cast<T*>(Allocate(m_allocator, n * static_cast<size_type>(sizeof(T)))); }

  static void destroyRange(T* first, T* last) noexcept {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (; first != last; ++first) first->~T();
    }
  }

  static void copyConstruct(T* target, const T* source, size_type n) {
    size_type i = 0;
    try {
      for (; i < n; ++i) ::new (static_cast<void*>(target + i)) T(source[i]);
    } catch (...) {
      destroyRange(target, target + i);
      throw;
    }
  }

  void shrinkTo(size_type n) noexcept {
    destroyRange(m_begin + n, m_end);
    m_end = m_begin + n;
  }

  // Moves the old elements to the front of `fresh` (whose slots behind them already hold
  // `added` new elements), then destroys the old ones and frees their storage. Elements
  // that own memory point into themselves (a string's inline buffer), so they move with
  // their move constructor, never bytewise; a type whose move may throw is copied so
  // that a failure leaves the old storage intact.
  void relocate(T* fresh, size_type freshCapacity, size_type added) {
    const size_type n = size();
    if constexpr (std::is_nothrow_move_constructible_v<T> || !std::is_copy_constructible_v<T>) {
      for (size_type i = 0; i < n; ++i) ::new (static_cast<void*>(fresh + i)) T(std::move(m_begin[i]));
    } else {
      try {
        copyConstruct(fresh, m_begin, n);
      } catch (...) {
        destroyRange(fresh + n, fresh + n + added);
        Deallocate(m_allocator, fresh);
        throw;
      }
    }
    destroyRange(m_begin, m_end);
    Deallocate(m_allocator, m_begin);
    m_begin = fresh;
    m_end = fresh + n + added;
    m_cap = fresh + freshCapacity;
  }

  template <class... Args>
  T& growOne(Args&&... args) {
    const size_type n = size();
    const size_type newCapacity = grownCapacity(n, 1);
    T* fresh = allocate(newCapacity);
    try {
      ::new (static_cast<void*>(fresh + n)) T(std::forward<Args>(args)...);
    } catch (...) {
      Deallocate(m_allocator, fresh);
      throw;
    }
    relocate(fresh, newCapacity, 1);
    return m_end[-1];
  }

  // Adds m elements made by make(place, index): in place when they fit, else in new
  // storage of grownCapacity(size, m), the new elements first, then the old ones moved.
  template <class Make>
  void appendWith(size_type m, Make make) {
    if (m == 0) return;
    const size_type n = size();
    if (m <= static_cast<size_type>(m_cap - m_end)) {
      size_type i = 0;
      try {
        for (; i < m; ++i) make(m_end + i, i);
      } catch (...) {
        destroyRange(m_end, m_end + i);
        throw;
      }
      m_end += m;
      return;
    }
    const size_type newCapacity = grownCapacity(n, m);
    T* fresh = allocate(newCapacity);
    size_type i = 0;
    try {
      for (; i < m; ++i) make(fresh + n + i, i);
    } catch (...) {
      destroyRange(fresh + n, fresh + n + i);
      Deallocate(m_allocator, fresh);
      throw;
    }
    relocate(fresh, newCapacity, m);
  }

  T* m_begin = nullptr;
  T* m_end = nullptr;
  T* m_cap = nullptr;
  IAllocator* m_allocator = nullptr;
};

static_assert(sizeof(vector_t<void*>) == 16);
static_assert(vector_t<uint32_t>::limit == 0x3FFFFFFF);
static_assert(vector_t<uint64_t>::limit == 0x1FFFFFFF);

}  // namespace oru
