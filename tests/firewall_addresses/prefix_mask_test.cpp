// Prefix masks of both families and the prefix length read back from a mask.
#include <string>

#include "address_test.h"
#include "firewall/windows/addresses/cIpMask.h"
#include "firewall/windows/addresses/library_ip.h"
#include "firewall/windows/addresses/prefix_mask.h"

namespace {

using namespace solvik::windows::firewall;
using addresstest::AddressTest;
using addresstest::Bytes16;
using addresstest::glibcV6;

// Checks the way from a prefix length to a mask and back for both families, then the library form
// built from a parsed cIpMask. The IPv6 functions work on 16 bytes in the same reversed order as
// the parser, so masks can be compared with glibcV6 texts; the IPv4 mask is a plain 32-bit value
// with the first octet on top. The LibraryMask tests parse a text first and hand the record to
// ToLibraryIpMask.
TEST(PrefixMask, ShiftsOfSixtyFourAndMoreGiveZero) {
  EXPECT_EQ(OnesShiftedLeft(0), ~uint64_t(0));
  EXPECT_EQ(OnesShiftedLeft(63), uint64_t(1) << 63);
  // C++ leaves a 64-bit shift by 64 or more undefined, and x86 takes the count modulo 64, which
  // would give all ones here instead of 0.
  EXPECT_EQ(OnesShiftedLeft(64), 0u);
  EXPECT_EQ(OnesShiftedLeft(65), 0u);
  EXPECT_EQ(OnesShiftedLeft(0xFFFFFFFF), 0u);
}

TEST(PrefixMask, IpV6MasksAtTheEdgesAndBack) {
  // 63, 64 and 65 lie around the border between the two 64-bit halves, where the ones pass from
  // one half into the other.
  struct Case {
    uint32_t prefix;
    const char* mask;
  } cases[] = {
      {0, "::"},
      {1, "8000::"},
      {63, "ffff:ffff:ffff:fffe::"},
      {64, "ffff:ffff:ffff:ffff::"},
      {65, "ffff:ffff:ffff:ffff:8000::"},
      {127, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe"},
      {128, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
  };
  for (auto& c : cases) {
    Bytes16 mask{};
    IpV6PrefixMask(c.prefix, mask.data());
    EXPECT_EQ(mask, glibcV6(c.mask)) << c.prefix;
    EXPECT_EQ(PrefixLengthOfMask(mask.data()), c.prefix) << c.prefix;
  }
  Bytes16 over{};
  // Lengths above 128 act as 128.
  IpV6PrefixMask(200, over.data());
  EXPECT_EQ(over, glibcV6("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"));
}

TEST(PrefixMask, EveryPrefixRoundTrips) {
  for (uint32_t p = 0; p <= 128; ++p) {
    Bytes16 mask{};
    IpV6PrefixMask(p, mask.data());
    ASSERT_EQ(PrefixLengthOfMask(mask.data()), p);
  }
  for (uint32_t p = 0; p <= 32; ++p) {
    const uint32_t m = IpV4PrefixMask(p);
    // The bit count alone would also accept ones at the low end, so the top bit is checked as
    // well, except for prefix 0, which has no bit set.
    ASSERT_EQ(uint32_t(__builtin_popcount(m)), p);
    if (p) {
      ASSERT_TRUE(m & 0x80000000u);
    }
  }
  EXPECT_EQ(IpV4PrefixMask(0), 0u);
  EXPECT_EQ(IpV4PrefixMask(8), 0xFF000000u);
  EXPECT_EQ(IpV4PrefixMask(32), 0xFFFFFFFFu);
  EXPECT_EQ(IpV4PrefixMask(40), 0xFFFFFFFFu);
}

TEST(PrefixMask, LengthOfANonContiguousMaskCountsFromItsLowestBit) {
  Bytes16 mask = glibcV6("ffff:0:0:1::");
  // The lowest set bit is the last one of the fourth group, bit 64 from the left, so the answer is
  // 64 although only 17 bits are set.
  EXPECT_EQ(PrefixLengthOfMask(mask.data()), 64u);
  mask = glibcV6("::1");
  EXPECT_EQ(PrefixLengthOfMask(mask.data()), 128u);
}

class LibraryMask : public AddressTest {};

TEST_F(LibraryMask, HostBitsClearedAndTheZoneCarried) {
  cIpMask v4;
  ASSERT_TRUE(v4.parse(u"10.1.2.3/8"));
  LibraryIpMask m = ToLibraryIpMask(v4);
  // The unary plus passes the field's value, so the macro binds no reference to the member itself.
  EXPECT_EQ(+m.address.Version, 4u);
  // 0x0A010203 & 0xFF000000 leaves 0x0A000000.
  EXPECT_EQ(+m.address.V4, 0x0A000000u);
  EXPECT_EQ(+m.mask.V4, 0xFF000000u);
  ASSERT_TRUE(v4.parse(u"10.1.2.3/0"));
  m = ToLibraryIpMask(v4);
  EXPECT_EQ(+m.address.V4, 0u);
  EXPECT_EQ(+m.mask.V4, 0u);

  cIpMask v6;
  ASSERT_TRUE(v6.parse(u"fe80::1:2%eth0/64"));
  m = ToLibraryIpMask(v6);
  EXPECT_EQ(+m.address.Version, 6u);
  Bytes16 address{}, mask{};
  std::memcpy(address.data(), m.address.V6.Bytes, 16);
  std::memcpy(mask.data(), m.mask.V6.Bytes, 16);
  EXPECT_EQ(address, glibcV6("fe80::"));
  EXPECT_EQ(mask, glibcV6("ffff:ffff:ffff:ffff::"));
  EXPECT_STREQ(m.address.V6.Zone, "eth0");
  EXPECT_STREQ(m.mask.V6.Zone, "eth0");

  // A record that never parsed anything has version 0, and both halves of the result carry that.
  cIpMask none;
  m = ToLibraryIpMask(none);
  EXPECT_EQ(+m.address.Version, 0u);
  EXPECT_EQ(+m.mask.Version, 0u);
}

}  // namespace
