// The four trust groups of the application tree: one table of their node names, levels
// and node ids. A higher level is more restricted; -1 is no trust group.
#pragma once

#include <cstdint>
#include <string_view>

namespace solvik::vesk {

inline constexpr int32_t kNoTrustGroup = -1;
inline constexpr int32_t kTrustGroupCount = 4;

struct TrustGroup {
  int32_t level;
  const char16_t* name;  // the node name
  const char* nameUtf8;  // the same, as the tree stores names
  uint32_t nodeId;       // the node id in the product's settings
};

// Levels 0 to 3 in order.
extern const TrustGroup kTrustGroups[kTrustGroupCount];

// The node name of levels 0, 1 and 2, and "QXAppUntrusted" for every other value.
const char16_t* getTrustGroupName(int32_t level);
const char* getTrustGroupNameUtf8(int32_t level);
// The level whose node name equals `name` ignoring case (the system's own case table),
// else -1.
int32_t getRestrictionGroupByName(std::u16string_view name);
// The node id of levels 0 to 3, 0 for any other value.
uint32_t getTrustGroupNodeId(int32_t level);

}  // namespace solvik::vesk
