// The traffic of one application (0xbf8e4300, 40 bytes), in the application-statistics
// record of the traffic update. Its assign reads the third argument as "accumulate".
#pragma once

#include <cstddef>
#include <cstdint>

#include "firewall/windows/fw_record.h"

namespace solvik::windows::firewall {

struct FwAppTrafficFields {
  uint32_t m_word08 = 0;                     // 0x08: the product's own
  uint32_t m_appId = 0;                      // 0x0c: the key
  alignas(8) uint64_t m_firstCounter = 0;    // 0x10
  uint64_t m_secondCounter = 0;              // 0x18
  uint32_t m_updated = 0;                    // 0x20: 1 once a counter was added
};

class cFwAppTraffic : public cFwRecord<cFwAppTraffic, 0xbf8e4300, 40>, public FwAppTrafficFields {
 public:
  cFwAppTraffic() noexcept = default;
  cFwAppTraffic(const cFwAppTraffic&) noexcept = default;
  cFwAppTraffic& operator=(const cFwAppTraffic& source) noexcept {
    copyFields(source);
    return *this;
  }
  ~cFwAppTraffic() override = default;

  // A source not based on the type: 0x8000005D, or 0x800000C0 with `strict`. With
  // `accumulate` the source's two counters are added to this record's (64-bit sums) and
  // nothing else changes; without it every field from 0x08 to 0x20 is copied.
  result_t assign(const tessel::IRecord* source, bool strict, bool accumulate) override;

  result_t copyFields(const cFwAppTraffic& source) {
    static_cast<FwAppTrafficFields&>(*this) = source;
    return 0;
  }

  // The index of `appId` in the first traffic vector of the application-statistics
  // record (based on 0xbf8e4400); when there is none a fresh entry (that id, counters and
  // flag 0) is appended to both vectors and the new index in the first returned. -1 when
  // the record is not such a record or a vector cannot grow (then nothing is added).
  static int32_t findOrAdd(tessel::IRecord& appStatistics, uint32_t appId);
};
static_assert(sizeof(cFwAppTraffic) == cFwAppTraffic::kSize);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(cFwAppTraffic, m_word08) == 0x08);
static_assert(offsetof(cFwAppTraffic, m_appId) == 0x0c);
static_assert(offsetof(cFwAppTraffic, m_firstCounter) == 0x10);
static_assert(offsetof(cFwAppTraffic, m_secondCounter) == 0x18);
static_assert(offsetof(cFwAppTraffic, m_updated) == 0x20);
#pragma GCC diagnostic pop

}  // namespace solvik::windows::firewall
