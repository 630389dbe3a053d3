// matchWildcard over texts and masks from the settings and the driver. Input: the text
// (units up to a 0 unit), then the pattern (the rest), each in a buffer of exactly its
// size. The answer must be the one of a plain table-filling matcher of the same rules:
// '*' takes any run of units, '?' any one, and two units match when equal, when both
// are separators, or when the upper-case form of one is the other.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_machine.h"
#include "solvik/common/helpers/case_fold.h"
#include "solvik/common/helpers/text_match.h"

namespace {

using veskfuzz::check;

bool unitsMatch(char16_t t, char16_t p) {
  const auto separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
  return t == p || (separator(t) && separator(p)) || solvik::toUpperUnit(t) == p || t == solvik::toUpperUnit(p);
}

// matches[i][j]: the first i units of the text against the first j of the pattern.
bool reference(std::u16string_view text, std::u16string_view pattern) {
  std::vector<std::vector<bool>> matches(text.size() + 1, std::vector<bool>(pattern.size() + 1, false));
  matches[0][0] = true;
  for (size_t j = 1; j <= pattern.size(); ++j) matches[0][j] = matches[0][j - 1] && pattern[j - 1] == u'*';
  for (size_t i = 1; i <= text.size(); ++i) {
    for (size_t j = 1; j <= pattern.size(); ++j) {
      const char16_t p = pattern[j - 1];
      if (p == u'*')
        matches[i][j] = matches[i][j - 1] || matches[i - 1][j];
      else
        matches[i][j] = matches[i - 1][j - 1] && (p == u'?' || unitsMatch(text[i - 1], p));
    }
  }
  return matches[text.size()][pattern.size()];
}

// The table costs text x pattern cells: longer pairs are matched without it.
constexpr size_t kReferenceCells = 1 << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  veskfuzz::Input input(data, size);
  const std::u16string text = input.text();
  const std::u16string pattern = input.restUnits();
  veskfuzz::ExactText exactText(text);
  veskfuzz::ExactText exactPattern(pattern);
  const bool answer = solvik::matchWildcard(exactText.get(), exactText.get() + text.size(), exactPattern.get(),
                                            exactPattern.get() + pattern.size());
  if ((text.size() + 1) * (pattern.size() + 1) <= kReferenceCells) {
    if (answer != reference(text, pattern))
      veskfuzz::fail(std::string(answer ? "matched" : "did not match") + ", unlike the reference: text \"" +
                     veskfuzz::printable(text) + "\", pattern \"" + veskfuzz::printable(pattern) + "\"");
  }
  return 0;
}
