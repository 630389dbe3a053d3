// The UTF-8 and UTF-16 conversions over any bytes, read both as UTF-8 and as UTF-16
// units, in buffers of exactly the sizes the counts give. Besides staying inside their
// buffers they must agree with each other:
// - a count and its conversion give the same length, and so do the container workers;
// - a refused range leaves a container target as it was;
// - any UTF-16 text comes back unchanged from its UTF-8 form (pairs are combined, any
//   other unit is encoded as its own value, and the reader takes both back);
// - the bounded writer writes a prefix of the full form, never more than its room, and
//   reports the shortfall exactly when it stopped early;
// - a code point written by the encoder reads back as itself.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_machine.h"
#include "solvik/common/oru/text.h"

namespace {

namespace text = oru::text;
using veskfuzz::check;

constexpr oru::result_t kNoRoom = 0x80000041;

// Bytes of the sequence that `lead` starts, in a form the encoder wrote.
uint32_t leadLength(char lead) {
  const auto b = static_cast<unsigned char>(lead);
  return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

void fromUtf8(const char* begin, const char* end) {
  uint32_t count = 0;
  const oru::result_t counted = text::Utf8ToUtf16Length(begin, end, count);

  std::u16string target = u"kept";
  oru::basic_string_t<char16_t> framework(u"kept");
  check(text::Utf8ToUtf16(begin, end, target) == counted, "the std worker answers as the count");
  check(text::Utf8ToUtf16(begin, end, framework) == counted, "the framework worker answers as the count");
  if (counted != 0) {
    check(target == u"kept" && framework.view() == u"kept", "a refused range leaves the target alone");
    return;
  }
  std::unique_ptr<char16_t[]> units(new char16_t[count]);
  char16_t* written = text::Utf8ToUtf16(begin, end, units.get());
  check(written == units.get() + count, "the conversion writes what the count said");
  check(target == std::u16string_view(units.get(), count), "the std worker converts the same");
  check(framework.view() == std::u16string_view(units.get(), count), "the framework worker converts the same");

  // A code point at a time: each read moves forward and stays inside.
  uint32_t decoded = 0;
  for (const char* p = begin; p < end; ++decoded) {
    const char* before = p;
    uint32_t codePoint = 0;
    check(text::Utf8DecodeCodePoint(p, end, codePoint), "an accepted range decodes");
    check(p > before && p <= end && p - before <= 4, "a read moves 1 to 4 bytes inside the range");
  }
  check(decoded <= count, "no more code points than units");
}

void fromUtf16(const char16_t* begin, const char16_t* end) {
  uint32_t count = 0;
  check(text::Utf16ToUtf8Length(begin, end, count) == 0, "any UTF-16 range has a UTF-8 length");
  std::unique_ptr<char[]> bytes(new char[count ? count : 1]);
  char* written = text::Utf16ToUtf8(begin, end, bytes.get());
  check(written == bytes.get() + count, "the conversion writes what the count said");

  std::string target;
  oru::basic_string_t<char> framework;
  check(text::Utf16ToUtf8(begin, end, target) == 0, "the std worker converts");
  check(text::Utf16ToUtf8(begin, end, framework) == 0, "the framework worker converts");
  check(target == std::string_view(bytes.get(), count), "the std worker converts the same");
  check(framework.view() == std::string_view(bytes.get(), count), "the framework worker converts the same");

  std::u16string back;
  check(text::Utf8ToUtf16(bytes.get(), bytes.get() + count, back) == 0, "the UTF-8 form reads back");
  check(back == std::u16string_view(begin, end - begin), "the UTF-8 form reads back as the same units");

  oru::basic_string_t<char16_t> cast = text::Cast(begin, end);
  check(cast.view() == std::u16string_view(begin, end - begin), "a cast copies the units");

  // Every room from none to the full form, in a buffer of exactly that room.
  for (uint32_t room = 0; room <= count; room += room < 8 ? 1 : (count / 8 + 1)) {
    std::unique_ptr<char[]> bounded(new char[room ? room : 1]);
    uint32_t put = 0xFFFFFFFFu;
    const oru::result_t r = text::Utf16ToUtf8Bounded(begin, end, bounded.get(), room, put);
    check(put <= room, "the bounded writer keeps to its room");
    check(std::memcmp(bounded.get(), bytes.get(), put) == 0, "the bounded writer writes a prefix of the full form");
    check((r == 0) == (put == count), "the bounded writer fails exactly when it stopped short");
    check(r == 0 || r == kNoRoom, "the bounded writer fails only for room");
    if (r == kNoRoom)
      check(put + leadLength(bytes[put]) > room, "the bounded writer stops only where the next code point does not fit");
  }
}

void encodeOne(uint32_t codePoint) {
  char form[4] = {};
  const uint32_t n = text::Utf8EncodeCodePoint(codePoint, form);
  if (codePoint > 0x10FFFF) {
    check(n == 0, "a code point above 0x10FFFF is refused");
    return;
  }
  check(n >= 1 && n <= 4, "a code point takes 1 to 4 bytes");
  const char* p = form;
  uint32_t back = 0xFFFFFFFFu;
  check(text::Utf8DecodeCodePoint(p, form + n, back), "an encoded code point decodes");
  check(back == codePoint && p == form + n, "an encoded code point decodes as itself, all of it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  veskfuzz::Machine machine;
  std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
  if (size) std::memcpy(bytes.get(), data, size);
  fromUtf8(bytes.get(), bytes.get() + size);

  const size_t unitCount = size / 2;
  std::unique_ptr<char16_t[]> units(new char16_t[unitCount ? unitCount : 1]);
  if (unitCount) std::memcpy(units.get(), data, unitCount * 2);
  fromUtf16(units.get(), units.get() + unitCount);

  veskfuzz::Input input(data, size);
  encodeOne(input.word());
  encodeOne(input.word() & 0x1FFFFF);
  return 0;
}
