// The per-process records of the process tree: what callers hand in and get back by copy
// (ProcessInfo), the address ranges trusted inside a process, the trusted-module value
// kept per process, the entries of a launch chain and the small state kept per
// application. The tree stores them as it is given them; it knows nothing of settings.
#pragma once

#include <cstdint>
#include <vector>

#include "solvik/common/oru/vector.h"

namespace solvik::vesk {

// Bit numbers of ProcessInfo::flags, as TestFlag and SetFlag take them. The per-process
// rule generation rebuilds the whole word each time it stores a record; the tree treats
// every bit alike.
enum ProcessFlagBit : uint32_t {
  kProcessDeadBit = 0,                     // set by the exit; the tree itself goes by ProcessNode::alive
  kProcessStartedBit = 1,                  // rules generated, or a first remote thread seen
  kProcessTrustedBit = 2,                  // excluded by the product
  kProcessCustomAccessBit = 3,             // the access came from custom rules
  kProcessLaunchChainAppBit = 4,           // governed by a launch-chain application
  kProcessRaisedByLaunchChainBit = 5,      // an ancestor made some access stricter
  kProcessParentMarkBit = 6,               // a child of it had its rules generated
  kProcessProtectedGroupUnmatchedBit = 7,  // the protected-applications path gave no entry
};

// The mask of a flag bit; a bit number past the word has no mask (0), so it is never set
// and always reads clear.
constexpr uint32_t processFlagMask(uint32_t bit) { return bit < 32 ? 1u << bit : 0u; }

struct ProcessInfo {
  // Every field 0 and no SID, except an uncomputed restriction group (-1) and the
  // restriction inherited from the parent (1).
  ProcessInfo();

  uint32_t pid;                   // reused by Windows after the process exits
  uint64_t uniquePid;             // never reused during the machine's uptime
  uint32_t appId;                 // the process's own application, 0 until known
  uint32_t effectiveAppId;        // the application whose rules govern it (launch chain, else appId)
  uint32_t parentPid;             // as reported at start; 4 once a pid-reuse cycle was broken
  uint32_t parentAppId;
  int32_t restrictionGroup;       // -1 until computed
  uint32_t flags;                 // ProcessFlagBit
  uint32_t containerId;           // 0: in no process container
  oru::vector_t<uint8_t> sid;     // the user's SID bytes (the "user key" of the resource caches)
  uint8_t restrictedByParent;     // inherits its parent's restriction
};

// [begin, end), compared unsigned.
struct AddressRange {
  uint64_t begin = 0;
  uint64_t end = 0;

  bool contains(uint64_t address) const { return begin <= address && address < end; }
};

// The potentially-trusted state of a process: its kind (0: not potentially trusted) and
// the address ranges of the modules found trusted in it.
struct TrustedModuleInfo {
  uint32_t trustModuleType = 0;
  std::vector<AddressRange> moduleRanges;
};

// One step of a launch chain: the node's own unique id and a copy of its record.
struct LaunchChainEntry {
  uint64_t uniquePid = 0;
  ProcessInfo info;
};

// What the rule manager keeps per application after computing a process's access; a new
// entry is all zero.
struct AppState {
  uint32_t trustGroupId = 0;
  uint32_t flags = 0;             // bit 0: the access came from custom rules
  uint32_t containerId = 0;
};

// Bit 0 of AppState::flags.
inline constexpr uint32_t kAppCustomAccessBit = 0;

}  // namespace solvik::vesk
