// The data record of a registry-key resource, as the product delivers it. Only read
// here (by the resource info cache), but copied and destroyed string by string: a
// bytewise copy would free the strings' buffers twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "solvik/common/tessel/record.h"
#include "solvik/common/tessel/tessel_string.h"

namespace solvik::vesk {

struct RegKeyInfoFields {
  tessel::TesselString KeyPath;   // 8
  tessel::TesselString KeyValue;  // 20
  uint8_t Recursive = 0;          // 32
  // 33: set when the key stands for its empty value name rather than KeyValue.
  uint8_t EmptyValue = 0;
  uint8_t m_reserved[2] = {};     // 34
};
static_assert(std::is_standard_layout_v<RegKeyInfoFields>);
static_assert(sizeof(RegKeyInfoFields) == 36 - 8);
static_assert(offsetof(RegKeyInfoFields, KeyPath) == 8 - 8);
static_assert(offsetof(RegKeyInfoFields, KeyValue) == 20 - 8);
static_assert(offsetof(RegKeyInfoFields, Recursive) == 32 - 8);
static_assert(offsetof(RegKeyInfoFields, EmptyValue) == 33 - 8);

class RegKeyInfo : public tessel::cRecord, public RegKeyInfoFields {
 public:
  static constexpr uint32_t kIID = 0xBF8D0100;
  static constexpr uint32_t kSize = 36;

  RegKeyInfo() { setHeader(1); }

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cRecord::isBasedOn(typeId); }
  // Every field; the first string that cannot be copied gives its code, the rest is
  // still copied.
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }
};
static_assert(sizeof(RegKeyInfo) == RegKeyInfo::kSize);

}  // namespace solvik::vesk
