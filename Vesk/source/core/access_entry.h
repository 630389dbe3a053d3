// The access of one application to one resource, computed from the settings and shared
// by intrusive count between the access resolver's caches, the driver side and the rule
// manager's queries. Never changed once another holder can see it.
#pragma once

#include <cstddef>
#include <cstdint>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "core/heap_counted.h"
#include "core/process_access_entry.h"

namespace solvik::vesk {

// Entry flags (both entry kinds; a process entry carries its application entry's flags
// with those of the launch-chain entries merged into it).
inline constexpr uint32_t kAccessInContainersGroup = 0x1;  // below the process-containers group; left out of the system rules
inline constexpr uint32_t kAccessInOwnContainer = 0x2;     // in the container of the process's own type: no process entry
inline constexpr uint32_t kAccessSpecialKind = 0x4;        // resource kind 6, 7 or 8 that counts as special
inline constexpr uint32_t kAccessNotInherited = 0x8;       // a matched rule had flag bit 3: not passed down the launch chain
inline constexpr uint32_t kAccessCustom = 0x10;            // from a custom rule or a rule below the trust group

struct AccessEntry {
  uint32_t refCount;     // changed only atomically
  uint32_t appId;
  uint32_t resId;        // the first id of the resource's path
  uint32_t resId2;       // the first non-zero second resource id of the matched rules
  uint32_t mask;         // settings form, or driver form when stripping was asked
  uint32_t ruleIndex;    // position in the settings' rule vector of the first matched rule
  uint32_t flags;        // kAccess* above
  uint32_t sourceAppId;  // the application or group whose rule matched first

  // A new entry on the process heap, every field 0 and the count 1; null when memory
  // runs out.
  static AccessEntry* createZeroed();
};

static_assert(sizeof(AccessEntry) == 32);
static_assert(offsetof(AccessEntry, refCount) == 0);
static_assert(offsetof(AccessEntry, appId) == 4);
static_assert(offsetof(AccessEntry, resId) == 8);
static_assert(offsetof(AccessEntry, resId2) == 12);
static_assert(offsetof(AccessEntry, mask) == 16);
static_assert(offsetof(AccessEntry, ruleIndex) == 20);
static_assert(offsetof(AccessEntry, flags) == 24);
static_assert(offsetof(AccessEntry, sourceAppId) == 28);

inline AccessEntry* AccessEntry::createZeroed() { return heap_counted::createZeroed<AccessEntry>(); }

inline void intrusive_ptr_add_ref(AccessEntry* entry) { heap_counted::addRef(entry); }
inline void intrusive_ptr_release(AccessEntry* entry) { heap_counted::release(entry); }

using AccessEntryPtr = boost::intrusive_ptr<AccessEntry>;
using ProcessAccessEntryPtr = boost::intrusive_ptr<ProcessAccessEntry>;

// A new zeroed entry of either kind, adopted with its count of 1. Throws
// oru::bad_allocation when the process heap refuses it.
AccessEntryPtr makeAccessEntry();
ProcessAccessEntryPtr makeProcessAccessEntry();

}  // namespace solvik::vesk
