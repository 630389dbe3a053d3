// The data record of a severity resource, as the product delivers it: the severity
// level that the firewall's severity rules match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "solvik/common/tessel/record.h"

namespace solvik::vesk {

struct SeverityFields {
  uint32_t Type = 0;  // 8
};
static_assert(std::is_standard_layout_v<SeverityFields>);
static_assert(offsetof(SeverityFields, Type) == 8 - 8);

class Severity : public tessel::cRecord, public SeverityFields {
 public:
  static constexpr uint32_t kIID = 0xBF8D0E00;
  static constexpr uint32_t kSize = 12;

  Severity() { setHeader(1); }

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cRecord::isBasedOn(typeId); }
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }
};
static_assert(sizeof(Severity) == Severity::kSize);

}  // namespace solvik::vesk
