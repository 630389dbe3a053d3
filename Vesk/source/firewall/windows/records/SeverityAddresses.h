// The addresses of one severity level in the network settings (0x5d10900, 40 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "firewall/windows/addresses/cIpMask.h"
#include "firewall/windows/fw_record.h"
#include "firewall/windows/records/IpMaskRange.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::windows::firewall {

struct SeverityAddressesFields {
  uint32_t m_allNets = 0;                        // 0x08
  uint32_t m_level = 0;                          // 0x0c
  tessel::TesselVector<cIpMask> m_masks;         // 0x10
  tessel::TesselVector<IpMaskRange> m_ranges;    // 0x1c
};

class SeverityAddresses : public cFwRecord<SeverityAddresses, 0x5d10900, 40>, public SeverityAddressesFields {
 public:
  SeverityAddresses() noexcept = default;
  SeverityAddresses(const SeverityAddresses& source) : cFwRecord(source) { copyFields(source); }
  SeverityAddresses& operator=(const SeverityAddresses& source) {
    if (this != &source) copyFields(source);
    return *this;
  }
  ~SeverityAddresses() override = default;

  result_t copyFields(const SeverityAddresses& source);
};
static_assert(sizeof(SeverityAddresses) == SeverityAddresses::kSize);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SeverityAddresses, m_allNets) == 0x08);
static_assert(offsetof(SeverityAddresses, m_level) == 0x0c);
static_assert(offsetof(SeverityAddresses, m_masks) == 0x10);
static_assert(offsetof(SeverityAddresses, m_ranges) == 0x1c);
#pragma GCC diagnostic pop

}  // namespace solvik::windows::firewall
