/*
 * Converts text between UTF-8 and UTF-16, one code point at a time. Towards UTF-8, surrogate pairs
 * are joined first and the code point is then written as one to four bytes. Towards UTF-16, a
 * sequence is decoded and checked, then written as one unit or a pair. Nothing is shared between
 * calls, and output is added to the caller's string without clearing it.
 */
#include "platform/text/utf.h"

namespace platformsim {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

bool isHigh(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool appendUtf8(std::string& out, std::u16string_view units, LoneSurrogate lone) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (isHigh(c) && i + 1 < units.size() && isLow(units[i + 1])) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The increment consumes the low half,
      // which would otherwise be seen again as a lone surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if ((isHigh(c) || isLow(c)) && lone == LoneSurrogate::kRefuse) {
      return false;
    }
    appendUtf8(out, c);
  }
  return true;
}

std::size_t decodeUtf8(std::string_view bytes, char32_t& codePoint, LoneSurrogate lone) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  char32_t c = p[0];
  std::size_t length;
  char32_t least;
  if (c < 0x80) {
    codePoint = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    length = 2, least = 0x80, c &= 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    length = 3, least = 0x800, c &= 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    length = 4, least = 0x10000, c &= 0x07;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!isContinuation(p[i])) return 0;
    c = (c << 6) | (p[i] & 0x3F);
  }
  // `least` is the smallest value that needs this length, so C0 AF, which decodes to 0x2F, is
  // refused as overlong.
  if (c < least || c > kLastCodePoint) return 0;
  if ((isHigh(c) || isLow(c)) && lone == LoneSurrogate::kRefuse) return 0;
  codePoint = c;
  return length;
}

void appendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    // What remains fits 20 bits, ten for each half: 0x1F600 leaves 0xF600, which splits into 0x3D
    // and 0x200, giving D83D DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

bool appendUtf16(std::u16string& out, std::string_view bytes, LoneSurrogate lone) {
  while (!bytes.empty()) {
    char32_t c;
    std::size_t length = decodeUtf8(bytes, c, lone);
    if (length == 0) return false;
    appendUtf16(out, c);
    bytes.remove_prefix(length);
  }
  return true;
}

}  // namespace platformsim
