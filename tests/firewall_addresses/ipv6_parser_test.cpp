// The IPv6 parser: groups, the "::" run, IPv4 tails in their one place, zones, and the
// texts glibc reads the same way.
#include <cstring>
#include <string>

#include "firewall/windows/addresses/ip_parsers.h"
#include "address_test.h"

namespace {

using namespace solvik::windows::firewall;
using addresstest::Bytes16;
using addresstest::glibcV6;

// Checks ParseIpV6String against expected words, against glibc's reading of the same text, and
// against lists of texts that must fail. Apart from the null-argument test, the tests go through
// parse(), which gives the parser a prefilled zone buffer and returns result, bytes and zone in
// one Parsed. The 16 bytes run backwards from the written address: byte 0 is the last byte of the
// text's address and byte 15 the first. Bytes and zone are compared only after a successful parse.
struct Parsed {
  bool ok = false;
  Bytes16 bytes{};
  std::string zone;
};

Parsed parse(const std::string& text) {
  Parsed p;
  char zone[kZoneBytes];
  // A buffer that is not zero beforehand shows what the parser writes. For the zone "12" the last
  // byte must still become 0, so a terminator placed right after the text is not enough for the
  // check below.
  std::memset(zone, 'Z', sizeof zone);
  p.ok = ParseIpV6String(text.c_str(), p.bytes.data(), zone);
  if (p.ok) {
    EXPECT_EQ(zone[kZoneBytes - 1], 0) << "zone not terminated";
    // strnlen stops at the buffer's end, because a failed EXPECT above does not stop this
    // function.
    p.zone = std::string(zone, strnlen(zone, kZoneBytes));
  }
  return p;
}

// Word 7 is the first group and word 0 the last. For fe80::1 byte 15 is 0xfe and byte 14 is 0x80,
// so word 7 gives 0x80 | 0xfe00 = 0xfe80.
uint16_t word(const Bytes16& b, int i) { return uint16_t(b[2 * i] | (b[2 * i + 1] << 8)); }

TEST(IpV6Parser, TheWordsOfTheEdgeCases) {
  Parsed all = parse("::");
  ASSERT_TRUE(all.ok);
  EXPECT_EQ(all.bytes, Bytes16{});
  Parsed one = parse("::1");
  ASSERT_TRUE(one.ok);
  EXPECT_EQ(word(one.bytes, 0), 1);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(word(one.bytes, i), 0);
  Parsed first = parse("1::");
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(word(first.bytes, 7), 1);
  EXPECT_EQ(word(first.bytes, 0), 0);
  Parsed zoned = parse("fe80::1%12");
  ASSERT_TRUE(zoned.ok);
  EXPECT_EQ(zoned.zone, "12");
  EXPECT_EQ(word(zoned.bytes, 7), 0xfe80);
  EXPECT_EQ(word(zoned.bytes, 0), 1);
  // The tail is the last 32 bits in IPv4 order: byte 3 the first octet.
  Parsed mapped = parse("::ffff:1.2.3.4");
  ASSERT_TRUE(mapped.ok);
  EXPECT_EQ(mapped.bytes[3], 1);
  EXPECT_EQ(mapped.bytes[0], 4);
  // The IPv4 tail fills words 0 and 1, which makes the group before it word 2.
  EXPECT_EQ(word(mapped.bytes, 2), 0xffff);
}

// Every text glibc reads gives glibc's bytes.
TEST(IpV6Parser, AgreesWithGlibcOnWellFormedTexts) {
  const char* texts[] = {
      "::", "::1", "1::", "::ffff:1.2.3.4", "fe80::5efe:1.2.3.4", "1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7::",
      "::2:3:4:5:6:7:8", "1::8", "1:2::7:8", "1:2:3:4:5::1.2.3.4", "1:2:3:4:5:6:1.2.3.4", "::1.2.3.4",
      "ABCD:ef01::FFFF", "0:0:0:0:0:0:0:0", "001:0002:003::", "1:0:0:2::3:4", "fe80::", "2001:db8::ff00:42:8329",
      "::0.0.0.0", "::255.255.255.255", "1::2:3:4:5:6:7",
  };
  for (const char* text : texts) {
    Parsed p = parse(text);
    ASSERT_TRUE(p.ok) << text;
    EXPECT_EQ(p.bytes, glibcV6(text)) << text;
    EXPECT_EQ(p.zone, "") << text;
  }
}

TEST(IpV6Parser, MalformedTextsFail) {
  // In the first two texts the groups already add up to eight, the tail counting as two, so "::"
  // has nothing left to stand for.
  const std::string cases[] = {
      // The Part's failures.
      "1::2:3:4:5:6:7:8", "1:2:3:4:5:6::1.2.3.4", "1:2:3:4:5:1.2.3.4", "::1.2.3", "::1234.1.1.1", "12345::",
      // IPv4 tails out of their place.
      "1.2.3.4::", "::1.2.3.4:5", "::ffff:1.2.3.4.5", "1:2:3:4:5:6:7:1.2.3.4", "1.2.3.4", "::1.2.3.4.", "::1..2.3",
      "::256.1.1.1", "::1.2.3.0400", "::a.1.1.1", "::1.2.3.a",
      // Colons.
      ":::", "1:::2", ":1::", ":", "1:", "1::2::3", "::1:", "1:2:3:4:5:6:7:8:", "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7",
      // Digits and junk.
      "", "g::", "::g", "1:2:3:4:5:6:7:8 ", " ::1", "::-1", "fffff::", "1:2:3:4:5:6:7:8/64",
      // Zones.
      "fe80::1%", "%1", "::%",
  };
  for (const std::string& text : cases) EXPECT_FALSE(parse(text).ok) << '"' << text << '"';
}

TEST(IpV6Parser, ZonesOfFifteenAndSixteen) {
  // Fifteen characters are the longest zone; sixteen make the whole parse fail instead of being
  // cut.
  const std::string fifteen(15, 'z');
  Parsed ok = parse("fe80::1%" + fifteen);
  ASSERT_TRUE(ok.ok);
  EXPECT_EQ(ok.zone, fifteen);
  EXPECT_FALSE(parse("fe80::1%" + std::string(16, 'z')).ok);
  // Any character after "%" belongs to the zone.
  Parsed odd = parse("::%a:b%c/d");
  ASSERT_TRUE(odd.ok);
  EXPECT_EQ(odd.zone, "a:b%c/d");
  Parsed tail = parse("::ffff:1.2.3.4%eth0");
  ASSERT_TRUE(tail.ok);
  EXPECT_EQ(tail.zone, "eth0");
  // The zone leaves no trace in the bytes, so they equal those of the text without it.
  EXPECT_EQ(tail.bytes, glibcV6("::ffff:1.2.3.4"));
}

TEST(IpV6Parser, LongRunsEndInTime) {
  const size_t n = 10000;
  std::string groups;
  // Each turn adds two characters, so this text is as long as the other runs.
  for (size_t i = 0; i < n / 2; ++i) groups += "1:";
  const std::string cases[] = {
      std::string(n, '1'),  std::string(n, ':'),  std::string(n, 'f') + "::", "::" + std::string(n, 'f'),
      "fe80::1%" + std::string(n, 'z'), groups, "::" + std::string(n, '1') + ".1.1.1", "::1." + std::string(n, '1'),
      std::string(n, '.'),
  };
  for (const std::string& text : cases) EXPECT_FALSE(parse(text).ok) << text.substr(0, 20);
}

TEST(IpV6Parser, NullArgumentsFail) {
  uint8_t bytes[16];
  char zone[kZoneBytes];
  // Each call nulls one pointer and keeps the other two valid, so no check can hide behind
  // another.
  EXPECT_FALSE(ParseIpV6String(nullptr, bytes, zone));
  EXPECT_FALSE(ParseIpV6String("::", nullptr, zone));
  EXPECT_FALSE(ParseIpV6String("::", bytes, nullptr));
}

}  // namespace
