// The component framework's string: a narrow form (UTF-8) and a wide form (UTF-16),
// one template. Every string carries the allocator its memory comes from, with a
// reference, and falls back to the process heap when it carries none; strings with
// different allocators can be assigned to each other. Short texts live in a 16-byte
// inline buffer.
//
// A failing operation throws (bad_allocation, std::length_error, std::out_of_range)
// before it changes anything, so the string is left as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "solvik/common/oru/allocate.h"

namespace oru {

namespace detail {
// The string's std::length_error and std::out_of_range, thrown out of line so that this
// header needs no <stdexcept>.
[[noreturn]] void throwLengthError(const char* what);
[[noreturn]] void throwOutOfRange(const char* what);
}  // namespace detail

template <class CharT>
class basic_string_t {
  static_assert(sizeof(CharT) == 1 || sizeof(CharT) == 2, "narrow or UTF-16 text only");

 public:
  using value_type = CharT;
  using size_type = uint32_t;
  using view_type = std::basic_string_view<CharT>;

  static constexpr uint32_t kInlineUnits = 16 / sizeof(CharT);
  static constexpr uint32_t kInlineCapacity = kInlineUnits - 1;
  // Lengths at or past this are refused with the length error.
  static constexpr uint32_t kLengthLimit = sizeof(CharT) == 1 ? 0xFFFFFFFEu : 0x7FFFFFFFu;

  basic_string_t() noexcept : m_allocator(nullptr) { setInline(); }
  explicit basic_string_t(IAllocator* allocator) noexcept : m_allocator(AddRefAllocator(allocator)) { setInline(); }
  // A null or empty text gives the empty string.
  basic_string_t(const CharT* text, IAllocator* allocator = nullptr)
      : basic_string_t(text, text ? lengthOf(text) : 0, allocator) {}
  basic_string_t(const CharT* text, uint32_t length, IAllocator* allocator = nullptr) {
    if (length > kLengthLimit) detail::throwLengthError("oru::basic_string_t constructor");
    initialise(text, length, allocator);
  }
  basic_string_t(view_type text, IAllocator* allocator = nullptr)
      : basic_string_t(text.data(), checkedLength(text.size()), allocator) {}
  // `count` is cut to what the source holds behind `position`.
  basic_string_t(const basic_string_t& source, uint32_t position, uint32_t count, IAllocator* allocator) {
    if (position > source.m_size) detail::throwOutOfRange("oru::basic_string_t::append()");
    uint32_t rest = source.m_size - position;
    initialise(source.m_data + position, count < rest ? count : rest, allocator);
  }
  basic_string_t(const basic_string_t& other) { initialise(other.m_data, other.m_size, other.m_allocator); }
  basic_string_t(basic_string_t&& other) noexcept : m_allocator(AddRefAllocator(other.m_allocator)) {
    takeText(other);
  }
  ~basic_string_t();

  basic_string_t& operator=(const basic_string_t& other);
  basic_string_t& operator=(basic_string_t&& other) noexcept;
  basic_string_t& operator=(const CharT* text) { return assign(text); }

  basic_string_t& assign(const CharT* text) { return assign(text, text ? lengthOf(text) : 0); }
  // The text may lie inside this string.
  basic_string_t& assign(const CharT* text, uint32_t length);

  // Exchanges allocator, size, capacity and text.
  void swap(basic_string_t& other) noexcept;

  // Room for n more characters; the old heap buffer goes to `holder` (freed when the
  // holder goes) or, without one, is freed at once.
  void reserve_extra(uint32_t n, ScopedBuffer* holder);
  void reserve(uint32_t capacity) {
    if (capacity > m_capacity) reserve_extra(capacity - m_size, nullptr);
  }

  // The text may be a slice of this string.
  basic_string_t& append(const CharT* text, uint32_t count);
  basic_string_t& append(const CharT* text) { return text ? append(text, lengthOf(text)) : *this; }
  basic_string_t& append(const basic_string_t& other) { return append(other.m_data, other.m_size); }
  basic_string_t& append(view_type text) { return append(text.data(), checkedLength(text.size())); }
  basic_string_t& operator+=(const basic_string_t& other) { return append(other); }
  basic_string_t& operator+=(const CharT* text) { return append(text); }
  basic_string_t& operator+=(CharT c) {
    push_back(c);
    return *this;
  }
  void push_back(CharT c) { append(&c, 1); }

