// The data record of a device resource (a device class), as the product delivers it;
// copied and destroyed string by string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "solvik/common/tessel/record.h"
#include "solvik/common/tessel/tessel_string.h"

namespace solvik::vesk {

struct DeviceInfoFields {
  tessel::TesselString ClassGUID;  // 8
  tessel::TesselString TypeName;   // 20
};
static_assert(std::is_standard_layout_v<DeviceInfoFields>);
static_assert(sizeof(DeviceInfoFields) == 32 - 8);
static_assert(offsetof(DeviceInfoFields, ClassGUID) == 8 - 8);
static_assert(offsetof(DeviceInfoFields, TypeName) == 20 - 8);

class DeviceInfo : public tessel::cRecord, public DeviceInfoFields {
 public:
  static constexpr uint32_t kIID = 0xBF8D0A00;
  static constexpr uint32_t kSize = 32;

  DeviceInfo() { setHeader(1); }

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cRecord::isBasedOn(typeId); }
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }
};
static_assert(sizeof(DeviceInfo) == DeviceInfo::kSize);

}  // namespace solvik::vesk
