#include <iterator>
#include <string_view>

#include "logic/categorizer/CVeskApplicationCategorizer.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {
namespace {

// Legal forms cut from the end of a vendor name, tried in this order. Literals, so each
// view is also a zero-terminated text for the framework's search.
constexpr std::u16string_view kLegalForms[] = {
    u"GmbH", u"LLC",     u"PLC",          u"Pty",           u"Sarl",        u"Pte",
    u"Plc",  u"AB",      u"AG",           u"SA",            u"OOO",         u"ZAO",
    u"AO",   u"Inc",     u"Incorporated", u"Incorporation", u"Co",          u"Company",
    u"Corp", u"Corporation", u"Corporations", u"Ltd",       u"Limite",      u"Limited",
};
static_assert(std::size(kLegalForms) == 24);

// The name search's flags; 0x4000000 of them ignores case.
constexpr uint32_t kSearchFlags = 0x06000000;
constexpr uint32_t kToTheEnd = 0xFFFF;

constinit tessel::ImportCell<tessel::StringFindFn> g_stringFind(tessel::kModuleStrings, tessel::kFnStringFind);

// Digits and everything from 'A' up (lower case, '[' to '`', '{' to '~', every non-ASCII
// unit); all else separates words.
constexpr bool isWordUnit(char16_t c) { return (c >= u'0' && c <= u'9') || c >= u'A'; }
// Written as one ' '.
constexpr bool isBlank(char16_t c) { return c == u'_' || c < u'!'; }

// Over the name's own buffer (writing never overtakes reading): stops at a zero unit or
// the first '(', writes word units, and lets a run of separators leave only its last
// one, never at the start or the end. The length kept.
uint32_t cleanUp(char16_t* text, uint32_t length) {
  uint32_t written = 0;
  auto dropTrailingSeparators = [&] {
    while (written > 0 && !isWordUnit(text[written - 1])) --written;
  };
  for (uint32_t read = 0; read < length; ++read) {
    char16_t c = text[read];
    if (c == 0 || c == u'(') break;
    if (isBlank(c)) {
      if (written == 0 || text[written - 1] == u' ') continue;
      c = u' ';
    } else if (isWordUnit(c)) {
      text[written++] = c;
      continue;
    }
    dropTrailingSeparators();
    if (written > 0) text[written++] = c;
  }
  dropTrailingSeparators();
  return written;
}

// A legal form counts only as a word of its own after the first one: a separator before
// it, a separator or the end after it. What it starts is dropped with the separator.
void cutLegalForms(tessel::TesselString& name) {
  tessel::StringFindFn find = g_stringFind.get();
  if (!find) return;
  for (std::u16string_view form : kLegalForms) {
    const uint32_t formLength = static_cast<uint32_t>(form.size());
    for (uint32_t start = 1; start + formLength <= name.length();) {
      const int32_t found = find(name.layout(), form.data(), start, kToTheEnd, tessel::kCodePageUtf16, kSearchFlags);
      // Whatever the framework answers, only a hit inside the searched part is one.
      if (found == tessel::kStringFindNone || found < 0 || static_cast<uint32_t>(found) < start ||
          static_cast<uint32_t>(found) > name.length() - formLength)
        break;
      const uint32_t at = static_cast<uint32_t>(found);
      const char16_t* text = name.c_str();
      const uint32_t after = at + formLength;
      if (!isWordUnit(text[at - 1]) && (after == name.length() || !isWordUnit(text[after]))) {
        name.truncate(at - 1);
        break;
      }
      start = at + 1;
    }
  }
}

// Trailing one-letter words go ("A B D" keeps "A"), then trailing separators.
uint32_t withoutShortWords(const char16_t* text, uint32_t length) {
  while (length >= 2 && isWordUnit(text[length - 1]) && !isWordUnit(text[length - 2])) length -= 2;
  while (length > 0 && !isWordUnit(text[length - 1])) --length;
  return length;
}

}  // namespace

tessel::result_t CVeskApplicationCategorizer::NormalizeName(tessel::TesselString& name) {
  tessel::Trace(tessel::GetRoot(), 500, "vesk\tNormalizeName: before '%S'", name.c_str());
  if (name.empty()) return 0;
  name.truncate(cleanUp(name.layout()->data, name.length()));
  if (name.empty()) return 0;
  cutLegalForms(name);
  name.truncate(withoutShortWords(name.c_str(), name.length()));
  tessel::Trace(tessel::GetRoot(), 500, "vesk\tNormalizeName: after '%S'", name.c_str());
  return 0;
}

}  // namespace solvik::vesk
