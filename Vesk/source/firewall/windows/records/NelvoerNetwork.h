// One network interface of the network settings (0x5d10500, 224 bytes). The firewall
// reads the interface index and the interface's own addresses with their prefixes; the
// rest is carried unread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "firewall/windows/addresses/cIpAddress.h"
#include "firewall/windows/addresses/cIpMask.h"
#include "firewall/windows/fw_record.h"
#include "firewall/windows/records/IpMaskRange.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::windows::firewall {

struct NelvoerNetworkFields {
  uint32_t m_interfaceIndex = 0;                             // 0x08
  tessel::TesselVector<cIpMask> m_addresses;                 // 0x0c
  tessel::TesselVector<cIpMask> m_otherMasks[5];             // 0x18, 0x24, 0x30, 0x3c, 0x48
  tessel::TesselVector<cIpAddress> m_otherAddresses[5];      // 0x54, 0x60, 0x6c, 0x78, 0x84
  tessel::TesselVector<IpMaskRange> m_ranges;                // 0x90
  uint32_t m_word9C = 0;                                     // 0x9c
  cIpAddress m_addressA0;                                    // 0xa0
  uint32_t m_wordD8 = 0;                                     // 0xd8
  uint32_t m_wordDC = 0;                                     // 0xdc
};

class NelvoerNetwork : public cFwRecord<NelvoerNetwork, 0x5d10500, 224>, public NelvoerNetworkFields {
 public:
  NelvoerNetwork() noexcept = default;
  NelvoerNetwork(const NelvoerNetwork& source) : cFwRecord(source) { copyFields(source); }
  NelvoerNetwork& operator=(const NelvoerNetwork& source) {
    if (this != &source) copyFields(source);
    return *this;
  }
  ~NelvoerNetwork() override = default;

  result_t copyFields(const NelvoerNetwork& source);
};
static_assert(sizeof(NelvoerNetwork) == NelvoerNetwork::kSize);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(NelvoerNetwork, m_interfaceIndex) == 0x08);
static_assert(offsetof(NelvoerNetwork, m_addresses) == 0x0c);
static_assert(offsetof(NelvoerNetwork, m_otherMasks) == 0x18);
static_assert(offsetof(NelvoerNetwork, m_otherAddresses) == 0x54);
static_assert(offsetof(NelvoerNetwork, m_ranges) == 0x90);
static_assert(offsetof(NelvoerNetwork, m_word9C) == 0x9c);
static_assert(offsetof(NelvoerNetwork, m_addressA0) == 0xa0);
static_assert(offsetof(NelvoerNetwork, m_wordD8) == 0xd8);
static_assert(offsetof(NelvoerNetwork, m_wordDC) == 0xdc);
#pragma GCC diagnostic pop

}  // namespace solvik::windows::firewall
