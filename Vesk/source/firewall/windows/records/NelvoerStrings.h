// One network adapter of the network settings (0x5d10200, 120 bytes). The firewall reads
// the friendly name, the Windows name (the adapter's GUID in braces), the interface type
// (101: an adapter it skips) and the interface index; the rest is carried unread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "firewall/windows/fw_record.h"
#include "solvik/common/tessel/tessel_string.h"

namespace solvik::windows::firewall {

inline constexpr uint32_t kSkippedInterfaceType = 101;

struct NelvoerStringsFields {
  tessel::TesselString m_friendlyName;  // 0x08
  tessel::TesselString m_windowsName;   // 0x14
  tessel::TesselString m_string20;      // 0x20
  tessel::TesselString m_string2C;      // 0x2c
  uint32_t m_words38[5] = {};           // 0x38
  uint32_t m_interfaceType = 0;         // 0x4c
  uint32_t m_words50[7] = {};           // 0x50
  uint32_t m_interfaceIndex = 0;        // 0x6c
  uint32_t m_word70 = 0;                // 0x70
};

// 8-aligned: padded from 0x74 to 120 bytes.
class alignas(8) NelvoerStrings : public cFwRecord<NelvoerStrings, 0x5d10200, 120>, public NelvoerStringsFields {
 public:
  NelvoerStrings() noexcept = default;
  NelvoerStrings(const NelvoerStrings& source) : cFwRecord(source) { copyFields(source); }
  NelvoerStrings& operator=(const NelvoerStrings& source) {
    if (this != &source) copyFields(source);
    return *this;
  }
  ~NelvoerStrings() override = default;

  result_t copyFields(const NelvoerStrings& source);
};
static_assert(sizeof(NelvoerStrings) == NelvoerStrings::kSize);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(NelvoerStrings, m_friendlyName) == 0x08);
static_assert(offsetof(NelvoerStrings, m_windowsName) == 0x14);
static_assert(offsetof(NelvoerStrings, m_string20) == 0x20);
static_assert(offsetof(NelvoerStrings, m_string2C) == 0x2c);
static_assert(offsetof(NelvoerStrings, m_words38) == 0x38);
static_assert(offsetof(NelvoerStrings, m_interfaceType) == 0x4c);
static_assert(offsetof(NelvoerStrings, m_words50) == 0x50);
static_assert(offsetof(NelvoerStrings, m_interfaceIndex) == 0x6c);
static_assert(offsetof(NelvoerStrings, m_word70) == 0x70);
#pragma GCC diagnostic pop

}  // namespace solvik::windows::firewall
