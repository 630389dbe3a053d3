// An address given either as a masked address or as a range (0x5d10e00, 192 bytes),
// in the network settings' severity sets and interfaces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "firewall/windows/addresses/cIpAddress.h"
#include "firewall/windows/addresses/cIpMask.h"
#include "firewall/windows/fw_record.h"

namespace solvik::windows::firewall {

struct IpMaskRangeFields {
  uint32_t m_kind = 0;  // 0x08: non-zero: the mask applies; 0: the range
  cIpMask m_mask;       // 0x10
  cIpAddress m_first;   // 0x50
  cIpAddress m_last;    // 0x88
};

class IpMaskRange : public cFwRecord<IpMaskRange, 0x5d10e00, 192>, public IpMaskRangeFields {
 public:
  IpMaskRange() noexcept = default;
  IpMaskRange(const IpMaskRange& source) : cFwRecord(source) { copyFields(source); }
  IpMaskRange& operator=(const IpMaskRange& source) {
    if (this != &source) copyFields(source);
    return *this;
  }
  ~IpMaskRange() override = default;

  result_t copyFields(const IpMaskRange& source);
};
static_assert(sizeof(IpMaskRange) == IpMaskRange::kSize);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(IpMaskRange, m_kind) == 0x08);
static_assert(offsetof(IpMaskRange, m_mask) == 0x10);
static_assert(offsetof(IpMaskRange, m_first) == 0x50);
static_assert(offsetof(IpMaskRange, m_last) == 0x88);
#pragma GCC diagnostic pop

}  // namespace solvik::windows::firewall
