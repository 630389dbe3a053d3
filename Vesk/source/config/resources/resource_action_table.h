// The privilege type table: for each privilege type (1 to 52) the driver action code
// and the report object type that a privilege resource of that type stands for.
#pragma once

#include <cstdint>

namespace solvik::vesk {

// An action code no row uses: the type has no driver action.
inline constexpr uint32_t kNoAction = 0;
inline constexpr uint32_t kFirstPrivilegeType = 1;
inline constexpr uint32_t kPrivilegeTypeCount = 52;
// The object type of a privilege type outside the table.
inline constexpr uint32_t kUnknownPrivilegeObjectType = 5;

struct PrivilegeActionRow {
  uint32_t action;      // kNoAction for the types without one
  uint32_t objectType;
};

// Row i is privilege type i + 1.
extern const PrivilegeActionRow kPrivilegeActionTable[kPrivilegeTypeCount];

// The row of a privilege type, or null outside 1 to 52.
const PrivilegeActionRow* findPrivilegeAction(uint32_t type);

}  // namespace solvik::vesk
