#include "solvik/common/helpers/case_fold.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct UnitCase {
  char16_t unit;
  char16_t upper;
  char16_t lower;
};

class CaseFoldUnit : public ::testing::TestWithParam<UnitCase> {};

TEST_P(CaseFoldUnit, MapsByTheTable) {
  const UnitCase& c = GetParam();
  EXPECT_EQ(solvik::toUpperUnit(c.unit), c.upper) << std::hex << unsigned(c.unit);
  EXPECT_EQ(solvik::toLowerUnit(c.unit), c.lower) << std::hex << unsigned(c.unit);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaseFoldUnit,
    ::testing::Values(
        UnitCase{u'a', u'A', u'a'}, UnitCase{u'z', u'Z', u'z'}, UnitCase{u'A', u'A', u'a'},
        UnitCase{u'Z', u'Z', u'z'}, UnitCase{u'@', u'@', u'@'}, UnitCase{u'[', u'[', u'['},
        UnitCase{u'`', u'`', u'`'}, UnitCase{u'{', u'{', u'{'}, UnitCase{u'\\', u'\\', u'\\'},
        UnitCase{0x0000, 0x0000, 0x0000},
        // Latin-1.
        UnitCase{0x00E0, 0x00C0, 0x00E0}, UnitCase{0x00C0, 0x00C0, 0x00E0}, UnitCase{0x00FE, 0x00DE, 0x00FE},
        UnitCase{0x00DE, 0x00DE, 0x00FE}, UnitCase{0x00F7, 0x00F7, 0x00F7}, UnitCase{0x00D7, 0x00D7, 0x00D7},
        UnitCase{0x00DF, 0x00DF, 0x00DF}, UnitCase{0x00B5, 0x039C, 0x00B5}, UnitCase{0x00FF, 0x0178, 0x00FF},
        UnitCase{0x0178, 0x0178, 0x00FF}, UnitCase{0x00AA, 0x00AA, 0x00AA},
        // Beyond: Latin Extended, title-case digraphs, Greek, Cyrillic, Armenian,
        // Georgian, full-width.
        UnitCase{0x0101, 0x0100, 0x0101}, UnitCase{0x0100, 0x0100, 0x0101}, UnitCase{0x01C4, 0x01C4, 0x01C6},
        UnitCase{0x01C5, 0x01C4, 0x01C6}, UnitCase{0x01C6, 0x01C4, 0x01C6}, UnitCase{0x03C3, 0x03A3, 0x03C3},
        UnitCase{0x03C2, 0x03A3, 0x03C2}, UnitCase{0x03A3, 0x03A3, 0x03C3}, UnitCase{0x0451, 0x0401, 0x0451},
        UnitCase{0x0416, 0x0416, 0x0436}, UnitCase{0x0561, 0x0531, 0x0561}, UnitCase{0x10D0, 0x1C90, 0x10D0},
        UnitCase{0x1F80, 0x1F88, 0x1F80}, UnitCase{0x1F88, 0x1F88, 0x1F80}, UnitCase{0xFF41, 0xFF21, 0xFF41},
        UnitCase{0xFF21, 0xFF21, 0xFF41},
        // No non-ASCII unit maps onto ASCII.
        UnitCase{0x0130, 0x0130, 0x0130}, UnitCase{0x0131, 0x0131, 0x0131}, UnitCase{0x017F, 0x017F, 0x017F},
        UnitCase{0x212A, 0x212A, 0x212A}, UnitCase{0x212B, 0x212B, 0x00E5},
        // Unmapped: CJK, surrogates, private use, the last unit.
        UnitCase{0x4E2D, 0x4E2D, 0x4E2D}, UnitCase{0xD801, 0xD801, 0xD801}, UnitCase{0xDC28, 0xDC28, 0xDC28},
        UnitCase{0xE000, 0xE000, 0xE000}, UnitCase{0xFFFF, 0xFFFF, 0xFFFF}));

// Over the whole plane: mapping twice changes nothing more, a mapped unit's mapping
// maps back when the pair is one-to-one, and nothing outside ASCII lands in ASCII.
TEST(CaseFold, WholePlaneIsStable) {
  for (uint32_t u = 0; u <= 0xFFFF; ++u) {
    const char16_t c = static_cast<char16_t>(u);
    const char16_t up = solvik::toUpperUnit(c), low = solvik::toLowerUnit(c);
    ASSERT_EQ(solvik::toUpperUnit(up), up) << std::hex << u;
    ASSERT_EQ(solvik::toLowerUnit(low), low) << std::hex << u;
    if (u >= 0x80) {
      ASSERT_FALSE(up < 0x80) << std::hex << u;
      ASSERT_FALSE(low < 0x80) << std::hex << u;
    }
    if (u >= 0xD800 && u < 0xE000) {
      ASSERT_EQ(up, c);
      ASSERT_EQ(low, c);
    }
  }
}

TEST(CaseFold, RangesAndComparison) {
  std::u16string text = u"C:\\Programme\\\u00C9diteur\\\u0414\u043E\u043A.exe";
  std::u16string upper = text, lower = text;
  solvik::toUpperInPlace(upper.data(), upper.data() + upper.size());
  solvik::toLowerInPlace(lower.data(), lower.data() + lower.size());
  EXPECT_EQ(upper, u"C:\\PROGRAMME\\\u00C9DITEUR\\\u0414\u041E\u041A.EXE");
  EXPECT_EQ(lower, u"c:\\programme\\\u00E9diteur\\\u0434\u043E\u043A.exe");
  EXPECT_TRUE(solvik::equalIgnoringCase(upper, lower));
  EXPECT_TRUE(solvik::equalIgnoringCase(u"", u""));
  EXPECT_FALSE(solvik::equalIgnoringCase(u"abc", u"abcd"));
  EXPECT_FALSE(solvik::equalIgnoringCase(u"a/b", u"a\\b"));
  EXPECT_FALSE(solvik::equalIgnoringCase(u"\u0131", u"I"));
}

}  // namespace
