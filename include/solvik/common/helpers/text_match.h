// Small text helpers over UTF-16 ranges: the lower-case path form and the wildcard
// match of texts against masks. Both use the system's own case table (case_fold.h).
#pragma once

#include <string>
#include <string_view>

namespace solvik {

// In place: every '/' becomes '\', every other unit its lower-case form.
void toLowerPath(char16_t* begin, char16_t* end);
inline void toLowerPath(std::u16string& path) { toLowerPath(path.data(), path.data() + path.size()); }

// The whole text against the whole pattern. '*' takes any run of units (on a later
// mismatch the match goes back to the last '*' and lets it take one more), '?' any one
// unit. Two units match when equal, when both are path separators ('\' or '/'), or when
// the upper-case form of one equals the other. After the text only '*' may be left of
// the pattern. No state, no failure.
bool matchWildcard(const char16_t* text, const char16_t* textEnd, const char16_t* pattern,
                   const char16_t* patternEnd);
inline bool matchWildcard(std::u16string_view text, std::u16string_view pattern) {
  return matchWildcard(text.data(), text.data() + text.size(), pattern.data(), pattern.data() + pattern.size());
}

}  // namespace solvik
