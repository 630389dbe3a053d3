#include "solvik/common/helpers/text_match.h"

#include "solvik/common/helpers/case_fold.h"

namespace solvik {
namespace {

inline bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Upper-casing one side only: a unit whose upper-case form is another letter's upper
// case (the micro sign and mu) does not match that letter.
inline bool unitsMatch(char16_t t, char16_t p) {
  if (t == p) return true;
  if (isSeparator(t) && isSeparator(p)) return true;
  return toUpperUnit(t) == p || t == toUpperUnit(p);
}

}  // namespace

void toLowerPath(char16_t* begin, char16_t* end) {
  for (; begin != end; ++begin) *begin = *begin == u'/' ? u'\\' : toLowerUnit(*begin);
}

bool matchWildcard(const char16_t* text, const char16_t* textEnd, const char16_t* pattern,
                   const char16_t* patternEnd) {
  const char16_t* star = nullptr;      // the last '*' seen
  const char16_t* starText = nullptr;  // where the text stood when that '*' began to take units
  while (text != textEnd) {
    if (pattern != patternEnd) {
      if (*pattern == u'*') {
        star = pattern++;
        starText = text;
        continue;
      }
      if (*pattern == u'?' || unitsMatch(*text, *pattern)) {
        ++text;
        ++pattern;
        continue;
      }
    }
    if (!star) return false;
    text = ++starText;
    pattern = star + 1;
  }
  while (pattern != patternEnd && *pattern == u'*') ++pattern;
  return pattern == patternEnd;
}

}  // namespace solvik
