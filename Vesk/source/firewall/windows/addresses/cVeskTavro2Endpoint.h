// One end of a connection in the connection notifications (0xbf8bc700, 40 bytes): the
// family (1 IPv4, 2 IPv6, 0 none), the 16 IPv6 bytes as two 64-bit words (bytes 0 to 7,
// then 8 to 15; family 2 only) and a word that holds the IPv4 address for family 1 and
// the numeric scope id for family 2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "firewall/windows/fw_record.h"
#include "vesk_platform/trelum.h"

namespace solvik::windows::firewall {

inline constexpr uint16_t kEndpointFamilyIpV4 = 1;
inline constexpr uint16_t kEndpointFamilyIpV6 = 2;

struct VeskTavro2EndpointFields {
  uint16_t m_family = 0;              // 0x08
  alignas(8) uint64_t m_addr1 = 0;    // 0x10: IPv6 bytes 0 to 7
  uint64_t m_addr2 = 0;               // 0x18: IPv6 bytes 8 to 15
  uint32_t m_addr3 = 0;               // 0x20: IPv4 address or scope id
};

class cVeskTavro2Endpoint : public cFwRecord<cVeskTavro2Endpoint, 0xbf8bc700, 40>, public VeskTavro2EndpointFields {
 public:
  cVeskTavro2Endpoint() noexcept = default;
  // Version 4: family 1 and the address; any other version: family 2, the 16 bytes and
  // the zone read as a decimal number (0 when it is not one).
  explicit cVeskTavro2Endpoint(const IPADDR::IP& ip);
  cVeskTavro2Endpoint(const cVeskTavro2Endpoint&) noexcept = default;
  cVeskTavro2Endpoint& operator=(const cVeskTavro2Endpoint& source) noexcept {
    copyFields(source);
    return *this;
  }
  ~cVeskTavro2Endpoint() override = default;

  result_t copyFields(const cVeskTavro2Endpoint& source) {
    static_cast<VeskTavro2EndpointFields&>(*this) = source;
    return 0;
  }
};
static_assert(sizeof(cVeskTavro2Endpoint) == cVeskTavro2Endpoint::kSize);
static_assert(alignof(cVeskTavro2Endpoint) == 8);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(cVeskTavro2Endpoint, m_family) == 0x08);
static_assert(offsetof(cVeskTavro2Endpoint, m_addr1) == 0x10);
static_assert(offsetof(cVeskTavro2Endpoint, m_addr2) == 0x18);
static_assert(offsetof(cVeskTavro2Endpoint, m_addr3) == 0x20);
#pragma GCC diagnostic pop

}  // namespace solvik::windows::firewall
