/*
 * Converts address records to the filter library's structures. Each result starts zeroed, so
 * whatever a version does not fill stays zero, and ToLibraryIp and ToLibraryIpMask share
 * ToLibraryIpV6 for the bytes and the zone.
 */
#include "firewall/windows/addresses/library_ip.h"

#include <cstring>

#include "firewall/windows/addresses/cIpMask.h"
#include "firewall/windows/addresses/prefix_mask.h"
#include "solvik/common/tessel/text_buffer.h"

namespace solvik::windows::firewall {
namespace {

IPADDR::IP zeroIp() {
  IPADDR::IP ip;
  std::memset(&ip, 0, sizeof ip);
  return ip;
}

}  // namespace

void CopyZoneText(const char* zone, char (&out)[kZoneBytes]) {
  std::memset(out, 0, sizeof out);
  // The index test comes first, so at most 15 source bytes are read and out[15] keeps its zero.
  for (uint32_t i = 0; i + 1 < kZoneBytes && zone[i]; ++i) out[i] = zone[i];
}

IPADDR::IPv6 ToLibraryIpV6(const cIpV6Address& address) {
  IPADDR::IPv6 v6;
  std::memset(&v6, 0, sizeof v6);
  std::memcpy(v6.Bytes, address.m_address, sizeof v6.Bytes);
  if (!address.m_zoneName.empty()) {
    tessel::cInlineBuffer zone;
    zone.assignWide(address.m_zoneName.c_str(), address.m_zoneName.length());
    char cut[kZoneBytes];
    CopyZoneText(zone.c_str(), cut);
    std::memcpy(v6.Zone, cut, sizeof v6.Zone);
  }
  return v6;
}

IPADDR::IP ToLibraryIp(const cIpAddress& address) {
  IPADDR::IP ip = zeroIp();
  if (address.m_version == kIpVersion4) {
    ip.Version = 4;
    ip.V4 = address.m_ipv4;
  } else if (address.m_version == kIpVersion6) {
    ip.Version = 6;
    ip.V6 = ToLibraryIpV6(address.m_ipv6);
  }
  return ip;
}

LibraryIpMask ToLibraryIpMask(const cIpMask& mask) {
  LibraryIpMask out{zeroIp(), zeroIp()};
  if (mask.m_version == kIpVersion4) {
    const uint32_t bits = IpV4PrefixMask(mask.m_prefix);
    out.address.Version = out.mask.Version = 4;
    out.address.V4 = mask.m_ipv4 & bits;
    out.mask.V4 = bits;
  } else if (mask.m_version == kIpVersion6) {
    const IPADDR::IPv6 v6 = ToLibraryIpV6(mask.m_ipv6);
    out.address.Version = out.mask.Version = 6;
    out.address.V6 = v6;
    // Copied for its zone; IpV6PrefixMask then replaces the 16 address bytes, which must happen
    // before the loop ANDs with them.
    out.mask.V6 = v6;
    IpV6PrefixMask(mask.m_prefix, out.mask.V6.Bytes);
    for (int i = 0; i < 16; ++i) out.address.V6.Bytes[i] &= out.mask.V6.Bytes[i];
  }
  return out;
}

}  // namespace solvik::windows::firewall
