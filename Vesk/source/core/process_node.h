// The value of one node of the process tree: the process's record and what the tree
// keeps beside it. The node's own unique id is the tree's key for exact lookups; the
// record's uniquePid is only what the callers stored (SetInfo may rewrite it).
#pragma once

#include <cstdint>
#include <vector>

#include "core/process_info.h"

namespace solvik::vesk {

struct ProcessNode {
  uint8_t alive = 0;                         // 1 from the start until the exit
  uint64_t uniquePid = 0;
  uint64_t parentUniquePid = 0;              // of the parent when attached; 0: none was known
  ProcessInfo info;
  std::vector<AddressRange> trustedRanges;   // memory written into the process before it started
  TrustedModuleInfo trustedModules;
};

}  // namespace solvik::vesk
