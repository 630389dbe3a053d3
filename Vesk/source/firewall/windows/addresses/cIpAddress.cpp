#include "firewall/windows/addresses/cIpAddress.h"

#include <cstring>

#include "firewall/windows/addresses/ip_parsers.h"
#include "solvik/common/tessel/text_buffer.h"

namespace solvik::windows::firewall {

cIpAddress::cIpAddress(const IPADDR::IP& ip) {
  const IPADDR::IP copy = ip;
  if (copy.Version == 4) {
    setIpV4(copy.V4);
  } else if (copy.Version == 6) {
    m_version = kIpVersion6;
    m_ipv6 = cIpV6Address(copy.V6);
  }
}

result_t cIpAddress::copyFields(const cIpAddress& source) {
  m_version = source.m_version;
  m_ipv4 = source.m_ipv4;
  return m_ipv6.copyFields(source.m_ipv6);
}

void cIpAddress::setIpV4(uint32_t address) {
  m_version = kIpVersion4;
  m_ipv4 = address;
  m_ipv6.clearAddress();
}

result_t cIpAddress::setIpV6(const uint8_t address[16], const char* zone) {
  m_version = kIpVersion6;
  m_ipv4 = 0;
  std::memcpy(m_ipv6.m_address, address, sizeof m_ipv6.m_address);
  return m_ipv6.setZoneName(zone);
}

void cIpAddress::clearAddress() {
  m_version = kIpVersionNone;
  m_ipv4 = 0;
  m_ipv6.clearAddress();
}

bool cIpAddress::parseNarrow(const char* text) {
  uint32_t v4 = 0;
  if (ParseIpV4String(text, &v4)) {
    setIpV4(v4);
    return true;
  }
  uint8_t v6[16];
  char zone[kZoneBytes];
  if (!ParseIpV6String(text, v6, zone)) return false;
  setIpV6(v6, zone);
  return true;
}

bool cIpAddress::parse(const char16_t* text) {
  tessel::cInlineBuffer narrow;
  narrow.assignWide(text);
  return parseNarrow(narrow.c_str());
}

bool SameAddress(const cIpAddress& a, const cIpAddress& b) {
  if (a.m_version != b.m_version) return false;
  if (a.m_version == kIpVersion4) return a.m_ipv4 == b.m_ipv4;
  if (a.m_version == kIpVersion6)
    return std::memcmp(a.m_ipv6.m_address, b.m_ipv6.m_address, 16) == 0 && a.m_ipv6.m_zoneName.equals(b.m_ipv6.m_zoneName);
  return true;
}

}  // namespace solvik::windows::firewall
