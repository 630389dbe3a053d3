#include "firewall/windows/addresses/cVeskTavro2Endpoint.h"

#include <cstring>

#include "firewall/windows/addresses/cIpV6Address.h"
#include "firewall/windows/addresses/library_ip.h"

namespace solvik::windows::firewall {

cVeskTavro2Endpoint::cVeskTavro2Endpoint(const IPADDR::IP& ip) {
  const IPADDR::IP copy = ip;
  if (copy.Version == 4) {
    m_family = kEndpointFamilyIpV4;
    m_addr3 = copy.V4;
    return;
  }
  m_family = kEndpointFamilyIpV6;
  std::memcpy(&m_addr1, copy.V6.Bytes, 8);
  std::memcpy(&m_addr2, copy.V6.Bytes + 8, 8);
  char zone[kZoneBytes];
  CopyZoneText(copy.V6.Zone, zone);
  m_addr3 = ReadDecimalZone(zone);
}

}  // namespace solvik::windows::firewall
