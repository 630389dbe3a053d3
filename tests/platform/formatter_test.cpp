#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "platform/tessel/formatter.h"

namespace {

using tesselsim::formatWindowsV;

struct Case {
  std::string got;
  std::string want;
};

TEST(WindowsFormatter, FormatsTheWindowsDialect) {
  const char16_t wide[] = u"C:\\Windows\\\u00e9x";
  const Case cases[] = {
      {formatWindowsV("%d", -42), "-42"},
      {formatWindowsV("%d", INT_MIN), "-2147483648"},
      {formatWindowsV("%u", 4000000000u), "4000000000"},
      {formatWindowsV("%x", 0xBEEFu), "beef"},
      {formatWindowsV("%08X", 0x1Au), "0000001A"},
      {formatWindowsV("%08x", 0x80000040u), "80000040"},
      {formatWindowsV("%I64X", 0x1122334455667788ull), "1122334455667788"},
      {formatWindowsV("%I64x", 0xABCull), "abc"},
      {formatWindowsV("%I64d", -5000000000ll), "-5000000000"},
      {formatWindowsV("%I64u", 18446744073709551615ull), "18446744073709551615"},
      {formatWindowsV("%s", "narrow"), "narrow"},
      {formatWindowsV("%S", wide), "C:\\Windows\\\xc3\xa9x"},
      {formatWindowsV("%ls|%ws|%hs", u"a", u"b", "c"), "a|b|c"},
      {formatWindowsV("%s", static_cast<const char*>(nullptr)), "(null)"},
      {formatWindowsV("%S", static_cast<const char16_t*>(nullptr)), "(null)"},
      {formatWindowsV("100%%"), "100%"},
      {formatWindowsV("[%5d]", 42), "[   42]"},
      {formatWindowsV("[%-5d]", 42), "[42   ]"},
      {formatWindowsV("[%05d]", -42), "[-0042]"},
      {formatWindowsV("[%.3d]", 7), "[007]"},
      {formatWindowsV("[%.2s]", "abc"), "[ab]"},
      {formatWindowsV("[%6.2S]", u"wxyz"), "[    wx]"},
      {formatWindowsV("[%*d]", 4, 1), "[   1]"},
      {formatWindowsV("%#x", 255u), "0xff"},
      {formatWindowsV("%c%C", 'a', u'\u00e9'), "a\xc3\xa9"},
      {formatWindowsV("%p", reinterpret_cast<void*>(0x1234)), "00001234"},
      {formatWindowsV("vesk\tpid=%d, path=%S", 4, u"x"), "vesk\tpid=4, path=x"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Where the Windows dialect and C agree, the C library is the reference.
TEST(WindowsFormatter, OctalAndHexFormsFollowTheCRules) {
  struct Row {
    const char* format;
    unsigned value;
  };
  const Row rows[] = {
      {"%#o", 0},     {"%#o", 8},     {"%#.5o", 8},  {"%#.0o", 0},  {"%#08o", 8},  {"%#-6o|", 8},
      {"%#.0o", 8},   {"%#3o", 0},    {"%.0o", 0},   {"%#x", 0},    {"%#.0x", 0},  {"%#08x", 0x1F},
      {"%#X", 0xABu}, {"%#.4x", 0x5}, {"%o", 0777u}, {"%#o", 0777u}, {"%#5.3o", 1}, {"%#05o", 0},
  };
  for (const Row& row : rows) {
    char want[64];
    std::snprintf(want, sizeof want, row.format, row.value);
    EXPECT_EQ(formatWindowsV(row.format, row.value), want) << row.format << " of " << row.value;
  }
}

// A width or precision too large for an int, as digits or as an argument, stops at the
// limit instead of overflowing.
TEST(WindowsFormatter, WidthsAndPrecisionsSaturate) {
  const size_t limit = 0xFFFF;
  const std::string wide = formatWindowsV("%99999999999d", 7);
  EXPECT_EQ(wide.size(), limit);
  EXPECT_EQ(wide.back(), '7');
  EXPECT_EQ(wide.find_first_not_of(' '), limit - 1);

  const std::string left = formatWindowsV("%-2147483648d|", 7);
  EXPECT_EQ(left.size(), limit + 1);
  EXPECT_EQ(left.substr(0, 2), "7 ");

  const std::string zeros = formatWindowsV("%.4294967296u", 5u);
  EXPECT_EQ(zeros.size(), limit);
  EXPECT_EQ(zeros.find_first_not_of('0'), limit - 1);

  // INT_MIN as a width argument: left-justified, at the limit.
  const std::string fromArgument = formatWindowsV("%*d|", INT_MIN, 1);
  EXPECT_EQ(fromArgument.size(), limit + 1);
  EXPECT_EQ(fromArgument.front(), '1');
  EXPECT_EQ(fromArgument.back(), '|');

  EXPECT_EQ(formatWindowsV("%.99999999999s|%.*s|%.*d", "abc", -1, "def", -5, 42), "abc|def|42");
  EXPECT_EQ(formatWindowsV("[%*.*S]", 99999, INT_MAX, u"w").size(), limit + 2);
}

}  // namespace
