// The wide formatter: width, fill, signed alignment, bases and precision.
#include <string>

#include "solvik/common/oru/text.h"
#include "oru_strings/print.h"
#include "support/vesk_test.h"

namespace {

namespace text = oru::text;
using oru::text::FormatSpec;

class WideFormat : public vesktest::VeskTest {};

FormatSpec spec(uint32_t width, int32_t alignment, uint32_t fill = u' ', uint8_t showBase = 0, int32_t precision = -1) {
  FormatSpec s;
  s.width = width;
  s.alignment = alignment;
  s.fill = fill;
  s.showBase = showBase;
  s.precision = precision;
  return s;
}

TEST_F(WideFormat, UnsignedTable) {
  struct Case {
    FormatSpec spec;
    uint64_t value;
    uint32_t base;
    std::u16string expected;
  } cases[] = {
      {spec(8, 1, u'0'), 255, 16, u"000000ff"},
      {spec(8, 1, u'0', 1), 255, 16, u"00000xff"},  // padding, then prefix
      {spec(8, 0, u'0', 1), 255, 16, u"0x0000ff"},
      {spec(8, -1, u'.', 1), 255, 16, u"0xff...."},
      {spec(0, 1, u' ', 1), 255, 8, u"0377"},
      {spec(0, 1, u' ', 1), 255, 10, u"255"},  // no prefix outside 8 and 16
      {spec(0, 1), 0, 10, u"0"},
      {spec(3, 1), 12345, 10, u"12345"},  // wider than the width: no padding
      {spec(6, 1, 0x1F600), 7, 10, u"7"},  // a fill outside the BMP writes no padding
      {spec(0, 1), 0xFFFFFFFFFFFFFFFFull, 16, u"ffffffffffffffff"},
      {spec(0, 1), 0xFFFFFFFFFFFFFFFFull, 2, std::u16string(64, u'1')},
      // The base is clamped to [2, 36].
      {spec(0, 1), 5, 0, u"101"},
      {spec(0, 1), 5, 1, u"101"},
      {spec(0, 1), 35, 39, u"z"},
      {spec(0, 1), 36, 39, u"10"},
      {spec(0, 1), 35, 36, u"z"},
  };
  for (const auto& c : cases) {
    oru::basic_string_t<char16_t> out(u"[", &orusim::allocator());
    uint32_t added = text::FormatUnsigned(out, c.spec, c.value, c.base);
    EXPECT_EQ(out.view().substr(1), c.expected) << "value " << c.value << " base " << c.base;
    EXPECT_EQ(added, c.expected.size());
    std::u16string std16;
    text::FormatUnsigned(std16, c.spec, c.value, c.base);
    EXPECT_EQ(std16, c.expected);
  }
}

TEST_F(WideFormat, SignedAlignmentPlacesThePadding) {
  struct Case {
    int32_t alignment;
    std::u16string expected;
  } cases[] = {{-5, u"-$ab**"}, {-1, u"-$ab**"}, {0, u"-$**ab"}, {1, u"**-$ab"}, {7, u"**-$ab"}};
  for (const auto& c : cases) {
    std::u16string out;
    EXPECT_EQ(text::WritePaddedPrefixed(out, spec(6, c.alignment, u'*'), u"ab", 2, u"-$", 2), 6u);
    EXPECT_EQ(out, c.expected) << "alignment " << c.alignment;
  }
}

TEST_F(WideFormat, WideCStringHonoursThePrecision) {
  struct Case {
    FormatSpec spec;
    const char16_t* text;
    std::u16string expected;
  } cases[] = {
      {spec(0, 1), u"hello", u"hello"},
      {spec(0, 1, u' ', 0, 3), u"hello", u"hel"},
      {spec(0, 1, u' ', 0, 10), u"hello", u"hello"},
      {spec(0, 1, u' ', 0, 0), u"hello", u""},
      {spec(7, 1), u"hello", u"  hello"},
      {spec(7, -1, u'_', 0, 2), u"hello", u"he_____"},
      {spec(3, 1), nullptr, u"   "},
  };
  for (const auto& c : cases) {
    oru::basic_string_t<char16_t> a;
    oru::basic_string_t<char16_t> b;
    EXPECT_EQ(text::FormatWideCString(a, c.spec, c.text), c.expected.size());
    text::FormatWideCStringNoPrefix(b, c.spec, c.text);
    EXPECT_EQ(a.view(), c.expected);
    EXPECT_EQ(b.view(), c.expected);
  }
}

}  // namespace
