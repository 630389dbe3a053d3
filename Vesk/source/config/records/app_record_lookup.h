// Trust levels read straight from a tree of application records, before or without a
// settings tree (the comparison of the settings in force with newly received ones).
#pragma once

#include <cstdint>

#include "config/records/cApplication.h"

namespace solvik::vesk {

// The trust level 0..3 of the application `appId` in the record tree below `root`: the
// level of its nearest ancestor that is one of the four trust-group records, each found
// by name (`root` itself when it is a group of that name, else the first group of that
// name depth first below it). -1 when the id is absent, when the walk reaches the root
// (a record that is its own parent) or a parent id that no record has, and on a cycle of
// parent ids.
int32_t getTrustGroupLevel(const cApplication& root, uint32_t appId);

}  // namespace solvik::vesk
