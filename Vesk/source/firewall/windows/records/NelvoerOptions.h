// The server lists of the network settings (0x5d10b00, 68 bytes), embedded in
// NelvoerSettings at 0x20. The first four stand behind the zone tokens "%dhcp%",
// "%dns%", "%wins%" and "%gw%".
#pragma once

#include <cstddef>
#include <cstdint>

#include "firewall/windows/addresses/cIpAddress.h"
#include "firewall/windows/fw_record.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::windows::firewall {

struct NelvoerOptionsFields {
  tessel::TesselVector<cIpAddress> m_dhcpServers;  // 0x08
  tessel::TesselVector<cIpAddress> m_dnsServers;   // 0x14
  tessel::TesselVector<cIpAddress> m_winsServers;  // 0x20
  tessel::TesselVector<cIpAddress> m_gateways;     // 0x2c
  tessel::TesselVector<cIpAddress> m_addresses38;  // 0x38
};

class NelvoerOptions : public cFwRecord<NelvoerOptions, 0x5d10b00, 68>, public NelvoerOptionsFields {
 public:
  NelvoerOptions() noexcept = default;
  NelvoerOptions(const NelvoerOptions& source) : cFwRecord(source) { copyFields(source); }
  NelvoerOptions& operator=(const NelvoerOptions& source) {
    if (this != &source) copyFields(source);
    return *this;
  }
  ~NelvoerOptions() override = default;

  result_t copyFields(const NelvoerOptions& source);
};
static_assert(sizeof(NelvoerOptions) == NelvoerOptions::kSize);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(NelvoerOptions, m_dhcpServers) == 0x08);
static_assert(offsetof(NelvoerOptions, m_dnsServers) == 0x14);
static_assert(offsetof(NelvoerOptions, m_winsServers) == 0x20);
static_assert(offsetof(NelvoerOptions, m_gateways) == 0x2c);
static_assert(offsetof(NelvoerOptions, m_addresses38) == 0x38);
#pragma GCC diagnostic pop

}  // namespace solvik::windows::firewall
