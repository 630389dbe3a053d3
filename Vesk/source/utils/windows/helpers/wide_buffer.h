// A zero-terminated UTF-16 text in a buffer made with array new, owned: released with
// array delete when its owner goes. Every routine that hands out such a buffer returns
// (or fills) one of these, so the release is never left to a convention. Small on
// purpose (no <memory>): the path headers that carry it are included widely.
#pragma once

#include <cstddef>

namespace solvik::vesk {

class WideBuffer {
 public:
  WideBuffer() noexcept = default;
  WideBuffer(std::nullptr_t) noexcept {}
  // Takes over a buffer made with array new (or null).
  explicit WideBuffer(char16_t* text) noexcept : m_text(text) {}
  WideBuffer(WideBuffer&& other) noexcept : m_text(other.release()) {}
  WideBuffer& operator=(WideBuffer&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~WideBuffer() { delete[] m_text; }
  WideBuffer(const WideBuffer&) = delete;
  WideBuffer& operator=(const WideBuffer&) = delete;

  char16_t* get() const noexcept { return m_text; }
  char16_t& operator[](std::size_t i) const noexcept { return m_text[i]; }
  explicit operator bool() const noexcept { return m_text != nullptr; }
  friend bool operator==(const WideBuffer& buffer, std::nullptr_t) noexcept { return buffer.m_text == nullptr; }

  // Gives the buffer up without releasing it.
  char16_t* release() noexcept {
    char16_t* text = m_text;
    m_text = nullptr;
    return text;
  }
  // Releases the buffer held and takes `text` over.
  void reset(char16_t* text = nullptr) noexcept {
    char16_t* old = m_text;
    m_text = text;
    delete[] old;
  }

 private:
  char16_t* m_text = nullptr;
};

}  // namespace solvik::vesk
