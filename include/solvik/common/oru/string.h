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
#include <functional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "solvik/common/oru/allocate.h"

namespace oru {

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

  basic_string_t() noexcept : allocator_(nullptr) { setInline(); }
  explicit basic_string_t(IAllocator* allocator) noexcept : allocator_(AddRefAllocator(allocator)) { setInline(); }
  // A null or empty text gives the empty string.
  basic_string_t(const CharT* text, IAllocator* allocator = nullptr)
      : basic_string_t(text, text ? lengthOf(text) : 0, allocator) {}
  basic_string_t(const CharT* text, uint32_t length, IAllocator* allocator = nullptr) {
    if (length > kLengthLimit) throw std::length_error("oru::basic_string_t constructor");
    initialise(text, length, allocator);
  }
  basic_string_t(view_type text, IAllocator* allocator = nullptr)
      : basic_string_t(text.data(), checkedLength(text.size()), allocator) {}
  // `count` is cut to what the source holds behind `position`.
  basic_string_t(const basic_string_t& source, uint32_t position, uint32_t count, IAllocator* allocator) {
    if (position > source.size_) throw std::out_of_range("oru::basic_string_t::append()");
    uint32_t rest = source.size_ - position;
    initialise(source.data_ + position, count < rest ? count : rest, allocator);
  }
  basic_string_t(const basic_string_t& other) { initialise(other.data_, other.size_, other.allocator_); }
  basic_string_t(basic_string_t&& other) noexcept : allocator_(AddRefAllocator(other.allocator_)) {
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
    if (capacity > capacity_) reserve_extra(capacity - size_, nullptr);
  }

  // The text may be a slice of this string.
  basic_string_t& append(const CharT* text, uint32_t count);
  basic_string_t& append(const CharT* text) { return text ? append(text, lengthOf(text)) : *this; }
  basic_string_t& append(const basic_string_t& other) { return append(other.data_, other.size_); }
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
    size_ = 0;
    data_[0] = CharT();
  }

  const CharT* c_str() const noexcept { return data_; }
  const CharT* data() const noexcept { return data_; }
  CharT* data() noexcept { return data_; }
  uint32_t size() const noexcept { return size_; }
  uint32_t length() const noexcept { return size_; }
  uint32_t capacity() const noexcept { return capacity_; }
  bool empty() const noexcept { return size_ == 0; }
  IAllocator* allocator() const noexcept { return allocator_; }
  view_type view() const noexcept { return view_type(data_, size_); }
  const CharT* begin() const noexcept { return data_; }
  const CharT* end() const noexcept { return data_ + size_; }
  CharT* begin() noexcept { return data_; }
  CharT* end() noexcept { return data_ + size_; }
  CharT& operator[](uint32_t i) noexcept { return data_[i]; }
  const CharT& operator[](uint32_t i) const noexcept { return data_[i]; }

  // True while the text lives in the inline buffer.
  bool isInline() const noexcept { return data_ == inline_; }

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
    data_ = inline_;
    size_ = 0;
    capacity_ = kInlineCapacity;
    inline_[0] = CharT();
  }

  // Construction body: the buffer is taken before the allocator reference, so a
  // refused block leaves nothing to release.
  void initialise(const CharT* text, uint32_t length, IAllocator* allocator) {
    if (length <= kInlineCapacity) {
      data_ = inline_;
      capacity_ = kInlineCapacity;
    } else {
      data_ = static_cast<CharT*>(Allocate(allocator, bufferBytes(length)));
      capacity_ = length;
    }
    if (length) std::memcpy(data_, text, length * sizeof(CharT));
    data_[length] = CharT();
    size_ = length;
    allocator_ = AddRefAllocator(allocator);
  }

  // Takes over `other`'s heap buffer or copies its inline text; `other` becomes empty.
  // The allocator reference is the caller's business.
  void takeText(basic_string_t& other) noexcept {
    if (other.isInline()) {
      data_ = inline_;
      std::memcpy(inline_, other.inline_, sizeof(inline_));
    } else {
      data_ = other.data_;
    }
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.setInline();
  }

  void freeHeapBuffer() noexcept {
    if (!isInline()) Deallocate(allocator_, data_);
  }

  bool holds(const CharT* p) const noexcept {
    std::less_equal<const CharT*> le;
    return le(data_, p) && le(p, data_ + capacity_);
  }

  CharT* data_;
  uint32_t size_;
  uint32_t capacity_;
  IAllocator* allocator_;
  CharT inline_[kInlineUnits];

  template <class>
  friend struct StringLayout;
};

template <class CharT>
struct StringLayout {
  using S = basic_string_t<CharT>;
  static_assert(sizeof(S) == 32);
  static_assert(offsetof(S, data_) == 0);
  static_assert(offsetof(S, size_) == 4);
  static_assert(offsetof(S, capacity_) == 8);
  static_assert(offsetof(S, allocator_) == 12);
  static_assert(offsetof(S, inline_) == 16);
};

template <class CharT>
basic_string_t<CharT>::~basic_string_t() {
  (void)sizeof(StringLayout<CharT>);
  freeHeapBuffer();
  ReleaseAllocator(allocator_);
}

template <class CharT>
basic_string_t<CharT>& basic_string_t<CharT>::operator=(const basic_string_t& other) {
  if (this == &other) return *this;
  if (allocator_ == other.allocator_) return assign(other.data_, other.size_);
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
  IAllocator* old = allocator_;
  allocator_ = AddRefAllocator(other.allocator_);
  ReleaseAllocator(old);
  takeText(other);
  return *this;
}