  // Growing fills with `fill`; shrinking cuts.
  void resize(uint32_t n, CharT fill = CharT());
  // Opens n uninitialised characters at `position`, moving the tail up.
  void resize_extra_at(uint32_t n, uint32_t position);
  basic_string_t& insert(uint32_t position, const CharT* text);
  basic_string_t& erase_impl(uint32_t position, uint32_t count);
  basic_string_t& erase(uint32_t position, uint32_t count = 0xFFFFFFFFu) { return erase_impl(position, count); }
  void clear() noexcept {
    m_size = 0;
    m_data[0] = CharT();
  }

  const CharT* c_str() const noexcept { return m_data; }
  const CharT* data() const noexcept { return m_data; }
  CharT* data() noexcept { return m_data; }
  uint32_t size() const noexcept { return m_size; }
  uint32_t length() const noexcept { return m_size; }
  uint32_t capacity() const noexcept { return m_capacity; }
  bool empty() const noexcept { return m_size == 0; }
  IAllocator* allocator() const noexcept { return m_allocator; }
  view_type view() const noexcept { return view_type(m_data, m_size); }
  const CharT* begin() const noexcept { return m_data; }
  const CharT* end() const noexcept { return m_data + m_size; }
  CharT* begin() noexcept { return m_data; }
  CharT* end() noexcept { return m_data + m_size; }
  CharT& operator[](uint32_t i) noexcept { return m_data[i]; }
  const CharT& operator[](uint32_t i) const noexcept { return m_data[i]; }

  // True while the text lives in the inline buffer.
  bool isInline() const noexcept { return m_data == m_inline; }

  static uint32_t lengthOf(const CharT* text) noexcept {
    return checkedLength(std::char_traits<CharT>::length(text));
  }

 private:
  static constexpr uint32_t checkedLength(size_t n) noexcept { return static_cast<uint32_t>(n); }

  // Bytes of a buffer for `capacity` characters and the terminator; bad_allocation
  // when that does not fit in 32 bits.
  static uint32_t bufferBytes(uint32_t capacity) {
    uint64_t bytes = (static_cast<uint64_t>(capacity) + 1) * sizeof(CharT);
    if (bytes > 0xFFFFFFFFu) ThrowBadAllocation();
    return static_cast<uint32_t>(bytes);
  }

  void setInline() noexcept {
    m_data = m_inline;
    m_size = 0;
    m_capacity = kInlineCapacity;
    m_inline[0] = CharT();
  }

  // Construction body: the buffer is taken before the allocator reference, so a
  // refused block leaves nothing to release.
  void initialise(const CharT* text, uint32_t length, IAllocator* allocator) {
    if (length <= kInlineCapacity) {
      m_data = m_inline;
      m_capacity = kInlineCapacity;
    } else {
      m_data = static_cast<CharT*>(Allocate(allocator, bufferBytes(length)));
      m_capacity = length;
    }
    if (length) std::memcpy(m_data, text, length * sizeof(CharT));
    m_data[length] = CharT();
    m_size = length;
    m_allocator = AddRefAllocator(allocator);
  }

  // Takes over `other`'s heap buffer or copies its inline text; `other` becomes empty.
  // The allocator reference is the caller's business.
  void takeText(basic_string_t& other) noexcept {
    if (other.isInline()) {
      m_data = m_inline;
      std::memcpy(m_inline, other.m_inline, sizeof(m_inline));
    } else {
      m_data = other.m_data;
    }
    m_size = other.m_size;
    m_capacity = other.m_capacity;
    other.setInline();
  }

  void freeHeapBuffer() noexcept {
    if (!isInline()) Deallocate(m_allocator, m_data);
  }

