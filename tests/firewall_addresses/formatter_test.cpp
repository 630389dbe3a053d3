// The formatters: the special IPv6 forms, the compressed run, cut texts at every buffer
// size that matters, and parse -> format -> parse.
#include <cstring>
#include <random>
#include <string>

#include "address_test.h"
#include "firewall/windows/addresses/cIpAddress.h"
#include "firewall/windows/addresses/ip_formatters.h"
#include "firewall/windows/addresses/ip_parsers.h"
#include "firewall/windows/addresses/library_ip.h"

namespace {

using namespace solvik::windows::firewall;
using addresstest::AddressTest;
using addresstest::Bytes16;
using addresstest::glibcText;
using addresstest::glibcV6;

std::string formatV6(const Bytes16& bytes) {
  char buffer[kLongestAddressText];
  uint32_t needed = FormatIpV6Address(bytes.data(), buffer, sizeof buffer);
  EXPECT_EQ(needed, std::strlen(buffer) + 1);
  return buffer;
}

Bytes16 fromWords(std::initializer_list<uint16_t> groupsFirstToLast) {
  Bytes16 b{};
  int i = 7;
  for (uint16_t g : groupsFirstToLast) {
    b[2 * i] = uint8_t(g);
    b[2 * i + 1] = uint8_t(g >> 8);
    --i;
  }
  return b;
}

TEST(Formatters, SpecialFormsAndRuns) {
  struct Case {
    Bytes16 bytes;
    const char* text;
  } cases[] = {
      {glibcV6("::ffff:1.2.3.4"), "::ffff:1.2.3.4"},              // IPv4-mapped
      {glibcV6("fe80::5efe:102:304"), "fe80::5efe:1.2.3.4"},      // ISATAP
      {glibcV6("::1"), "::1"},                                    // not IPv4-compatible: 1 is not above 0xffff
      {glibcV6("::ffff"), "::ffff"},
      {glibcV6("::1:0"), "::0.1.0.0"},                            // IPv4-compatible
      {glibcV6("::102:304"), "::1.2.3.4"},
      {fromWords({1, 0, 0, 2, 0, 0, 3, 4}), "1::2:0:0:3:4"},      // of two equal runs the first
      {fromWords({1, 0, 2, 0, 0, 0, 3, 4}), "1:0:2::3:4"},        // a single zero is never "::"
      {fromWords({1, 2, 3, 4, 5, 6, 7, 8}), "1:2:3:4:5:6:7:8"},
      {fromWords({0, 0, 0, 0, 0, 0, 0, 0}), "::"},
      {fromWords({1, 0, 0, 0, 0, 0, 0, 0}), "1::"},
      {fromWords({0xABCD, 0x00EF, 0, 0, 0, 0, 0, 0x0001}), "abcd:ef::1"},
      {fromWords({0, 0, 0, 0, 0, 0xffff, 0, 0}), "::ffff:0.0.0.0"},
      {fromWords({1, 2, 3, 4, 0, 0x5efe, 0x0a00, 1}), "1:2:3:4:0:5efe:10.0.0.1"},
      {fromWords({0, 0, 0, 0, 0, 0x5efe, 0, 0}), "::5efe:0.0.0.0"},
  };
  for (auto& c : cases) EXPECT_EQ(formatV6(c.bytes), c.text);
}

// glibc prints every address as we do except ISATAP ones, which it leaves in hex.
TEST(Formatters, AgreeWithGlibcOutsideIsatap) {
  std::mt19937 random(20260101);
  for (int n = 0; n < 20000; ++n) {
    Bytes16 b{};
    for (int w = 0; w < 8; ++w) {
      uint32_t pick = random() % 8;
      uint16_t value = pick < 4 ? 0 : pick == 4 ? 0xffff : pick == 5 ? 0x5efe : uint16_t(random());
      b[2 * w] = uint8_t(value);
      b[2 * w + 1] = uint8_t(value >> 8);
    }
    const bool isatap = b[6] == 0 && b[7] == 0 && b[4] == 0xfe && b[5] == 0x5e;
    if (isatap) continue;
    ASSERT_EQ(formatV6(b), glibcText(b));
  }
}

TEST(Formatters, CutTextsAtEveryEdgeSize) {
  const Bytes16 mapped = glibcV6("::ffff:1.2.3.4");
  const std::string full = "::ffff:1.2.3.4";
  const uint32_t needed = uint32_t(full.size() + 1);
  for (uint32_t size : {0u, 1u, 2u, needed - 1, needed, needed + 1}) {
    char buffer[64];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(FormatIpV6Address(mapped.data(), buffer, size), needed) << size;
    if (size == 0) {
      EXPECT_EQ(buffer[0], 'X');  // nothing written
      continue;
    }
    const size_t kept = std::min<size_t>(size - 1, full.size());
    EXPECT_EQ(std::string(buffer), full.substr(0, kept)) << size;
    EXPECT_EQ(buffer[size], 'X') << "written past the buffer at size " << size;
  }
  EXPECT_EQ(FormatIpV6Address(mapped.data(), nullptr, 10), needed);

  const std::string v4 = "255.255.255.255";
  for (uint32_t size : {0u, 1u, 15u, 16u}) {
    char buffer[32];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(FormatIpV4Address(0xFFFFFFFF, buffer, size), 16u);
    if (size) {
      EXPECT_EQ(std::string(buffer), v4.substr(0, size - 1));
    }
    EXPECT_EQ(buffer[size], 'X');
  }
}

TEST(Formatters, ZonesAndTheFiftySevenCharacterCut) {
  char buffer[kLongestAddressText];
  const Bytes16 b = glibcV6("1:2:3:4:5:6:7:8");
  EXPECT_EQ(FormatIpV6AddressWithZone(b.data(), "eth0", buffer, sizeof buffer), 21u);
  EXPECT_STREQ(buffer, "1:2:3:4:5:6:7:8%eth0");
  EXPECT_EQ(FormatIpV6AddressWithZone(b.data(), "", buffer, sizeof buffer), 16u);
  EXPECT_STREQ(buffer, "1:2:3:4:5:6:7:8");
  EXPECT_EQ(FormatIpV6AddressWithZone(b.data(), nullptr, buffer, sizeof buffer), 16u);

  // The longest text this formatter writes (an ISATAP address with a full tail and a zone
  // of 15) does not fit the 57 characters.
  IPADDR::IP longest{};
  longest.Version = 6;
  const Bytes16 isatap = glibcV6("ffff:ffff:ffff:ffff:0:5efe:ffff:ffff");
  std::memcpy(longest.V6.Bytes, isatap.data(), 16);
  std::memcpy(longest.V6.Zone, "zzzzzzzzzzzzzzz", 16);
  char cut[kFormatIpAddressBytes];
  const std::string whole = "ffff:ffff:ffff:ffff:0:5efe:255.255.255.255%zzzzzzzzzzzzzzz";
  EXPECT_EQ(FormatIpAddress(longest, cut), whole.size() + 1);
  EXPECT_EQ(std::string(cut), whole.substr(0, 56));

  // A zone of 16 bytes without a terminator is read up to 15.
  std::memset(longest.V6.Zone, 'q', 16);
  std::memset(longest.V6.Bytes, 0, 16);
  EXPECT_EQ(FormatIpAddress(longest, cut), 19u);
  EXPECT_STREQ(cut, "::%qqqqqqqqqqqqqqq");

  IPADDR::IP v4{};
  v4.Version = 4;
  v4.V4 = 0x0A000001;
  EXPECT_EQ(FormatIpAddress(v4, cut), 9u);
  EXPECT_STREQ(cut, "10.0.0.1");
  IPADDR::IP none{};
  none.Version = 5;
  FormatIpAddress(none, cut);
  EXPECT_STREQ(cut, "unknown IP version");
}

class LogText : public AddressTest {};

TEST_F(LogText, EmptyForOtherVersions) {
  char buffer[kLogAddressBytes];
  cIpAddress address;
  FormatAddressForLog(address, buffer);
  EXPECT_STREQ(buffer, "");
  ASSERT_TRUE(address.parse(u"fe80::1%12"));
  FormatAddressForLog(address, buffer);
  EXPECT_STREQ(buffer, "fe80::1%12");
  ASSERT_TRUE(address.parse(u"0x7f000001"));
  FormatAddressForLog(address, buffer);
  EXPECT_STREQ(buffer, "127.0.0.1");
}

// parse -> format -> parse keeps the bytes and the zone, for each special form.
TEST_F(LogText, RoundTripsPerForm) {
  const char16_t* texts[] = {
      u"::", u"::1", u"1::", u"::ffff:1.2.3.4", u"fe80::5efe:1.2.3.4", u"::1.2.3.4", u"::0.1.0.0",
      u"1::2:0:0:3:4", u"1:2:3:4:5:6:7:8", u"fe80::1%12", u"fe80::1%zzzzzzzzzzzzzzz", u"::ffff:1.2.3.4%3",
      u"10.0.0.1", u"0.0.0.0", u"255.255.255.255",
  };
  for (const char16_t* text : texts) {
    cIpAddress first;
    ASSERT_TRUE(first.parse(text));
    char buffer[kLogAddressBytes];
    FormatAddressForLog(first, buffer);
    cIpAddress second;
    ASSERT_TRUE(second.parse(addresstest::wide(buffer).c_str())) << buffer;
    EXPECT_TRUE(SameAddress(first, second)) << buffer;
    char again[kLogAddressBytes];
    FormatAddressForLog(second, again);
    EXPECT_STREQ(buffer, again);
  }
}

}  // namespace
