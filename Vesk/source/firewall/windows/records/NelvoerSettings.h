// The network settings (0x5d10600, 132 bytes) that the product's network watcher fills
// into the record the firewall manager hands it: interfaces, severity address sets,
// server lists, adapters and the network mode word. A binary format both sides share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "firewall/windows/addresses/cFwTriple.h"
#include "firewall/windows/fw_record.h"
#include "firewall/windows/records/NelvoerNetwork.h"
#include "firewall/windows/records/NelvoerOptions.h"
#include "firewall/windows/records/NelvoerStrings.h"
#include "firewall/windows/records/SeverityAddresses.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::windows::firewall {

struct NelvoerSettingsFields {
  tessel::TesselVector<NelvoerNetwork> m_networks;        // 0x08
  tessel::TesselVector<SeverityAddresses> m_severities;   // 0x14
  NelvoerOptions m_options;                               // 0x20
  tessel::TesselVector<NelvoerStrings> m_adapters;        // 0x64
  tessel::TesselVector<cFwTriple> m_triples;              // 0x70
  uint32_t m_mode = 0;                                    // 0x7c: the network mode word
  uint32_t m_word80 = 0;                                  // 0x80
};

class NelvoerSettings : public cFwRecord<NelvoerSettings, 0x5d10600, 132>, public NelvoerSettingsFields {
 public:
  // Header words 1 (its own and the embedded options'), numbers 0, vectors empty.
  NelvoerSettings() noexcept = default;
  NelvoerSettings(const NelvoerSettings& source) : cFwRecord(source) { copyFields(source); }
  NelvoerSettings& operator=(const NelvoerSettings& source) {
    if (this != &source) copyFields(source);
    return *this;
  }
  ~NelvoerSettings() override = default;

  result_t copyFields(const NelvoerSettings& source);

  // The first severity set of `level`, or null.
  const SeverityAddresses* findSeverity(uint32_t level) const;
};
static_assert(sizeof(NelvoerSettings) == NelvoerSettings::kSize);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(NelvoerSettings, m_networks) == 0x08);
static_assert(offsetof(NelvoerSettings, m_severities) == 0x14);
static_assert(offsetof(NelvoerSettings, m_options) == 0x20);
static_assert(offsetof(NelvoerSettings, m_adapters) == 0x64);
static_assert(offsetof(NelvoerSettings, m_triples) == 0x70);
static_assert(offsetof(NelvoerSettings, m_mode) == 0x7c);
static_assert(offsetof(NelvoerSettings, m_word80) == 0x80);
#pragma GCC diagnostic pop

}  // namespace solvik::windows::firewall
