// Conversions between the three encodings the component keeps text in (UTF-16,
// UTF-8, and the multibyte text of the process's locale, used by exception texts), and
// a small formatter that writes numbers and texts into wide strings.
//
// The UTF-8 read here is made inside the component: overlong forms are accepted and
// continuation bytes are not checked. Unpaired surrogates become the 3-byte form of
// their own value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>

#include "solvik/common/oru/string.h"
#include "vesk_platform/oru_interfaces.h"

namespace oru {

// The framework's failed-conversion exception; libstdc++'s own text would reach the log.
class bad_cast : public std::bad_cast {
 public:
  const char* what() const noexcept override;
};

namespace text {

// ---- UTF-8 and UTF-16 ----

// Reads one code point at `position` and moves past it. False (position unchanged) for
// a byte that cannot lead a sequence (a continuation byte, F8 and above) or a sequence
// cut by `end`. The byte 00 is the valid code point 0.
bool Utf8DecodeCodePoint(const char*& position, const char* end, uint32_t& codePoint) noexcept;

// UTF-16 units that [begin, end) needs (2 for a code point of 0x10000 or more). An
// invalid or cut sequence, or a code point above 0x10FFFF, stops the count with
// 0x80000046; `count` then holds the units counted so far.
result_t Utf8ToUtf16Length(const char* begin, const char* end, uint32_t& count) noexcept;
// Converts a range that Utf8ToUtf16Length accepted; returns the end of what it wrote.
char16_t* Utf8ToUtf16(const char* begin, const char* end, char16_t* target) noexcept;

// Writes 1 to 4 bytes and returns the count; 0 (nothing written) above 0x10FFFF.
uint32_t Utf8EncodeCodePoint(uint32_t codePoint, char* target) noexcept;

// UTF-8 bytes that [begin, end) needs; pairs are combined, any other unit is encoded
// as its own value. Fails (0x80000041) only when the count does not fit in 32 bits.
result_t Utf16ToUtf8Length(const char16_t* begin, const char16_t* end, uint32_t& count) noexcept;
// Converts; the target holds the counted bytes. Returns the end of what it wrote.
char* Utf16ToUtf8(const char16_t* begin, const char16_t* end, char* target) noexcept;
// The writer of the trace stream: writes whole code points while they fit in `room`
// bytes; 0x80000041 at the first that does not (`written` holds what was written). A
// code point the encoder refuses is written as "?".
result_t Utf16ToUtf8Bounded(const char16_t* begin, const char16_t* end, char* target, uint32_t room,
                            uint32_t& written) noexcept;

// Container workers: count, size the target once, convert. A failed count returns its
// code and leaves the target as it was; a target that cannot grow gives 0x80000041
// (also unchanged). The target's allocator is kept.
result_t Utf8ToUtf16(const char* begin, const char* end, std::u16string& target) noexcept;
result_t Utf8ToUtf16(const char* begin, const char* end, basic_string_t<char16_t>& target) noexcept;
result_t Utf16ToUtf8(const char16_t* begin, const char16_t* end, basic_string_t<char>& target) noexcept;
result_t Utf16ToUtf8(const char16_t* begin, const char16_t* end, std::string& target) noexcept;

// A UTF-16 range copied unit by unit into a framework wide string that carries
// `allocator` (the process heap when null). The copy reports no failure of its own; a
// failure code of the conversion step throws oru::bad_cast ("bad cast"), and a string
// that cannot grow throws bad_allocation.
basic_string_t<char16_t> Cast(const char16_t* begin, const char16_t* end, IAllocator* allocator = nullptr);

// ---- Locale multibyte and UTF-16 ----

// Each multibyte character becomes one UTF-16 unit; a zero byte becomes a 0 unit and
// the conversion goes on. A character that cannot be converted, or one cut by the end,
// gives 0x80000046 (target unchanged); a target that cannot grow 0x80000041.
result_t NarrowToWide(const char* begin, const char* end, std::u16string& target) noexcept;
result_t NarrowToWide(const char* begin, const char* end, basic_string_t<char16_t>& target) noexcept;
// The same, throwing oru::bad_cast ("bad cast") on a character that cannot be
// converted; a null text is empty.
std::u16string NarrowToWide(const std::string& text);
std::u16string NarrowToWide(const char* text);

// Each code point (pairs combined) becomes its multibyte form; a code point without
// one gives 0x80000046 (target unchanged), a target that cannot grow 0x80000041.
result_t WideToNarrow(const char16_t* begin, const char16_t* end, std::string& target) noexcept;
result_t WideToNarrow(const char16_t* begin, const char16_t* end, basic_string_t<char>& target) noexcept;
// The same, throwing oru::bad_cast ("bad cast").
std::string WideToNarrow(const std::u16string& text);

// ---- Formatting into wide strings ----

// Alignment: negative left, 0 internal (between prefix and text), positive right.
struct FormatSpec {
  uint32_t width = 0;
  uint32_t base = 10;
  int32_t precision = -1;  // negative: none
  int32_t alignment = 1;
  uint32_t fill = u' ';    // a code point; one of 0x10000 or more writes no padding
  uint8_t showBase = 0;
};
static_assert(sizeof(FormatSpec) == 24);
static_assert(offsetof(FormatSpec, width) == 0);
static_assert(offsetof(FormatSpec, base) == 4);
static_assert(offsetof(FormatSpec, precision) == 8);
static_assert(offsetof(FormatSpec, alignment) == 12);
static_assert(offsetof(FormatSpec, fill) == 16);
static_assert(offsetof(FormatSpec, showBase) == 20);

// Pads the prefix and text to the width by the alignment; returns the units added.
uint32_t WritePaddedPrefixed(basic_string_t<char16_t>& target, const FormatSpec& spec, const char16_t* text,
                             uint32_t length, const char16_t* prefix, uint32_t prefixLength);
uint32_t WritePaddedPrefixed(std::u16string& target, const FormatSpec& spec, const char16_t* text, uint32_t length,
                             const char16_t* prefix, uint32_t prefixLength);

// Lower-case digits; the base is clamped to [2, 36]. With the show-base flag the prefix
// is "0x" for base 16 and "0" for base 8.
uint32_t FormatUnsigned(basic_string_t<char16_t>& target, const FormatSpec& spec, uint64_t value, uint32_t base);
uint32_t FormatUnsigned(std::u16string& target, const FormatSpec& spec, uint64_t value, uint32_t base);

// The text up to its terminator, or at most `precision` units when that is not
// negative; padded as above. A null text writes only the padding.
uint32_t FormatWideCString(basic_string_t<char16_t>& target, const FormatSpec& spec, const char16_t* text);
uint32_t FormatWideCStringNoPrefix(basic_string_t<char16_t>& target, const FormatSpec& spec, const char16_t* text);
uint32_t FormatWideCString(std::u16string& target, const FormatSpec& spec, const char16_t* text);
uint32_t FormatWideCStringNoPrefix(std::u16string& target, const FormatSpec& spec, const char16_t* text);

}  // namespace text
}  // namespace oru
