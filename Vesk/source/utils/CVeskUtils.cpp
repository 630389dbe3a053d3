/*
 * Converts text between UTF-8 and UTF-16, turning a converter's failure code into an exception
 * with a fixed source name and line constant. Both conversions to UTF-8 end in one file-local
 * helper that takes a begin and an end pointer; the two to UTF-16 differ in the string type they
 * fill.
 */
#include "utils/CVeskUtils.h"

#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/text.h"

namespace solvik::vesk {
namespace {

// Fixed source name of this unit's throw sites (never __FILE__, which carries a build path).
constexpr const char kSource[] = "Vesk/source/utils/CVeskUtils";
constexpr int32_t kToUtf8Line = 221;
constexpr int32_t kToUtf16Line = 233;

oru::basic_string_t<char> toUtf8(const char16_t* begin, const char16_t* end, oru::IAllocator* allocator) {
  oru::basic_string_t<char> result(allocator);
  oru::result_t r = oru::text::Utf16ToUtf8(begin, end, result);
  if (oru::failed(r)) throw oru::CheckResultFailedException(kSource, kToUtf8Line, r);
  return result;
}

}  // namespace

oru::basic_string_t<char> CVeskUtils::wideToUtf8(const char16_t* text, oru::IAllocator* allocator) {
  // Returns before length() would read through the null pointer.
  if (!text) return oru::basic_string_t<char>(allocator);
  return toUtf8(text, text + std::char_traits<char16_t>::length(text), allocator);
}

oru::basic_string_t<char> CVeskUtils::wstringToUtf8(const std::u16string& text, oru::IAllocator* allocator) {
  // The end comes from size(), so a zero unit inside the text reaches the converter, while
  // wideToUtf8 stops at the first one.
  return toUtf8(text.data(), text.data() + text.size(), allocator);
}

oru::basic_string_t<char16_t> CVeskUtils::utf8ToWide(const oru::basic_string_t<char>& text,
                                                     oru::IAllocator* allocator) {
  // The result is local, so a throw discards whatever was converted before the failure.
  oru::basic_string_t<char16_t> result(allocator);
  oru::result_t r = oru::text::Utf8ToUtf16(text.begin(), text.end(), result);
  if (oru::failed(r)) throw oru::CheckResultFailedException(kSource, kToUtf16Line, r);
  return result;
}

std::u16string CVeskUtils::utf8ToWString(const oru::basic_string_t<char>& text) {
  std::u16string result;
  oru::result_t r = oru::text::Utf8ToUtf16(text.begin(), text.end(), result);
  if (oru::failed(r)) throw oru::CheckResultFailedException(kSource, kToUtf16Line, r);
  return result;
}

}  // namespace solvik::vesk
