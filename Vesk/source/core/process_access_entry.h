// The access of one running process to one privilege resource, shared by intrusive
// count between the access resolver's caches and whoever reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/heap_counted.h"

struct ProcessAccessEntry {
  uint32_t refCount;                // changed only atomically
  alignas(8) uint64_t uniquePid;
  uint32_t resId;
  uint32_t resId2;                  // the application entry's, else the last non-zero one of the launch chain
  uint32_t driverMask;              // driver form, after the launch-chain merge
  uint32_t ruleIndex;
  uint32_t flags;                   // the application entry's flags with those of every merged chain entry

  // A new entry on the process heap, every field 0 and the count 1; null when memory
  // runs out.
  static ProcessAccessEntry* createZeroed();
};

static_assert(sizeof(ProcessAccessEntry) == 40);
static_assert(offsetof(ProcessAccessEntry, refCount) == 0);
static_assert(offsetof(ProcessAccessEntry, uniquePid) == 8);
static_assert(offsetof(ProcessAccessEntry, resId) == 16);
static_assert(offsetof(ProcessAccessEntry, resId2) == 20);
static_assert(offsetof(ProcessAccessEntry, driverMask) == 24);
static_assert(offsetof(ProcessAccessEntry, ruleIndex) == 28);
static_assert(offsetof(ProcessAccessEntry, flags) == 32);

inline ProcessAccessEntry* ProcessAccessEntry::createZeroed() {
  return solvik::vesk::heap_counted::createZeroed<ProcessAccessEntry>();
}

// The intrusive-pointer hooks: a new reference, and the release that frees the entry
// with its last reference.
inline void intrusive_ptr_add_ref(ProcessAccessEntry* entry) { solvik::vesk::heap_counted::addRef(entry); }
inline void intrusive_ptr_release(ProcessAccessEntry* entry) { solvik::vesk::heap_counted::release(entry); }

// The shared empty record (count held by the global itself), made at load and released
// at unload; the access resolver hands out new references to it.
extern ProcessAccessEntry* defaultProcessAccess;
