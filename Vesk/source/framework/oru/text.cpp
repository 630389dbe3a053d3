#include "solvik/common/oru/text.h"

#include <new>
#include <stdexcept>

#include "solvik/common/oru/result_codes.h"
#include "vesk_platform/crt_codec.h"

namespace oru {

const char* bad_cast::what() const noexcept { return "bad cast"; }

namespace text {
namespace {

constexpr uint32_t kMaxCodePoint = 0x10FFFF;

inline bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// One code point of UTF-16 at `p` (< end): a high surrogate followed by a low one is
// combined, every other unit stands for itself.
inline uint32_t nextUtf16(const char16_t*& p, const char16_t* end) {
  uint32_t unit = *p++;
  if (isHighSurrogate(unit) && p != end && isLowSurrogate(*p)) {
    uint32_t low = *p++;
    return (unit - 0xD800) * 0x400 + (low - 0xDC00) + 0x10000;
  }
  return unit;
}

inline uint32_t utf8Bytes(uint32_t codePoint) {
  return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// Sizes the target for `count` units: false when it cannot grow (it is then unchanged).
template <class Target>
bool sizeTarget(Target& target, uint32_t count) noexcept {
  try {
    target.resize(count);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

template <class Target>
result_t utf8ToUtf16Into(const char* begin, const char* end, Target& target) noexcept {
  uint32_t count = 0;
  if (result_t r = Utf8ToUtf16Length(begin, end, count); failed(r)) return r;
  if (!sizeTarget(target, count)) return eOutOfMemory;
  if (count) Utf8ToUtf16(begin, end, &target[0]);
  return sOk;
}

template <class Target>
result_t utf16ToUtf8Into(const char16_t* begin, const char16_t* end, Target& target) noexcept {
  uint32_t count = 0;
  if (result_t r = Utf16ToUtf8Length(begin, end, count); failed(r)) return r;
  if (!sizeTarget(target, count)) return eOutOfMemory;
  if (count) Utf16ToUtf8(begin, end, &target[0]);
  return sOk;
}

// Locale text is converted into a scratch buffer first, so a failure half-way leaves
// the target alone; one unit per multibyte character is the most it can need.
template <class Target>
result_t narrowToWideInto(const char* begin, const char* end, Target& target) noexcept {
  try {
    std::u16string units;
    units.reserve(static_cast<size_t>(end - begin));
    for (const char* p = begin; p < end;) {
      char16_t unit = 0;
      int taken = crt_mbtowc(&unit, p, static_cast<uint32_t>(end - p));
      if (taken < 0) return eInvalidArgument;
      units.push_back(taken == 0 ? u'\0' : unit);
      p += taken == 0 ? 1 : taken;
    }
    if (!sizeTarget(target, static_cast<uint32_t>(units.size()))) return eOutOfMemory;
    if (!units.empty()) std::char_traits<char16_t>::copy(&target[0], units.data(), units.size());
    return sOk;
  } catch (const std::bad_alloc&) {
    return eOutOfMemory;
  } catch (const std::length_error&) {
    return eOutOfMemory;
  }
}

template <class Target>
result_t wideToNarrowInto(const char16_t* begin, const char16_t* end, Target& target) noexcept {
  try {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(end - begin));
    char form[CRT_MB_LEN_MAX];
    for (const char16_t* p = begin; p < end;) {
      int n = crt_wctomb(form, nextUtf16(p, end));
      if (n < 0 || n > CRT_MB_LEN_MAX) return eInvalidArgument;
      bytes.append(form, static_cast<size_t>(n));
    }
    if (bytes.size() > 0xFFFFFFFEu || !sizeTarget(target, static_cast<uint32_t>(bytes.size()))) return eOutOfMemory;
    if (!bytes.empty()) std::char_traits<char>::copy(&target[0], bytes.data(), bytes.size());
    return sOk;
  } catch (const std::bad_alloc&) {
    return eOutOfMemory;
  } catch (const std::length_error&) {
    return eOutOfMemory;
  }
}

template <class Target>
uint32_t writePadded(Target& target, const FormatSpec& spec, const char16_t* text, uint32_t length,
                     const char16_t* prefix, uint32_t prefixLength) {
  uint64_t used = static_cast<uint64_t>(prefixLength) + length;
  uint32_t padding = spec.width > used ? static_cast<uint32_t>(spec.width - used) : 0;
  if (spec.fill >= 0x10000) padding = 0;
  const auto fill = static_cast<char16_t>(spec.fill);
  auto pad = [&] {
    for (uint32_t i = 0; i < padding; ++i) target.push_back(fill);
  };
  auto put = [&](const char16_t* s, uint32_t n) {
    if (n) target.append(s, n);
  };
  if (spec.alignment > 0) {
    pad();
    put(prefix, prefixLength);
    put(text, length);
  } else if (spec.alignment == 0) {
    put(prefix, prefixLength);
    pad();
    put(text, length);
  } else {
    put(prefix, prefixLength);
    put(text, length);
    pad();
  }
  return static_cast<uint32_t>(used) + padding;
}

template <class Target>
uint32_t formatUnsigned(Target& target, const FormatSpec& spec, uint64_t value, uint32_t base) {
  static const char16_t kDigits[] = u"0123456789abcdefghijklmnopqrstuvwxyz";
  // Base 0 would divide by zero and base 1 never end.
  if (base < 2) base = 2;
  if (base > 36) base = 36;
  char16_t digits[64];
  uint32_t n = 0;
  do {
    digits[64 - ++n] = kDigits[value % base];
    value /= base;
  } while (value);
  const char16_t* prefix = nullptr;
  uint32_t prefixLength = 0;
  if (spec.showBase) {
    if (base == 16) {
      prefix = u"0x";
      prefixLength = 2;
    } else if (base == 8) {
      prefix = u"0";
      prefixLength = 1;
    }
  }
  return writePadded(target, spec, digits + 64 - n, n, prefix, prefixLength);
}

template <class Target>
uint32_t formatWideCString(Target& target, const FormatSpec& spec, const char16_t* text) {
  uint32_t length = 0;
  if (text) {
    uint32_t limit = spec.precision < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(spec.precision);
    while (length < limit && text[length]) ++length;
  }
  return writePadded(target, spec, text, length, nullptr, 0);
}

}  // namespace

bool Utf8DecodeCodePoint(const char*& position, const char* end, uint32_t& codePoint) noexcept {
  if (position >= end) return false;
  auto lead = static_cast<unsigned char>(*position);
  uint32_t extra;
  uint32_t value;
  if (lead < 0x80) {
    codePoint = lead;
    ++position;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    value = lead & 0x07;
  } else {
    return false;
  }
  if (static_cast<uint32_t>(end - position) <= extra) return false;
  for (uint32_t i = 1; i <= extra; ++i) value = (value << 6) | (static_cast<unsigned char>(position[i]) & 0x3F);
  codePoint = value;
  position += extra + 1;
  return true;
}

result_t Utf8ToUtf16Length(const char* begin, const char* end, uint32_t& count) noexcept {
  count = 0;
  for (const char* p = begin; p < end;) {
    uint32_t cp;
    if (!Utf8DecodeCodePoint(p, end, cp) || cp > kMaxCodePoint) return eInvalidArgument;
    count += cp >= 0x10000 ? 2 : 1;
  }
  return sOk;
}

char16_t* Utf8ToUtf16(const char* begin, const char* end, char16_t* target) noexcept {
  for (const char* p = begin; p < end;) {
    uint32_t cp;
    if (!Utf8DecodeCodePoint(p, end, cp) || cp > kMaxCodePoint) break;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *target++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *target++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *target++ = static_cast<char16_t>(cp);
    }
  }
  return target;
}

uint32_t Utf8EncodeCodePoint(uint32_t cp, char* target) noexcept {
  auto* t = reinterpret_cast<unsigned char*>(target);
  if (cp < 0x80) {
    t[0] = static_cast<unsigned char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    t[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    t[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    t[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    t[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    t[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 3;
  }
  if (cp <= kMaxCodePoint) {
    t[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    t[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    t[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    t[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
  }
  return 0;
}

result_t Utf16ToUtf8Length(const char16_t* begin, const char16_t* end, uint32_t& count) noexcept {
  uint64_t total = 0;
  for (const char16_t* p = begin; p < end;) total += utf8Bytes(nextUtf16(p, end));
  if (total > 0xFFFFFFFEu) {
    count = 0;
    return eOutOfMemory;
  }
  count = static_cast<uint32_t>(total);
  return sOk;
}

char* Utf16ToUtf8(const char16_t* begin, const char16_t* end, char* target) noexcept {
  for (const char16_t* p = begin; p < end;) target += Utf8EncodeCodePoint(nextUtf16(p, end), target);
  return target;
}

result_t Utf16ToUtf8Bounded(const char16_t* begin, const char16_t* end, char* target, uint32_t room,
                            uint32_t& written) noexcept {
  written = 0;
  char form[4];
  for (const char16_t* p = begin; p < end;) {
    uint32_t n = Utf8EncodeCodePoint(nextUtf16(p, end), form);
    if (n == 0) {
      form[0] = '?';
      n = 1;
    }
    if (n > room - written) return eOutOfMemory;
    for (uint32_t i = 0; i < n; ++i) target[written++] = form[i];
  }
  return sOk;
}

result_t Utf8ToUtf16(const char* begin, const char* end, std::u16string& target) noexcept {
  return utf8ToUtf16Into(begin, end, target);
}
result_t Utf8ToUtf16(const char* begin, const char* end, basic_string_t<char16_t>& target) noexcept {
  return utf8ToUtf16Into(begin, end, target);
}
result_t Utf16ToUtf8(const char16_t* begin, const char16_t* end, basic_string_t<char>& target) noexcept {
  return utf16ToUtf8Into(begin, end, target);
}
result_t Utf16ToUtf8(const char16_t* begin, const char16_t* end, std::string& target) noexcept {
  return utf16ToUtf8Into(begin, end, target);
}

result_t NarrowToWide(const char* begin, const char* end, std::u16string& target) noexcept {
  return narrowToWideInto(begin, end, target);
}
result_t NarrowToWide(const char* begin, const char* end, basic_string_t<char16_t>& target) noexcept {
  return narrowToWideInto(begin, end, target);
}

std::u16string NarrowToWide(const std::string& text) {
  std::u16string out;
  result_t r = narrowToWideInto(text.data(), text.data() + text.size(), out);
  if (r == eOutOfMemory) ThrowBadAllocation();
  if (failed(r)) throw bad_cast();
  return out;
}

std::u16string NarrowToWide(const char* text) {
  std::u16string out;
  if (!text) return out;
  result_t r = narrowToWideInto(text, text + std::char_traits<char>::length(text), out);
  if (r == eOutOfMemory) ThrowBadAllocation();
  if (failed(r)) throw bad_cast();
  return out;
}

result_t WideToNarrow(const char16_t* begin, const char16_t* end, std::string& target) noexcept {
  return wideToNarrowInto(begin, end, target);
}
result_t WideToNarrow(const char16_t* begin, const char16_t* end, basic_string_t<char>& target) noexcept {
  return wideToNarrowInto(begin, end, target);
}

std::string WideToNarrow(const std::u16string& text) {
  std::string out;
  result_t r = wideToNarrowInto(text.data(), text.data() + text.size(), out);
  if (r == eOutOfMemory) ThrowBadAllocation();
  if (failed(r)) throw bad_cast();
  return out;
}

// The conversion step of Cast: UTF-16 to UTF-16 takes every unit as it is, so it has
// nothing to report; growth failures throw from the string itself.
static result_t castInto(const char16_t* begin, const char16_t* end, basic_string_t<char16_t>& target) {
  uint32_t count = static_cast<uint32_t>(end - begin);
  target.reserve(count);
  for (const char16_t* p = begin; p != end; ++p) target.push_back(*p);
  return sOk;
}

basic_string_t<char16_t> Cast(const char16_t* begin, const char16_t* end, IAllocator* allocator) {
  basic_string_t<char16_t> out(allocator);
  if (begin && begin != end) {
    result_t r = castInto(begin, end, out);
    if (failed(r)) throw bad_cast();
  }
  return out;
}

uint32_t WritePaddedPrefixed(basic_string_t<char16_t>& target, const FormatSpec& spec, const char16_t* text,
                             uint32_t length, const char16_t* prefix, uint32_t prefixLength) {
  return writePadded(target, spec, text, length, prefix, prefixLength);
}
uint32_t WritePaddedPrefixed(std::u16string& target, const FormatSpec& spec, const char16_t* text, uint32_t length,
                             const char16_t* prefix, uint32_t prefixLength) {
  return writePadded(target, spec, text, length, prefix, prefixLength);
}

uint32_t FormatUnsigned(basic_string_t<char16_t>& target, const FormatSpec& spec, uint64_t value, uint32_t base) {
  return formatUnsigned(target, spec, value, base);
}
uint32_t FormatUnsigned(std::u16string& target, const FormatSpec& spec, uint64_t value, uint32_t base) {
  return formatUnsigned(target, spec, value, base);
}

uint32_t FormatWideCString(basic_string_t<char16_t>& target, const FormatSpec& spec, const char16_t* text) {
  return formatWideCString(target, spec, text);
}
uint32_t FormatWideCStringNoPrefix(basic_string_t<char16_t>& target, const FormatSpec& spec, const char16_t* text) {
  return formatWideCString(target, spec, text);
}
uint32_t FormatWideCString(std::u16string& target, const FormatSpec& spec, const char16_t* text) {
  return formatWideCString(target, spec, text);
}
uint32_t FormatWideCStringNoPrefix(std::u16string& target, const FormatSpec& spec, const char16_t* text) {
  return formatWideCString(target, spec, text);
}

}  // namespace text
}  // namespace oru
