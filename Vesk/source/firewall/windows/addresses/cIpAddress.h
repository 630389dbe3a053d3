// The firewall's address record (0xa000, 56 bytes): a version (0 none, 4 or 6), the IPv4
// address (the first octet in the most significant byte) and the IPv6 part. The network
// settings, the reports and the statistics carry it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "firewall/windows/addresses/cIpV6Address.h"
#include "firewall/windows/fw_record.h"
#include "vesk_platform/trelum.h"

namespace solvik::windows::firewall {

inline constexpr uint8_t kIpVersionNone = 0;
inline constexpr uint8_t kIpVersion4 = 4;
inline constexpr uint8_t kIpVersion6 = 6;

struct IpAddressFields {
  uint8_t m_version = kIpVersionNone;  // 0x08
  uint32_t m_ipv4 = 0;                 // 0x0c
  cIpV6Address m_ipv6;                 // 0x10
};

class cIpAddress : public cFwRecord<cIpAddress, 0xa000, 56>, public IpAddressFields {
 public:
  cIpAddress() noexcept = default;
  cIpAddress(const cIpAddress& source) : cFwRecord(source) { copyFields(source); }
  // Version 4 with its address (the IPv6 part clear), version 6 with its 16 bytes and
  // zone name; any other version leaves version 0.
  explicit cIpAddress(const IPADDR::IP& ip);
  cIpAddress& operator=(const cIpAddress& source) {
    if (this != &source) copyFields(source);
    return *this;
  }
  ~cIpAddress() override = default;

  // Place 12 (see cIpV6Address::parse): IPv4 first (version 4), else IPv6 (version 6,
  // the zone name from the text). False leaves the record as it was.
  virtual bool parse(const char16_t* text);

  result_t copyFields(const cIpAddress& source);
  void setIpV4(uint32_t address);
  // Version 6 with the bytes and a narrow zone (null or "" for none).
  result_t setIpV6(const uint8_t address[16], const char* zone);
  // Version 0, every field clear.
  void clearAddress();

 protected:
  // The parse of the address part shared with the mask: version, IPv4 value, IPv6 bytes
  // and zone of a narrow text, into the record only when the text parses.
  bool parseNarrow(const char* text);
};
static_assert(sizeof(cIpAddress) == cIpAddress::kSize);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(cIpAddress, m_version) == 0x08);
static_assert(offsetof(cIpAddress, m_ipv4) == 0x0c);
static_assert(offsetof(cIpAddress, m_ipv6) == 0x10);
#pragma GCC diagnostic pop

// Equal as the firewall compares addresses: IPv4 by the value, IPv6 by the 16 bytes and
// the zone name, any other pair by equal versions.
bool SameAddress(const cIpAddress& a, const cIpAddress& b);

}  // namespace solvik::windows::firewall
