#include "platform/tessel/formatter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/text/utf.h"

namespace tesselsim {
namespace {

// Wide text in a line is UTF-8; a lone surrogate shows as its own 3-byte form, as the
// system writes it.
std::string wideText(const char16_t* text, size_t units) {
  std::string out;
  platformsim::appendUtf8(out, std::u16string_view(text, units), platformsim::LoneSurrogate::kAsItself);
  return out;
}

// Widths and precisions stop here: no line or framework string (at most 0xFFFF units)
// is longer, and a digit string of any length or an argument of any value stays in
// range.
constexpr int kFieldLimit = 0xFFFF;

int saturated(int64_t value) { return value > kFieldLimit ? kFieldLimit : static_cast<int>(value); }

int readCount(const char*& p) {
  int value = 0;
  while (*p >= '0' && *p <= '9') value = saturated(int64_t{value} * 10 + (*p++ - '0'));
  return value;
}

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = -1;
  int precision = -1;
};

// Pads `body` (with an optional sign/prefix kept in front of zero padding) to the width.
void emit(std::string& out, const Spec& spec, const std::string& prefix, std::string body, bool numeric) {
  if (numeric && spec.precision >= 0 && static_cast<int>(body.size()) < spec.precision)
    body.insert(0, spec.precision - body.size(), '0');
  size_t len = prefix.size() + body.size();
  size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
  if (len >= width) {
    out += prefix;
    out += body;
  } else if (spec.left) {
    out += prefix;
    out += body;
    out.append(width - len, ' ');
  } else if (spec.zero && numeric && spec.precision < 0) {
    out += prefix;
    out.append(width - len, '0');
    out += body;
  } else {
    out.append(width - len, ' ');
    out += prefix;
    out += body;
  }
}

std::string digits(uint64_t value, unsigned base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  if (value == 0) return "0";
  std::string s;
  while (value) {
    s.insert(s.begin(), set[value % base]);
    value /= base;
  }
  return s;
}

}  // namespace

std::string formatWindows(const char* format, va_list args) {
  std::string out;
  if (!format) return out;
  va_list ap;
  va_copy(ap, args);
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    ++p;
    if (*p == '%') {
      out += '%';
      continue;
    }
    Spec spec;
    for (;; ++p) {
      if (*p == '-') spec.left = true;
      else if (*p == '+') spec.plus = true;
      else if (*p == ' ') spec.space = true;
      else if (*p == '#') spec.alt = true;
      else if (*p == '0') spec.zero = true;
      else break;
    }
    if (*p == '*') {
      int64_t width = va_arg(ap, int);
      if (width < 0) {
        spec.left = true;
        width = -width;
      }
      spec.width = saturated(width);
      ++p;
    } else if (*p >= '0' && *p <= '9') {
      spec.width = readCount(p);
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        int precision = va_arg(ap, int);
        spec.precision = precision < 0 ? -1 : saturated(precision);  // negative: as if none was given
        ++p;
      } else {
        spec.precision = readCount(p);
      }
    }
    // Size prefixes.
    enum { kDefault, kShort, kLong, kLongLong } size = kDefault;
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      size = kLongLong;
      p += 3;
    } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
      size = kDefault;
      p += 3;
    } else if (p[0] == 'I') {
      size = kDefault;  // pointer-sized: 32 bits here
      ++p;
    } else if (p[0] == 'l' && p[1] == 'l') {
      size = kLongLong;
      p += 2;
    } else if (p[0] == 'l' || p[0] == 'w') {
      size = kLong;
      ++p;
    } else if (p[0] == 'h') {
      size = kShort;
      ++p;
    }
    char conv = *p;
    if (!conv) break;
    switch (conv) {
      case 'd':
      case 'i': {
        int64_t v = size == kLongLong ? va_arg(ap, long long) : static_cast<int64_t>(va_arg(ap, int));
        if (size == kShort) v = static_cast<short>(v);
        uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        std::string prefix = v < 0 ? "-" : spec.plus ? "+" : spec.space ? " " : "";
        std::string body = (spec.precision == 0 && mag == 0) ? "" : digits(mag, 10, false);
        emit(out, spec, prefix, body, true);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        uint64_t v = size == kLongLong ? va_arg(ap, unsigned long long) : static_cast<uint64_t>(va_arg(ap, unsigned));
        if (size == kShort) v = static_cast<uint16_t>(v);
        unsigned base = conv == 'u' ? 10 : conv == 'o' ? 8 : 16;
        std::string prefix;
        std::string body = (spec.precision == 0 && v == 0) ? "" : digits(v, base, conv == 'X');
        if (spec.alt && v != 0 && base == 16) prefix = conv == 'X' ? "0X" : "0x";
        // The octal form only makes sure the first digit is a 0: no second one in front of
        // a zero value or of precision padding.
        bool leadingZero = (!body.empty() && body[0] == '0') || spec.precision > static_cast<int>(body.size());
        if (spec.alt && base == 8 && !leadingZero) prefix = "0";
        emit(out, spec, prefix, body, true);
        break;
      }
      case 'p': {
        std::string body = digits(reinterpret_cast<uintptr_t>(va_arg(ap, void*)), 16, true);
        body.insert(0, 8 - body.size(), '0');
        emit(out, spec, "", body, false);
        break;
      }
      case 'c':
      case 'C': {
        int v = va_arg(ap, int);
        bool wide = conv == 'C' ? size != kShort : size == kLong;
        char16_t unit = static_cast<char16_t>(v);
        std::string body = wide ? wideText(&unit, 1) : std::string(1, static_cast<char>(v));
        emit(out, spec, "", body, false);
        break;
      }
      case 's':
      case 'S': {
        // In a narrow format %s is narrow and %S wide; h forces narrow, l/w wide.
        bool wide = conv == 'S' ? size != kShort : size == kLong;
        std::string body;
        if (wide) {
          const char16_t* s = va_arg(ap, const char16_t*);
          if (!s) {
            body = "(null)";
          } else {
            size_t n = 0;
            while ((spec.precision < 0 || n < static_cast<size_t>(spec.precision)) && s[n]) ++n;
            body = wideText(s, n);
          }
        } else {
          const char* s = va_arg(ap, const char*);
          if (!s) {
            body = "(null)";
          } else {
            size_t n = 0;
            while ((spec.precision < 0 || n < static_cast<size_t>(spec.precision)) && s[n]) ++n;
            body.assign(s, n);
          }
        }
        if (body == "(null)" && spec.precision >= 0 && spec.precision < 6) body.resize(spec.precision);
        emit(out, spec, "", body, false);
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        double v = va_arg(ap, double);
        char fmt[32];
        std::snprintf(fmt, sizeof fmt, "%%%s%s%s%s%s%s%c", spec.left ? "-" : "", spec.plus ? "+" : "",
                      spec.space ? " " : "", spec.alt ? "#" : "", spec.zero ? "0" : "", "", conv);
        std::string f(fmt);
        if (spec.width >= 0 || spec.precision >= 0) {
          std::string middle = (spec.width >= 0 ? std::to_string(spec.width) : "") +
                               (spec.precision >= 0 ? "." + std::to_string(spec.precision) : "");
          f.insert(f.size() - 1, middle);
        }
        char buf[512];
        std::snprintf(buf, sizeof buf, f.c_str(), v);
        out += buf;
        break;
      }
      case 'n':
        (void)va_arg(ap, void*);  // never written to
        break;
      default:
        out += '%';
        out += conv;
        break;
    }
  }
  va_end(ap);
  return out;
}

std::string formatWindowsV(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string s = formatWindows(format, ap);
  va_end(ap);
  return s;
}

}  // namespace tesselsim
