// Shared utilities of the component. The text conversions between the settings'
// UTF-8 names and Windows' UTF-16 throw on malformed input (unlike the code-returning
// converters they are built on); callers let the exception reach the catch at the edge
// of their operation.
#pragma once

#include <string>

#include "solvik/common/oru/string.h"

namespace solvik::vesk {

class CVeskUtils {
 public:
  // Towards UTF-8. A null text is empty. Throws oru::CheckResultFailedException
  // (0x80000041 when the result cannot grow).
  static oru::basic_string_t<char> wideToUtf8(const char16_t* text, oru::IAllocator* allocator = nullptr);
  static oru::basic_string_t<char> wstringToUtf8(const std::u16string& text, oru::IAllocator* allocator = nullptr);

  // Towards UTF-16. Throws oru::CheckResultFailedException (0x80000046 for malformed
  // UTF-8, 0x80000041 when the result cannot grow).
  static oru::basic_string_t<char16_t> utf8ToWide(const oru::basic_string_t<char>& text,
                                                   oru::IAllocator* allocator = nullptr);
  static std::u16string utf8ToWString(const oru::basic_string_t<char>& text);
};

}  // namespace solvik::vesk