  // Compared as addresses: `p` may point into any other buffer.
  bool holds(const CharT* p) const noexcept {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(m_data);
    return begin <= at && at <= reinterpret_cast<std::uintptr_t>(m_data + m_capacity);
  }

  CharT* m_data;
  uint32_t m_size;
  uint32_t m_capacity;
  IAllocator* m_allocator;
  CharT m_inline[kInlineUnits];

  template <class>
  friend struct StringLayout;
};

template <class CharT>
struct StringLayout {
  using S = basic_string_t<CharT>;
  static_assert(sizeof(S) == 32);
  static_assert(offsetof(S, m_data) == 0);
  static_assert(offsetof(S, m_size) == 4);
  static_assert(offsetof(S, m_capacity) == 8);
  static_assert(offsetof(S, m_allocator) == 12);
  static_assert(offsetof(S, m_inline) == 16);
};

template <class CharT>
basic_string_t<CharT>::~basic_string_t() {
  (void)sizeof(StringLayout<CharT>);
  freeHeapBuffer();
  ReleaseAllocator(m_allocator);
}

template <class CharT>
basic_string_t<CharT>& basic_string_t<CharT>::operator=(const basic_string_t& other) {
  if (this == &other) return *this;
  if (m_allocator == other.m_allocator) return assign(other.m_data, other.m_size);
  // The target ends up with the source's allocator; its old buffer goes with the copy.
  basic_string_t copy(other);
  swap(copy);
  return *this;
}

template <class CharT>
basic_string_t<CharT>& basic_string_t<CharT>::operator=(basic_string_t&& other) noexcept {
  // Freeing first would lose the text of a self-move.
  if (this == &other) return *this;
  freeHeapBuffer();
  IAllocator* old = m_allocator;
  m_allocator = AddRefAllocator(other.m_allocator);
  ReleaseAllocator(old);
  takeText(other);
  return *this;
}

template <class CharT>
basic_string_t<CharT>& basic_string_t<CharT>::assign(const CharT* text, uint32_t length) {
  ScopedBuffer holder;  // keeps the old buffer while the text may still be read from it
  if (length > m_size) reserve_extra(length - m_size, &holder);
  if (length) std::memmove(m_data, text, length * sizeof(CharT));
  m_size = length;
  m_data[length] = CharT();
  return *this;
}

template <class CharT>
void basic_string_t<CharT>::swap(basic_string_t& other) noexcept {
  if (this == &other) return;
  const bool mineInline = isInline();
  const bool theirsInline = other.isInline();
  CharT* mine = m_data;
  CharT* theirs = other.m_data;
  CharT saved[kInlineUnits];
  std::memcpy(saved, m_inline, sizeof(m_inline));
  std::memcpy(m_inline, other.m_inline, sizeof(m_inline));
  std::memcpy(other.m_inline, saved, sizeof(m_inline));
  m_data = theirsInline ? m_inline : theirs;
  other.m_data = mineInline ? other.m_inline : mine;
  std::swap(m_size, other.m_size);
  std::swap(m_capacity, other.m_capacity);
  std::swap(m_allocator, other.m_allocator);
}

template <class CharT>
void basic_string_t<CharT>::reserve_extra(uint32_t n, ScopedBuffer* holder) {
  if (n <= m_capacity - m_size) return;
  if (n >= kLengthLimit - m_size) detail::throwLengthError("oru::basic_string_t::reserve_extra()");
  // Twice the old capacity, capped at the limit so the doubling cannot wrap.
  uint64_t doubled = static_cast<uint64_t>(m_capacity) * 2;
  uint32_t wanted = m_size + n;
  uint32_t fresh = doubled > wanted ? static_cast<uint32_t>(doubled < kLengthLimit ? doubled : kLengthLimit) : wanted;
  uint32_t bytes = bufferBytes(fresh);
  auto* block = static_cast<CharT*>(Allocate(m_allocator, bytes));
  std::memcpy(block, m_data, m_size * sizeof(CharT));
  block[m_size] = CharT();
  if (!isInline()) {
    // The old block fitted in 32 bits when it was made.
    uint32_t oldBytes = (m_capacity + 1) * static_cast<uint32_t>(sizeof(CharT));
    if (holder)
      holder->reset(m_data, m_allocator, oldBytes);
    else
      Deallocate(m_allocator, m_data);
  }
  m_data = block;
  m_capacity = fresh;
}

template <class CharT>
basic_string_t<CharT>& basic_string_t<CharT>::append(const CharT* text, uint32_t count) {
  if (count == 0) return *this;
  ScopedBuffer holder;  // the text may be a slice of the old buffer
  reserve_extra(count, &holder);
  std::memmove(m_data + m_size, text, count * sizeof(CharT));
  m_size += count;
  m_data[m_size] = CharT();
  return *this;
}

template <class CharT>
void basic_string_t<CharT>::resize(uint32_t n, CharT fill) {
  if (n > m_size) {
    reserve_extra(n - m_size, nullptr);
    for (uint32_t i = m_size; i < n; ++i) m_data[i] = fill;
  }
  m_size = n;
  m_data[n] = CharT();
}

template <class CharT>
void basic_string_t<CharT>::resize_extra_at(uint32_t n, uint32_t position) {
  if (n >= kLengthLimit - m_size) detail::throwLengthError("oru::basic_string_t::resize_extra_at");
  if (position > m_size) detail::throwOutOfRange("oru::basic_string_t::resize_extra_at");
  reserve_extra(n, nullptr);
  std::memmove(m_data + position + n, m_data + position, (m_size - position) * sizeof(CharT));
  m_size += n;
  m_data[m_size] = CharT();
}

template <class CharT>
basic_string_t<CharT>& basic_string_t<CharT>::insert(uint32_t position, const CharT* text) {
  uint32_t length = text ? lengthOf(text) : 0;
  if (length >= kLengthLimit - m_size) detail::throwLengthError("oru::basic_string_t::insert");
  if (length == 0) return *this;
  if (position > m_size) detail::throwOutOfRange("oru::basic_string_t::insert");
  if (holds(text)) {
    // Opening the gap would move or free the text being inserted.
    basic_string_t copy(text, length, m_allocator);
    resize_extra_at(length, position);
    std::memcpy(m_data + position, copy.m_data, length * sizeof(CharT));
  } else {
    resize_extra_at(length, position);
    std::memcpy(m_data + position, text, length * sizeof(CharT));
  }
  return *this;
}

template <class CharT>
basic_string_t<CharT>& basic_string_t<CharT>::erase_impl(uint32_t position, uint32_t count) {
  if (position > m_size) detail::throwOutOfRange("oru::basic_string_t::erase_impl");
  uint32_t rest = m_size - position;
  if (count >= rest) {
    m_size = position;
  } else {
    std::memmove(m_data + position, m_data + position + count, (rest - count) * sizeof(CharT));
    m_size -= count;
  }
  m_data[m_size] = CharT();
  return *this;
}

// A new string with the string's allocator: the text, then the string.
template <class CharT>
basic_string_t<CharT> operator+(const CharT* text, const basic_string_t<CharT>& s) {
  basic_string_t<CharT> result(s.allocator());
  uint32_t length = text ? basic_string_t<CharT>::lengthOf(text) : 0;
  if (length >= basic_string_t<CharT>::kLengthLimit - s.size())
    detail::throwLengthError("oru::basic_string_t::reserve_extra()");
  result.reserve(length + s.size());
  result.append(text, length);
  result.append(s);
  return result;
}

template <class CharT>
bool operator==(const basic_string_t<CharT>& a, const basic_string_t<CharT>& b) noexcept {
  return a.view() == b.view();
}
template <class CharT>
bool operator==(const basic_string_t<CharT>& a, std::basic_string_view<CharT> b) noexcept {
  return a.view() == b;
}
template <class CharT>
bool operator==(const basic_string_t<CharT>& a, const CharT* b) noexcept {
  return b ? a.view() == std::basic_string_view<CharT>(b) : a.empty();
}

extern template class basic_string_t<char>;
extern template class basic_string_t<char16_t>;

using string_t = basic_string_t<char>;
using wstring_t = basic_string_t<char16_t>;

}  // namespace oru
