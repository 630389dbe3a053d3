// The data record of a network-zone resource, as the product delivers it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "solvik/common/tessel/record.h"

namespace solvik::vesk {

struct VeskNetZoneFields {
  uint32_t Id = 0;  // 8
};
static_assert(std::is_standard_layout_v<VeskNetZoneFields>);
static_assert(offsetof(VeskNetZoneFields, Id) == 8 - 8);

class VeskNetZone : public tessel::cRecord, public VeskNetZoneFields {
 public:
  static constexpr uint32_t kIID = 0xBF8D1200;
  static constexpr uint32_t kSize = 12;

  VeskNetZone() { setHeader(1); }

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cRecord::isBasedOn(typeId); }
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }
};
static_assert(sizeof(VeskNetZone) == VeskNetZone::kSize);

}  // namespace solvik::vesk