template <class CharT>
basic_string_t<CharT>& basic_string_t<CharT>::assign(const CharT* text, uint32_t length) {
  ScopedBuffer holder;  // keeps the old buffer while the text may still be read from it
  if (length > size_) reserve_extra(length - size_, &holder);
  if (length) std::memmove(data_, text, length * sizeof(CharT));
  size_ = length;
  data_[length] = CharT();
  return *this;
}

template <class CharT>
void basic_string_t<CharT>::swap(basic_string_t& other) noexcept {
  if (this == &other) return;
  const bool mineInline = isInline();
  const bool theirsInline = other.isInline();
  CharT* mine = data_;
  CharT* theirs = other.data_;
  CharT saved[kInlineUnits];
  std::memcpy(saved, inline_, sizeof(inline_));
  std::memcpy(inline_, other.inline_, sizeof(inline_));
  std::memcpy(other.inline_, saved, sizeof(inline_));
  data_ = theirsInline ? inline_ : theirs;
  other.data_ = mineInline ? other.inline_ : mine;
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
  std::swap(allocator_, other.allocator_);
}

template <class CharT>
void basic_string_t<CharT>::reserve_extra(uint32_t n, ScopedBuffer* holder) {
  if (n <= capacity_ - size_) return;
  if (n >= kLengthLimit - size_) throw std::length_error("oru::basic_string_t::reserve_extra()");
  // Twice the old capacity, capped at the limit so the doubling cannot wrap.
  uint64_t doubled = static_cast<uint64_t>(capacity_) * 2;
  uint32_t wanted = size_ + n;
  uint32_t fresh = doubled > wanted ? static_cast<uint32_t>(doubled < kLengthLimit ? doubled : kLengthLimit) : wanted;
  uint32_t bytes = bufferBytes(fresh);
  auto* block = static_cast<CharT*>(Allocate(allocator_, bytes));
  std::memcpy(block, data_, size_ * sizeof(CharT));
  block[size_] = CharT();
  if (!isInline()) {
    // The old block fitted in 32 bits when it was made.
    uint32_t oldBytes = (capacity_ + 1) * static_cast<uint32_t>(sizeof(CharT));
    if (holder)
      holder->reset(data_, allocator_, oldBytes);
    else
      Deallocate(allocator_, data_);
  }
  data_ = block;
  capacity_ = fresh;
}

template <class CharT>
basic_string_t<CharT>& basic_string_t<CharT>::append(const CharT* text, uint32_t count) {
  if (count == 0) return *this;
  ScopedBuffer holder;  // the text may be a slice of the old buffer
  reserve_extra(count, &holder);
  std::memmove(data_ + size_, text, count * sizeof(CharT));
  size_ += count;
  data_[size_] = CharT();
  return *this;
}

template <class CharT>
void basic_string_t<CharT>::resize(uint32_t n, CharT fill) {
  if (n > size_) {
    reserve_extra(n - size_, nullptr);
    for (uint32_t i = size_; i < n; ++i) data_[i] = fill;
  }
  size_ = n;
  data_[n] = CharT();
}

template <class CharT>
void basic_string_t<CharT>::resize_extra_at(uint32_t n, uint32_t position) {
  if (n >= kLengthLimit - size_) throw std::length_error("oru::basic_string_t::resize_extra_at");
  if (position > size_) throw std::out_of_range("oru::basic_string_t::resize_extra_at");
  reserve_extra(n, nullptr);
  std::memmove(data_ + position + n, data_ + position, (size_ - position) * sizeof(CharT));
  size_ += n;
  data_[size_] = CharT();
}

template <class CharT>
basic_string_t<CharT>& basic_string_t<CharT>::insert(uint32_t position, const CharT* text) {
  uint32_t length = text ? lengthOf(text) : 0;
  if (length >= kLengthLimit - size_) throw std::length_error("oru::basic_string_t::insert");
  if (length == 0) return *this;
  if (position > size_) throw std::out_of_range("oru::basic_string_t::insert");
  if (holds(text)) {
    // Opening the gap would move or free the text being inserted.
    basic_string_t copy(text, length, allocator_);
    resize_extra_at(length, position);
    std::memcpy(data_ + position, copy.data_, length * sizeof(CharT));
  } else {
    resize_extra_at(length, position);
    std::memcpy(data_ + position, text, length * sizeof(CharT));
  }
  return *this;
}

template <class CharT>
basic_string_t<CharT>& basic_string_t<CharT>::erase_impl(uint32_t position, uint32_t count) {
  if (position > size_) throw std::out_of_range("oru::basic_string_t::erase_impl");
  uint32_t rest = size_ - position;
  if (count >= rest) {
    size_ = position;
  } else {
    std::memmove(data_ + position, data_ + position + count, (rest - count) * sizeof(CharT));
    size_ -= count;
  }
  data_[size_] = CharT();
  return *this;
}

// A new string with the string's allocator: the text, then the string.
template <class CharT>
basic_string_t<CharT> operator+(const CharT* text, const basic_string_t<CharT>& s) {
  basic_string_t<CharT> result(s.allocator());
  uint32_t length = text ? basic_string_t<CharT>::lengthOf(text) : 0;
  if (length >= basic_string_t<CharT>::kLengthLimit - s.size())
    throw std::length_error("oru::basic_string_t::reserve_extra()");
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
