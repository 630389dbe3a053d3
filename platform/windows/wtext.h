// Small UTF-16 helpers shared by the parts of the simulated Windows that keep names:
// registry keys, environment variables, files and volumes. Names compare without
// regard to case through the project's case table and keep the case they were given.
#pragma once

#include <string>
#include <string_view>

#include "vesk_platform/utf16_case.h"

namespace winsim::detail {

// Call records keep the first this many entries: enough for any test, bounded for
// long benchmark runs.
inline constexpr size_t kRecordLimit = 4096;

inline std::u16string upperCase(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = vesk::text::toUpper(c);
  return out;
}

inline bool equalNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!vesk::text::equalNoCase(a[i], b[i])) return false;
  return true;
}

inline bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

// A zero-terminated text, or empty for null.
inline std::u16string_view viewOf(const char16_t* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

// For fault messages and test output: ASCII as it is, anything else as '?'.
inline std::string narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
  return out;
}

// Orders names without regard to case (for maps keyed by name).
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
      char16_t x = vesk::text::toUpper(a[i]), y = vesk::text::toUpper(b[i]);
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

}  // namespace winsim::detail
