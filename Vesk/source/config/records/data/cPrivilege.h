// The data record of a privilege resource: one kind of access between processes or
// to the system, named by its privilege type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "solvik/common/tessel/record.h"

namespace solvik::vesk {

struct PrivilegeFields {
  uint32_t m_nType = 0;  // 8: the privilege type, 1 to 52 in use
};
static_assert(std::is_standard_layout_v<PrivilegeFields>);
static_assert(offsetof(PrivilegeFields, m_nType) == 8 - 8);

class cPrivilege : public tessel::cRecord, public PrivilegeFields {
 public:
  static constexpr uint32_t kIID = 0xBF8D0C00;
  static constexpr uint32_t kSize = 12;

  cPrivilege() { setHeader(1); }
  explicit cPrivilege(uint32_t type) : cPrivilege() { m_nType = type; }

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cRecord::isBasedOn(typeId); }
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }
};
static_assert(sizeof(cPrivilege) == cPrivilege::kSize);

}  // namespace solvik::vesk
