#include <gtest/gtest.h>

#include <climits>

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

}  // namespace
