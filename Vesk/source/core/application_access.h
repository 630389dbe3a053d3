// The access of one application to a list of resources, computed from one settings
// snapshot: for every resource path, the rules of the application and of its groups
// (the application first) on the resource and on its groups (the resource first); each
// field of the mask is decided by the first rule, in that order, that defines it.
//
// Locking: computeApplicationAccess holds the rule list's shared lock for its whole run
// and looks rules up only with the list's no-lock lookup; the application and resource
// trees take their own locks inside it. The order is always rule list, then a tree,
// then an access set, never the reverse.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "core/access_entry.h"
#include "core/access_mask.h"
#include "core/access_set.h"
#include "core/resource_paths.h"

namespace solvik::vesk {

class CAppRules;
class CApplicationTree;
class CResourceTree;

using ApplicationAccessSet = AccessSet<AccessEntry>;
using ApplicationAccessPtr = std::shared_ptr<ApplicationAccessSet>;

// The three parts of one settings snapshot that a computation reads; holding them keeps
// them alive while a settings load installs new ones.
struct AccessResolveContext {
  AccessResolveContext(std::shared_ptr<const CApplicationTree> applicationTree, std::shared_ptr<const CAppRules> rules,
                       ResourcePathsPtr resourcePaths);
  ~AccessResolveContext();

  std::shared_ptr<const CApplicationTree> applicationTree;
  std::shared_ptr<const CAppRules> rules;
  ResourcePathsPtr resourcePaths;
};

struct AccessComputeOptions {
  uint8_t strip = 0;              // give every mask in driver form
  uint32_t containerType = 0;     // the process container the access is for; 0 = none
  uint8_t specialKindAlways = 0;  // a resource of kind 6, 7 or 8 is special without a custom rule
};

// Filled by the computation.
struct ApplicationAccessInfo {
  uint8_t custom = 0;         // some resource's access came from a custom rule or a rule below the trust group
  uint32_t trustGroupId = 0;  // the application's trust group
};

// What the rules of one application chain give for one resource path.
struct ResourceAccess {
  AccessMask mask = kAccessAllUndefined;
  uint32_t ruleIndex = UINT32_MAX;  // none yet
  uint32_t resId2 = 0;
  uint8_t custom = 0;
  uint8_t bit3 = 0;   // some matched rule had flag bit 3
  int32_t depth = -1;  // index in the chain of the level of the first match
  bool found = false;
};

// The trust group of an application chain (the application's id, then its ancestors'
// up to the root item): the next-to-last id, the only one of a one-element chain, 0 for
// an empty chain.
uint32_t trustGroupOf(const std::deque<uint32_t>& chain);

// The access of `chain` to `path` by the active rules of `rules`, whose shared lock the
// caller holds.
ResourceAccess resolveResourceAccess(const CAppRules& rules, const std::deque<uint32_t>& chain,
                                     const ResourcePath& path, bool strip);

// A new set with the application's entries for the context's resource paths; null when
// the application is not in the context's application tree. `info.trustGroupId` is set
// and `info.custom` raised (never cleared) from the rules met.
ApplicationAccessPtr computeApplicationAccess(const AccessResolveContext& context, uint32_t appId,
                                              const AccessComputeOptions& options, const CResourceTree& resources,
                                              ApplicationAccessInfo& info);

// The access of an application that runs under an interpreter: `first` (the
// interpreter's, driver form) with `second` (the application's own, settings form)
// laid over it: second's defined fields win, first fills the rest, every result in
// driver form, under `appId`, flags 0.
ApplicationAccessPtr combineAccessSets(const ApplicationAccessSet& first, const ApplicationAccessSet& second,
                                       uint32_t appId);

}  // namespace solvik::vesk
