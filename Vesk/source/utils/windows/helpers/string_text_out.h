// Lets a product service hand a text back into one of our framework strings: the
// service sees only product::TextOut, the string keeps its own allocator.
#pragma once

#include <new>
#include <stdexcept>

#include "solvik/common/oru/result_codes.h"
#include "solvik/common/oru/string.h"
#include "vesk_platform/product.h"

class WideStringTextOut final : public product::TextOut {
 public:
  explicit WideStringTextOut(oru::wstring_t& target) : m_target(target) {}

  // The string's own failure (memory, length) becomes the call's result; nothing
  // thrown crosses the service.
  product::result_t Assign(const char16_t* text, uint32_t length) override {
    try {
      m_target.assign(text, length);
      return oru::sOk;
    } catch (const std::bad_alloc&) {
      return oru::eOutOfMemory;
    } catch (...) {
      return oru::eUnexpected;
    }
  }

 private:
  oru::wstring_t& m_target;
};
