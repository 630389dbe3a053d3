// The IPv6 part of the firewall's address records (0xa100, 40 bytes): the 128-bit
// address least significant byte first (bytes 14 and 15 the first group, bytes 0 to 3
// the place of an embedded IPv4 tail), the numeric scope id and the zone name, which
// stay in step: setting the scope id writes the zone name as its "%d" text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "firewall/windows/fw_record.h"
#include "solvik/common/tessel/tessel_string.h"
#include "vesk_platform/trelum.h"

namespace solvik::windows::firewall {

struct IpV6AddressFields {
  uint8_t m_address[16] = {};        // 0x08
  uint32_t m_scopeId = 0;            // 0x18
  tessel::TesselString m_zoneName;   // 0x1c
};

class cIpV6Address : public cFwRecord<cIpV6Address, 0xa100, 40>, public IpV6AddressFields {
 public:
  // Layout versions whose loads rewrite the zone name from the scope id (slot 8 and 9).
  static constexpr uint32_t kZoneFromScopeVersion = 3;
  static constexpr uint32_t kZoneFromScopeVersionAlone = 7;

  cIpV6Address() noexcept = default;
  cIpV6Address(const cIpV6Address& source) : cFwRecord(source) { copyFields(source); }
  // The 16 bytes and the zone name of a library address (the zone read up to its 16th
  // byte); the scope id follows the zone name.
  explicit cIpV6Address(const IPADDR::IPv6& ip);
  cIpV6Address& operator=(const cIpV6Address& source) {
    if (this != &source) copyFields(source);
    return *this;
  }
  ~cIpV6Address() override = default;

  void afterLoad(uint32_t layoutVersion, const char* typeName) override;
  void afterLoadVersion(uint32_t layoutVersion) override;

  // Place 12 of the address records: an IPv6 text with an optional "%zone"; the record
  // is unchanged when the text does not parse. The framework's table holds it at place
  // 12; ours keeps it behind the destructor's entries, and nothing calls it by place.
  virtual bool parse(const char16_t* text);

  result_t copyFields(const cIpV6Address& source);
  // Scope id := id; the zone name := its "%d" text.
  result_t setScopeId(uint32_t id);
  // Zone name := a narrow text (8-bit); scope id := that text read as "%d".
  result_t setZoneName(const char* zone);
  // The zone name read as "%d": 0 when it is not a number.
  uint32_t zoneNumber() const;
  // All bytes, the scope id and the zone name back to zero and empty.
  void clearAddress();
  bool isZero() const;
};
static_assert(sizeof(cIpV6Address) == cIpV6Address::kSize);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(cIpV6Address, m_address) == 0x08);
static_assert(offsetof(cIpV6Address, m_scopeId) == 0x18);
static_assert(offsetof(cIpV6Address, m_zoneName) == 0x1c);
#pragma GCC diagnostic pop

// A text read as printf's "%d" reads it: blanks skipped, an optional sign, then digits;
// 0 when no digit follows. Past the 32-bit range it saturates (the C function's result
// is undefined there).
uint32_t ReadDecimalZone(const char* text);
uint32_t ReadDecimalZone(const char16_t* text, uint32_t length);

}  // namespace solvik::windows::firewall
