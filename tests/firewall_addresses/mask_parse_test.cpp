// Mask texts: an address, then optionally "/" and a prefix length; and the wide entry
// through the narrow buffer.
#include <string>

#include "address_test.h"
#include "firewall/windows/addresses/cIpMask.h"
#include "solvik/common/tessel/root.h"

namespace {

using namespace solvik::windows::firewall;
using addresstest::AddressTest;
using addresstest::wide;

class MaskParse : public AddressTest {};

struct MaskCase {
  std::string text;
  bool ok;
  uint8_t version;
  uint32_t prefix;
};

TEST_F(MaskParse, PrefixesAndAddresses) {
  const MaskCase cases[] = {
      {"fe80::/10", true, 6, 10},
      {"10.0.0.0/8", true, 4, 8},
      {"1.2.3.4", true, 4, 32},       // no "/": the full length
      {"::1", true, 6, 128},
      {"1.2.3.4/", true, 4, 0},       // no digits: 0
      {"1.2.3.4/32", true, 4, 32},
      {"1.2.3.4/33", false, 0, 0},
      {"fe80::/128", true, 6, 128},
      {"fe80::/129", false, 0, 0},
      {"fe80::/0128", true, 6, 128},  // leading zeros are digits
      {"fe80::/0129", false, 0, 0},
      {"::/0", true, 6, 0},
      {"1.2.3.4/-1", false, 0, 0},
      {"1.2.3.4/ 8", false, 0, 0},
      {"1.2.3.4/8 ", false, 0, 0},
      {"1.2.3.4/+8", false, 0, 0},
      {"1.2.3.4/0x8", false, 0, 0},
      {"1.2.3.4/4294967424", false, 0, 0},  // 2^32 + 128: 128 after wrapping
      {"1.2.3.4/" + std::string(10000, '9'), false, 0, 0},
      {"1.2.3.4/" + std::string(10000, '0') + "8", true, 4, 8},
      {"/", false, 0, 0},
      {"/8", false, 0, 0},
      {"1.2.3.4//8", false, 0, 0},   // the last "/" counts; the rest is no address
      {"fe80::1%eth0/64", true, 6, 64},
      {"fe80::1%a/b/64", true, 6, 64},  // the zone keeps its "/"
      {"", false, 0, 0},
      {"1.2.3/8", false, 0, 0},
  };
  for (const MaskCase& c : cases) {
    cIpMask mask;
    bool ok = mask.parse(wide(c.text).c_str());
    EXPECT_EQ(ok, c.ok) << c.text.substr(0, 40);
    if (!ok || !c.ok) continue;
    EXPECT_EQ(mask.m_version, c.version) << c.text;
    EXPECT_EQ(mask.m_prefix, c.prefix) << c.text;
  }
}

TEST_F(MaskParse, TheRecordTakesVersionValueBytesZoneAndPrefix) {
  cIpMask mask;
  ASSERT_TRUE(mask.parse(u"fe80::1%a/b/64"));
  EXPECT_EQ(mask.m_ipv6.m_zoneName.c_str(), std::u16string(u"a/b"));
  EXPECT_EQ(mask.m_ipv6.m_address[15], 0xfe);
  EXPECT_EQ(mask.m_ipv6.m_address[0], 1);
  ASSERT_TRUE(mask.parse(u"10.1.2.3/8"));
  EXPECT_EQ(mask.m_version, kIpVersion4);
  EXPECT_EQ(mask.m_ipv4, 0x0A010203u);  // the host bits stay in the record
  EXPECT_TRUE(mask.m_ipv6.m_zoneName.empty());
  EXPECT_EQ(mask.m_prefix, 8);
}

TEST_F(MaskParse, AFailedParseLeavesTheRecordAsItWas) {
  cIpMask mask;
  ASSERT_TRUE(mask.parse(u"fe80::1%7/64"));
  for (const char16_t* bad : {u"fe80::/129", u"1.2.3.4/33", u"1.2.3/8", u"", u"x"}) {
    EXPECT_FALSE(mask.parse(bad));
    EXPECT_EQ(mask.m_version, kIpVersion6);
    EXPECT_EQ(mask.m_prefix, 64);
    EXPECT_EQ(mask.m_ipv6.m_scopeId, 7u);
    EXPECT_EQ(mask.m_ipv6.m_zoneName.c_str(), std::u16string(u"7"));
  }
}

TEST_F(MaskParse, WideTextsLongerThanTheInlineBufferStillParse) {
  // 300 leading zeros: the narrow text moves to the heap, and back when it goes.
  std::u16string text(300, u'0');
  text += u"1.2.3.4/24";
  cIpMask mask;
  ASSERT_TRUE(mask.parse(text.c_str()));
  EXPECT_EQ(mask.m_ipv4, 0x01020304u);
  EXPECT_EQ(mask.m_prefix, 24);
}

TEST_F(MaskParse, UnitsBeyondEightBitsNeverReadAsDigits) {
  cIpMask mask;
  // U+0131 and U+FF11 (fullwidth 1) narrow to "?", which no parser takes.
  EXPECT_FALSE(mask.parse(u"1.2.3.4/\u0131"));
  EXPECT_FALSE(mask.parse(u"\uFF11.2.3.4"));
  EXPECT_FALSE(mask.parse(u"1.2.3.4/\u0138"));  // 0x138 would be "8" if cut to a byte
  EXPECT_FALSE(mask.parse(nullptr));
}

TEST_F(MaskParse, WithoutTheConversionNothingParses) {
  tesselsim::removeExport(tessel::kModuleStrings, tessel::kFnWideToNarrow);
  tessel::SetRoot(tesselsim::root());  // a fresh root resolves again
  cIpMask mask;
  EXPECT_FALSE(mask.parse(u"1.2.3.4/8"));
  cIpAddress address;
  EXPECT_FALSE(address.parse(u"1.2.3.4"));
}

}  // namespace
