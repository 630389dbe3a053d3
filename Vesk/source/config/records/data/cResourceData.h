// The data record of a file resource (also used by resource groups that keep a
// number or a privilege type in `Recursive`, and whose `Operation` picks the driver
// action of a file resource).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "solvik/common/tessel/record.h"
#include "solvik/common/tessel/tessel_string.h"

namespace solvik::vesk {

struct ResourceDataFields {
  tessel::TesselString Path;  // 8
  uint32_t Recursive = 0;     // 20
  int32_t Operation = 0;      // 24
};
static_assert(std::is_standard_layout_v<ResourceDataFields>);
static_assert(sizeof(ResourceDataFields) == 28 - 8);
static_assert(offsetof(ResourceDataFields, Path) == 8 - 8);
static_assert(offsetof(ResourceDataFields, Recursive) == 20 - 8);
static_assert(offsetof(ResourceDataFields, Operation) == 24 - 8);

class cResourceData : public tessel::cRecord, public ResourceDataFields {
 public:
  static constexpr uint32_t kIID = 0xBF8D0000;
  static constexpr uint32_t kSize = 28;

  cResourceData() { setHeader(1); }

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cRecord::isBasedOn(typeId); }
  // Copies Path, Recursive and Operation; a path that cannot be copied still lets the
  // two words through and gives the heap's code.
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }
};
static_assert(sizeof(cResourceData) == cResourceData::kSize);

}  // namespace solvik::vesk
