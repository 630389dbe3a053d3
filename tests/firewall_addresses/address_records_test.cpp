// The address records: layouts, copies and the assign convention, the zone name and
// scope id in step, slots 8 and 9, the library conversions and the endpoint record.
#include <cstring>

#include "address_test.h"
#include "firewall/windows/addresses/cFwTriple.h"
#include "firewall/windows/addresses/cIpMask.h"
#include "firewall/windows/addresses/cVeskTavro2Endpoint.h"
#include "firewall/windows/addresses/library_ip.h"
#include "solvik/common/tessel/record_ptr.h"

namespace {

using namespace solvik::windows::firewall;
using addresstest::AddressTest;
using addresstest::glibcV6;

class AddressRecords : public AddressTest {};

TEST_F(AddressRecords, IdsSizesAndBases) {
  cIpAddress address;
  cIpV6Address v6;
  cIpMask mask;
  cFwTriple triple;
  cVeskTavro2Endpoint endpoint;
  struct Case {
    tessel::IRecord& record;
    uint32_t id;
    uint32_t size;
  } cases[] = {{address, 0xa000, 56}, {v6, 0xa100, 40}, {mask, 0xa200, 64}, {triple, 0xa300, 24},
               {endpoint, 0xbf8bc700, 40}};
  for (auto& c : cases) {
    EXPECT_EQ(c.record.getIID(), c.id);
    EXPECT_EQ(c.record.getSize(), c.size);
    EXPECT_TRUE(c.record.isBasedOn(c.id));
    EXPECT_TRUE(c.record.isBasedOn(0xFFFFFFFF));
    EXPECT_FALSE(c.record.isBasedOn(c.id + 0x100));
    EXPECT_EQ(c.record.slot5(), 0u);
    EXPECT_EQ(c.record.slot10(), 0u);
    EXPECT_EQ(c.record.slot11(), 0u);
  }
  EXPECT_TRUE(mask.isBasedOn(0xa000));  // the mask is an address
  EXPECT_FALSE(address.isBasedOn(0xa200));
  EXPECT_EQ(address.m_version, 0);
  EXPECT_EQ(static_cast<tessel::cRecord&>(address).header(), 1u);
}

TEST_F(AddressRecords, AssignFollowsTheConvention) {
  cIpMask mask;
  ASSERT_TRUE(mask.parse(u"fe80::9%4/10"));
  cIpAddress address;
  // A mask is based on the address record: its address part is copied.
  EXPECT_EQ(address.assign(&mask, false, false), 0u);
  EXPECT_TRUE(SameAddress(address, mask));
  // An address is no mask.
  cIpMask target;
  EXPECT_EQ(target.assign(&address, false, false), 0x8000005Du);
  EXPECT_EQ(target.assign(&address, true, false), 0x800000C0u);
  EXPECT_EQ(target.m_version, 0);
  cFwTriple triple;
  EXPECT_EQ(address.assign(&triple, false, false), 0x8000005Du);
  // Test only: nothing is copied.
  cIpMask other;
  EXPECT_EQ(other.assign(&mask, false, true), 0u);
  EXPECT_EQ(other.m_version, 0);
  EXPECT_EQ(mask.assignTo(&other, false), 0u);
  EXPECT_EQ(other.m_prefix, 10);
  EXPECT_EQ(other.m_ipv6.m_zoneName.c_str(), std::u16string(u"4"));
  EXPECT_EQ(address.assign(nullptr, false, false), 0x80000046u);
}

TEST_F(AddressRecords, CopiesAreDeepAndFreeTheirZones) {
  const uint32_t before = tesselsim::heapLiveBlocks();
  {
    cIpAddress a;
    ASSERT_TRUE(a.parse(u"fe80::1%eth0"));
    cIpAddress b(a);
    cIpAddress c;
    c = b;
    EXPECT_NE(a.m_ipv6.m_zoneName.data(), b.m_ipv6.m_zoneName.data());
    EXPECT_TRUE(SameAddress(a, c));
    ASSERT_TRUE(a.parse(u"1.2.3.4"));  // a v4 address drops the zone
    EXPECT_TRUE(a.m_ipv6.m_zoneName.empty());
    EXPECT_EQ(c.m_ipv6.m_zoneName.c_str(), std::u16string(u"eth0"));
  }
  EXPECT_EQ(tesselsim::heapLiveBlocks(), before);
}

TEST_F(AddressRecords, ScopeIdAndZoneNameStayInStep) {
  cIpV6Address v6;
  ASSERT_EQ(v6.setScopeId(12), 0u);
  EXPECT_EQ(v6.m_zoneName.c_str(), std::u16string(u"12"));
  v6.setScopeId(0xFFFFFFFF);
  EXPECT_EQ(v6.m_zoneName.c_str(), std::u16string(u"-1"));
  EXPECT_EQ(v6.zoneNumber(), 0xFFFFFFFFu);
  struct Case {
    const char* zone;
    uint32_t number;
  } cases[] = {{"12", 12}, {"eth0", 0}, {"", 0}, {" 7", 7}, {"+5", 5}, {"3x", 3}, {"-2", 0xFFFFFFFE},
               {"99999999999", 0x7FFFFFFF}, {"-99999999999", 0x80000000}};
  for (auto& c : cases) {
    v6.setZoneName(c.zone);
    EXPECT_EQ(v6.m_scopeId, c.number) << c.zone;
    EXPECT_EQ(v6.zoneNumber(), c.number) << c.zone;
  }
}

TEST_F(AddressRecords, SlotsEightAndNineRewriteTheZoneFromTheScopeId) {
  cIpV6Address v6;
  v6.setZoneName("eth0");
  v6.m_scopeId = 5;  // as a stored record of the older layout leaves them
  tessel::IRecord& record = v6;
  record.afterLoad(2, "cIpV6Address");
  record.afterLoadVersion(3);
  EXPECT_EQ(v6.m_zoneName.c_str(), std::u16string(u"eth0"));
  record.afterLoad(3, "cIpV6Address");
  EXPECT_EQ(v6.m_zoneName.c_str(), std::u16string(u"5"));
  v6.m_scopeId = 9;
  record.afterLoadVersion(7);
  EXPECT_EQ(v6.m_zoneName.c_str(), std::u16string(u"9"));
  // Records without older layouts do nothing.
  cIpAddress address;
  address.afterLoad(3, "cIpAddress");
  address.afterLoadVersion(7);
  EXPECT_TRUE(address.m_ipv6.m_zoneName.empty());
}

TEST_F(AddressRecords, LibraryAddressesBothWays) {
  cIpAddress v4;
  ASSERT_TRUE(v4.parse(u"10.0.0.1"));
  IPADDR::IP ip = ToLibraryIp(v4);
  EXPECT_EQ(+ip.Version, 4u);
  EXPECT_EQ(+ip.V4, 0x0A000001u);
  cIpAddress back(ip);
  EXPECT_TRUE(SameAddress(back, v4));

  cIpAddress v6;
  ASSERT_TRUE(v6.parse(u"fe80::1%zzzzzzzzzzzzzzz"));
  ip = ToLibraryIp(v6);
  EXPECT_EQ(+ip.Version, 6u);
  EXPECT_STREQ(ip.V6.Zone, "zzzzzzzzzzzzzzz");
  EXPECT_EQ(std::memcmp(ip.V6.Bytes, v6.m_ipv6.m_address, 16), 0);
  cIpAddress back6(ip);
  EXPECT_TRUE(SameAddress(back6, v6));

  // A zone name longer than the library's 15 is cut there.
  v6.m_ipv6.setZoneName("0123456789abcdefghij");
  ip = ToLibraryIp(v6);
  EXPECT_STREQ(ip.V6.Zone, "0123456789abcde");

  cIpAddress none;
  ip = ToLibraryIp(none);
  EXPECT_EQ(+ip.Version, 0u);
  IPADDR::IP odd{};
  odd.Version = 5;
  cIpAddress fromOdd(odd);
  EXPECT_EQ(fromOdd.m_version, 0);
}

TEST_F(AddressRecords, EndpointsFromLibraryAddresses) {
  IPADDR::IP v4{};
  v4.Version = 4;
  v4.V4 = 0x0A000001;
  cVeskTavro2Endpoint e4(v4);
  EXPECT_EQ(e4.m_family, kEndpointFamilyIpV4);
  EXPECT_EQ(e4.m_addr3, 0x0A000001u);
  EXPECT_EQ(e4.m_addr1, 0u);

  IPADDR::IP v6{};
  v6.Version = 6;
  const auto bytes = glibcV6("2001:db8::1");
  std::memcpy(v6.V6.Bytes, bytes.data(), 16);
  std::memcpy(v6.V6.Zone, "12", 3);
  cVeskTavro2Endpoint e6(v6);
  EXPECT_EQ(e6.m_family, kEndpointFamilyIpV6);
  uint64_t low, high;
  std::memcpy(&low, bytes.data(), 8);
  std::memcpy(&high, bytes.data() + 8, 8);
  EXPECT_EQ(e6.m_addr1, low);
  EXPECT_EQ(e6.m_addr2, high);
  EXPECT_EQ(e6.m_addr3, 12u);
  std::memcpy(v6.V6.Zone, "eth0", 5);
  EXPECT_EQ(cVeskTavro2Endpoint(v6).m_addr3, 0u);
  v6.Version = 9;  // any other version reads as IPv6
  EXPECT_EQ(cVeskTavro2Endpoint(v6).m_family, kEndpointFamilyIpV6);

  cVeskTavro2Endpoint copy;
  EXPECT_EQ(copy.assign(&e6, false, false), 0u);
  EXPECT_EQ(copy.m_addr2, high);
  EXPECT_EQ(copy.m_addr3, 12u);
}

TEST_F(AddressRecords, RootCopiesAndResetThroughTheRegisteredRows) {
  cIpMask mask;
  ASSERT_TRUE(mask.parse(u"fe80::1%eth0/64"));
  const uint32_t before = tesselsim::heapLiveBlocks();
  {
    tessel::cRecordPtr held;
    ASSERT_EQ(held.assign(&mask), 0u);
    ASSERT_NE(held.get(), nullptr);
    EXPECT_EQ(held.get()->getIID(), 0xa200u);
    auto* copy = static_cast<cIpMask*>(static_cast<tessel::cRecord*>(held.get()));
    EXPECT_EQ(copy->m_prefix, 64);
    EXPECT_TRUE(SameAddress(*copy, mask));
    EXPECT_EQ(copy->reset(), 0u);
    EXPECT_EQ(copy->m_version, 0);
    EXPECT_EQ(copy->m_prefix, 0);
    EXPECT_EQ(copy->header(), 1u);
  }
  EXPECT_EQ(tesselsim::heapLiveBlocks(), before);
  cFwTriple triple;
  triple.m_first = 7;
  triple.m_third = 6;
  EXPECT_EQ(triple.reset(), 0u);
  EXPECT_EQ(triple.m_first, 0u);
}

}  // namespace
