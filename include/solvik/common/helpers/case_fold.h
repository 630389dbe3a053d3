// Case mapping of UTF-16 units: the system's own table of simple one-to-one mappings
// (Unicode 14, basic plane), so that every machine folds a text the same way whatever
// its C locale. A unit without a mapping maps to itself; surrogates never map.
//
// No non-ASCII unit maps onto an ASCII letter (U+0130, U+0131, U+017F and the Kelvin
// sign stay as they are): a look-alike must not match an ASCII path or name that the
// file system would keep apart.
#pragma once

#include <cstddef>
#include <string_view>

namespace solvik {

namespace detail {
char16_t toUpperUnitTable(char16_t c);
char16_t toLowerUnitTable(char16_t c);
}  // namespace detail

inline char16_t toUpperUnit(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
  return detail::toUpperUnitTable(c);
}

inline char16_t toLowerUnit(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  return detail::toLowerUnitTable(c);
}

// In place over [begin, end).
void toUpperInPlace(char16_t* begin, char16_t* end);
void toLowerInPlace(char16_t* begin, char16_t* end);

// Equal length and equal unit by unit after upper-casing both sides.
bool equalIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace solvik
