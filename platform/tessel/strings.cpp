// The framework's record-string functions (module 0x26), working on the root heap.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/tessel/root_state.h"
#include "vesk_platform/utf16_case.h"

namespace tesselsim::detail {
namespace {

using tessel::TesselStringLayout;

// U+00D7, the multiplication sign, lies among the capitals but is no letter, so it stays; 0xC9
// becomes 0xE9. One unit always gives one unit, which stringReplace needs for its positions.
char16_t lower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

// The source text as UTF-16: 1200 is UTF-16, -12 8-bit text widened byte by byte.
bool readText(const void* source, int32_t codePage, std::u16string& out) {
  out.clear();
  if (!source) return true;
  if (codePage == tessel::kCodePageUtf16) {
    for (auto* p = static_cast<const char16_t*>(source); *p; ++p) out += *p;
    return true;
  }
  if (codePage == tessel::kCodePage8Bit) {
    // Going through unsigned char keeps bytes from 0x80 up positive: 0xE9 becomes U+00E9, not
    // U+FFE9.
    for (auto* p = static_cast<const unsigned char*>(source); *p; ++p) out += static_cast<char16_t>(*p);
    return true;
  }
  return false;
}

// Length and capacity both leave out the closing zero, hence the 2 extra bytes allocated. An empty
// text on a target without a buffer leaves `data` null.
tessel::result_t store(TesselStringLayout* target, const std::u16string& text) {
  // The bound keeps capacity * 2 + 2 within 32 bits.
  if (text.size() > 0x3FFFFFF0u) return 0x80000041;
  uint32_t length = static_cast<uint32_t>(text.size());
  if (length > target->capacity || (!target->data && length > 0)) {
    uint32_t capacity = length < 15 ? 15 : length;
    void* fresh = nullptr;
    tessel::result_t r = heapAllocate(&fresh, capacity * 2 + 2);
    // The old block goes only after the new one exists, so a failed allocation leaves the target
    // as it was.
    if (r) return r;
    heapFree(target->data);
    target->data = static_cast<char16_t*>(fresh);
    target->capacity = capacity;
  }
  if (target->data) {
    std::memcpy(target->data, text.data(), length * 2);
    target->data[length] = 0;
  }
  target->length = length;
  return 0;
}

std::u16string_view view(const TesselStringLayout* s) {
  return s && s->data ? std::u16string_view(s->data, s->length) : std::u16string_view();
}

std::u16string contents(const TesselStringLayout* s) { return std::u16string(view(s)); }

// Replaces `count` units from `position`: "abcd" at 2, count 1, with "XY" gives "abXYd". Count 0
// inserts, and a position equal to the length appends. The result is built apart before store()
// runs, so the source may lie inside the target's own buffer.
tessel::result_t stringCopy(TesselStringLayout* target, uint32_t position, uint32_t count, const void* source,
                            uint32_t, int32_t codePage) {
  if (!target) return 0x80000046;
  std::u16string text;
  if (!readText(source, codePage, text)) return 0x80000046;
  std::u16string current = contents(target);
  if (position > current.size()) return 0x80000046;
  size_t end = count == 0xFFFF ? current.size() : std::min<size_t>(current.size(), size_t(position) + count);
  std::u16string result = current.substr(0, position) + text + current.substr(end);
  return store(target, result);
}

// Tells equal from unequal only: -1 also covers a position past the end and unreadable text, so it
// gives no ordering. The whole slice must match: "abcd" at 1, count 2, equals "bc" but not "b".
int32_t stringCompare(const TesselStringLayout* a, uint32_t position, uint32_t count, const void* text,
                      uint32_t textBytes, int32_t codePage) {
  std::u16string other;
  if (textBytes && codePage == tessel::kCodePageUtf16) {
    // A counted text: exactly textBytes / 2 units, zeros included.
    if (!text) return -1;
    other.assign(static_cast<const char16_t*>(text), textBytes / 2);
  } else if (!readText(text, codePage, other)) {
    return -1;
  }
  std::u16string current = contents(a);
  if (position > current.size()) return -1;
  size_t end = count == 0xFFFF ? current.size() : std::min<size_t>(current.size(), size_t(position) + count);
  return current.substr(position, end - position) == other ? 0 : -1;
}

// Searched in place: names searched suffix by suffix must not be copied per call.
int32_t stringFind(const TesselStringLayout* text, const void* pattern, uint32_t start, uint32_t count,
                   int32_t codePage, uint32_t flags) {
  std::u16string needle;
  if (!readText(pattern, codePage, needle)) return tessel::kStringFindNone;
  std::u16string_view hay = view(text);
  if (start > hay.size()) return tessel::kStringFindNone;
  size_t end = count == 0xFFFF ? hay.size() : std::min<size_t>(hay.size(), size_t(start) + count);
  // Only the tail is cut, so the result counts from the front of the string and not from `start`:
  // "abc" in "abcabc" from 1 gives 3.
  hay = hay.substr(0, end);
  const bool ignoreCase = (flags & tessel::kStringFindIgnoreCase) != 0;
  auto same = [ignoreCase](char16_t a, char16_t b) {
    return a == b || (ignoreCase && vesk::text::toLower(a) == vesk::text::toLower(b));
  };
  auto at = std::search(hay.begin() + start, hay.end(), needle.begin(), needle.end(), same);
  // An empty pattern matches at `start`, which can itself be the end of the range, so that case is
  // no miss.
  if (at == hay.end() && !needle.empty()) return tessel::kStringFindNone;
  return static_cast<int32_t>(at - hay.begin());
}

// 0xBA2D0C6F folds with `lower` above, 0xDAE8A8D0 with the system's case table.
template <char16_t (*Fold)(char16_t)>
tessel::result_t lowerInPlace(char16_t* buffer, uint32_t bytes, int32_t codePage) {
  if (codePage != tessel::kCodePageUtf16) return 0x80000046;
  if (!buffer) return bytes ? 0x80000046 : 0;
  for (uint32_t i = 0; i < bytes / 2; ++i) buffer[i] = Fold(buffer[i]);
  return 0;
}

tessel::result_t stringReplace(TesselStringLayout* target, const void* what, uint32_t, int32_t whatCodePage,
                               uint32_t flags, const void* with, uint32_t, int32_t withCodePage) {
  if (!target) return 0x80000046;
  std::u16string from, to;
  if (!readText(what, whatCodePage, from) || !readText(with, withCodePage, to)) return 0x80000046;
  // An empty key would be found again and again without moving `pos`, and the loop below would not
  // end.
  if (from.empty()) return 1;
  std::u16string text = contents(target);
  // The search runs on folded copies while the result is cut from `text`, so the parts outside a
  // match keep their case.
  std::u16string folded = text, key = from;
  if (flags & 0x4000000) {
    for (auto& c : folded) c = lower(c);
    for (auto& c : key) c = lower(c);
  }
  std::u16string result;
  bool matched = false;
  // With this flag only a match at the very front counts, and it is replaced once.
  if (flags & 0x2000000) {
    if (folded.compare(0, key.size(), key) != 0) return 1;
    result = to + text.substr(from.size());
    matched = true;
  } else {
    size_t pos = 0;
    // Each search resumes behind the last match, and inserted text is not searched: "aa" to "b"
    // turns "aaa" into "ba".
    for (size_t at; (at = folded.find(key, pos)) != std::u16string::npos; pos = at + key.size()) {
      result += text.substr(pos, at - pos) + to;
      matched = true;
    }
    result += text.substr(pos);
  }
  if (!matched) return 1;
  return store(target, result);
}

// Size query and conversion in one: `needed` is set before the buffer is checked, so a caller may
// pass a null target first. It counts the closing zero: three units need 4 bytes.
tessel::result_t wideToNarrow(const char16_t* source, uint32_t sourceUnits, char* target, uint32_t targetBytes,
                              uint32_t* needed, int32_t codePage) {
  if (!needed || codePage != tessel::kCodePage8Bit || (!source && sourceUnits)) return 0x80000046;
  uint64_t units = 0;
  if (sourceUnits == 0xFFFFFFFFu) {
    while (source && source[units]) ++units;
  } else {
    units = sourceUnits;
  }
  if (units >= 0xFFFFFFFFu) return 0x80000041;
  *needed = static_cast<uint32_t>(units + 1);
  if (!target || targetBytes < units + 1) return tessel::kBufferTooSmall;
  for (uint64_t i = 0; i < units; ++i) target[i] = source[i] <= 0xFF ? static_cast<char>(source[i]) : '?';
  target[units] = 0;
  return 0;
}

}  // namespace

// The caller must cast the result back to the exact signature of the chosen function. An unknown
// number gives null.
void* stringExport(uint32_t function) {
  switch (function) {
    case tessel::kFnStringCopy:
      return reinterpret_cast<void*>(&stringCopy);
    case tessel::kFnStringCompare:
      return reinterpret_cast<void*>(&stringCompare);
    case tessel::kFnStringFind:
      return reinterpret_cast<void*>(&stringFind);
    case tessel::kFnKeyTextToLower:
      return reinterpret_cast<void*>(&lowerInPlace<vesk::text::toLower>);
    case tessel::kFnStringToLower:
      return reinterpret_cast<void*>(&lowerInPlace<lower>);
    case tessel::kFnStringReplace:
      return reinterpret_cast<void*>(&stringReplace);
    case tessel::kFnWideToNarrow:
      return reinterpret_cast<void*>(&wideToNarrow);
    default:
      return nullptr;
  }
}

}  // namespace tesselsim::detail
