// The IPv4 parser: one number in three bases or four dotted parts, and texts that must
// fail however they are built.
#include <string>

#include "firewall/windows/addresses/ip_parsers.h"
#include "address_test.h"

namespace {

using namespace solvik::windows::firewall;

struct V4Case {
  std::string text;
  bool ok;
  uint32_t value;
};

void expectCases(const std::vector<V4Case>& cases) {
  for (const V4Case& c : cases) {
    uint32_t value = 0xDEADBEEF;
    bool ok = ParseIpV4String(c.text.c_str(), &value);
    EXPECT_EQ(ok, c.ok) << '"' << c.text.substr(0, 40) << '"';
    if (ok && c.ok) {
      EXPECT_EQ(value, c.value) << c.text.substr(0, 40);
    }
  }
}

TEST(IpV4Parser, AcceptedForms) {
  expectCases({
      {"10.0.0.1", true, 0x0A000001},
      {"012.0.0.1", true, 0x0A000001},   // octal 12 is 10
      {"0x0A000001", true, 0x0A000001},
      {"167772161", true, 0x0A000001},
      {"0", true, 0},
      {"00", true, 0},
      {"0.0.0.0", true, 0},
      {"255.255.255.255", true, 0xFFFFFFFF},
      {"0377.0xff.0XFF.0", true, 0xFFFFFF00},  // bases mix part by part
      {"0x0", true, 0},
      {"4294967295", true, 0xFFFFFFFF},
      {"037777777777", true, 0xFFFFFFFF},
      {"0xffffffff", true, 0xFFFFFFFF},
      {"1.2.3.4", true, 0x01020304},
      {"0001.02.003.04", true, 0x01020304},    // leading zeros only make the part octal
  });
}

TEST(IpV4Parser, MalformedTextsFail) {
  expectCases({
      {"", false, 0},
      {".", false, 0},
      {"1.2.3", false, 0},
      {"1.2", false, 0},
      {"1.2.3.4.", false, 0},      // a fourth dot
      {"1.2.3.4.5", false, 0},
      {"1..2.3", false, 0},
      {".1.2.3", false, 0},
      {"256.1.1.1", false, 0},
      {"1.2.3.256", false, 0},
      {"0x100.1.1.1", false, 0},
      {"0400.1.1.1", false, 0},
      {"0x", false, 0},            // no hex digit
      {"0x.1.1.1", false, 0},
      {"08", false, 0},            // 8 is no octal digit
      {"09.1.1.1", false, 0},
      {"0xg", false, 0},
      {"1.2.3.4x", false, 0},      // junk after the address
      {"1.2.3.4 ", false, 0},
      {" 1.2.3.4", false, 0},
      {"-1", false, 0},
      {"+1", false, 0},
      {"1,2,3,4", false, 0},
      {"1.2.3.4/8", false, 0},
      {"::1", false, 0},
  });
}

TEST(IpV4Parser, ValuesSaturateInsteadOfWrapping) {
  expectCases({
      // A wrapping 32-bit accumulator would read these as small values that pass.
      {"4294967296.1.1.1", false, 0},
      {"4294967552.1.1.1", false, 0},   // 2^32 + 256: 0 after wrapping
      {"1.1.1.4294967297", false, 0},
      {"0x100000001.1.1.1", false, 0},
      {"040000000001.1.1.1", false, 0},
      {std::string(20, '9'), false, 0},
      {std::string(20, '9') + ".1.1.1", false, 0},
      // A single number past 32 bits names no address.
      {"4294967296", false, 0},
      {"4294967297", false, 0},
      {"0x100000000", false, 0},
  });
}

TEST(IpV4Parser, LongRunsEndInTime) {
  const size_t n = 10000;
  expectCases({
      {std::string(n, '1'), false, 0},
      {std::string(n, '9'), false, 0},
      {"0x" + std::string(n, 'f'), false, 0},
      {std::string(n, '.'), false, 0},
      {std::string(n, 'x'), false, 0},
      {std::string(n, '0'), true, 0},  // octal zero with leading zeros
      {std::string(n, '0') + "1.2.3.4", true, 0x01020304},
      {std::string(n, '7') + ".1.1.1", false, 0},
  });
  std::string dotted;
  for (size_t i = 0; i < n / 2; ++i) dotted += "1.";
  expectCases({{dotted, false, 0}});
}

TEST(IpV4Parser, NullArgumentsFail) {
  uint32_t value = 0;
  EXPECT_FALSE(ParseIpV4String(nullptr, &value));
  EXPECT_FALSE(ParseIpV4String("1.2.3.4", nullptr));
}

}  // namespace
