/*
 * Works out which access an application has to each resource path by merging the active rules of
 * its whole chain, and builds the entry set that holds the result. computeApplicationAccess
 * fetches the chain, takes the rule list's lock and calls resolveResourceAccess once per non-empty
 * path, then drops results that carry nothing worth an entry. combineAccessSets works on two
 * finished sets and reads neither rules nor trees.
 */
#include "core/application_access.h"

#include "config/apps/CApplicationTree.h"
#include "config/resources/CResource.h"
#include "config/resources/CResourceTree.h"
#include "config/rules/CAppRules.h"

namespace solvik::vesk {
namespace {

// A rule flag that keeps the rule's access from being passed down a launch chain.
constexpr uint32_t kRuleFlagNotInherited = 0x8;
// The low five bits of a resource's flags are its kind; these kinds are special.
constexpr uint32_t kResourceKindBits = 0x1F;

// An id the tree does not know is not special. Only the low five bits count, so flags of 0x27 give
// kind 7.
bool isSpecialKind(const CResourceTree& resources, uint32_t resId) {
  CResourcePtr resource = resources.getItem(resId);
  if (!resource) return false;
  const uint32_t kind = resource->flags() & kResourceKindBits;
  return kind == 6 || kind == 7 || kind == 8;
}

// Whether a path lies below the process-containers group: its next-to-last id is the
// group's (the last is the root).
bool isInContainersGroup(const ResourcePath& path) {
  return path.size() >= 2 && path[path.size() - 2] == kProcessContainersGroupId;
}

// Builds a fresh entry because the source entry may be shared and must not change. The flags are
// dropped, while sourceAppId still names the application or group whose rule matched.
AccessEntryPtr copyForApplication(const AccessEntry& from, uint32_t appId, AccessMask mask) {
  AccessEntryPtr entry = makeAccessEntry();
  entry->appId = appId;
  entry->resId = from.resId;
  entry->resId2 = from.resId2;
  entry->mask = mask;
  entry->ruleIndex = from.ruleIndex;
  entry->flags = 0;
  entry->sourceAppId = from.sourceAppId;
  return entry;
}

}  // namespace

AccessResolveContext::AccessResolveContext(std::shared_ptr<const CApplicationTree> applicationTree,
                                           std::shared_ptr<const CAppRules> rules, ResourcePathsPtr resourcePaths)
    : applicationTree(std::move(applicationTree)), rules(std::move(rules)), resourcePaths(std::move(resourcePaths)) {}

AccessResolveContext::~AccessResolveContext() = default;

// The last id is the root, so chain {50, 12, 3, 1} gives 3 and {50, 1} gives 50.
uint32_t trustGroupOf(const std::deque<uint32_t>& chain) {
  if (chain.empty()) return 0;
  return chain.size() == 1 ? chain.front() : chain[chain.size() - 2];
}

ResourceAccess resolveResourceAccess(const CAppRules& rules, const std::deque<uint32_t>& chain,
                                     const ResourcePath& path, bool strip) {
  ResourceAccess result;
  const uint32_t trustGroup = trustGroupOf(chain);
  for (size_t level = 0; level < chain.size(); ++level) {
    // Reaching the trust group with something already defined: the application's own
    // rules or its sub-groups' decided part of the access.
    if (chain[level] == trustGroup && result.mask != kAccessAllUndefined) result.custom = 1;
    // The whole resource path is searched at one chain level before the next level is looked at,
    // so an application's rule on a distant resource group beats its group's rule on the resource
    // itself.
    for (uint32_t resId : path) {
      CAppRulePtr rule = rules.findRuleNoLock(chain[level], resId);
      if (!rule || !rule->isActive()) continue;
      result.mask = MergeSettingsAccessMask(result.mask, rule->access);
      // The first active rule met fixes the index and the depth, even when it leaves fields
      // undefined that later rules fill in.
      if (result.ruleIndex == UINT32_MAX) result.ruleIndex = rule->index();
      if (rule->resId2 && !result.resId2) result.resId2 = rule->resId2;
      if (!result.bit3) result.bit3 = (rule->flags & kRuleFlagNotInherited) ? 1 : 0;
      if (!result.custom) result.custom = rule->isCustom() ? 1 : 0;
      if (result.depth == -1) result.depth = static_cast<int32_t>(level);
      // No later rule can change a complete mask, so the search ends here and stripAccessMask is
      // not applied.
      if (!hasUndefinedField(result.mask)) {
        result.found = true;
        return result;
      }
    }
  }
  result.found = result.depth != -1;
  if (strip) result.mask = stripAccessMask(result.mask);
  return result;
}

ApplicationAccessPtr computeApplicationAccess(const AccessResolveContext& context, uint32_t appId,
                                              const AccessComputeOptions& options, const CResourceTree& resources,
                                              ApplicationAccessInfo& info) {
  std::deque<uint32_t> chain;
  if (context.applicationTree) context.applicationTree->getParentIds(appId, chain);
  // An application outside the tree yields null, whereas missing rules or paths yield an empty
  // set, so callers can tell the two apart.
  if (chain.empty() || chain.front() != appId) return nullptr;
  info.trustGroupId = trustGroupOf(chain);

  auto set = std::make_shared<ApplicationAccessSet>();
  if (!context.rules || !context.resourcePaths) return set;
  const CAppRules& rules = *context.rules;
  CAppRules::SharedHolder hold(rules);
  for (const ResourcePath& path : *context.resourcePaths) {
    if (path.empty()) continue;
    const uint32_t resId = path.front();
    const ResourceAccess access = resolveResourceAccess(rules, chain, path, options.strip != 0);
    // Raised before the skips below, so a resource that gets no entry can still mark the
    // application as custom.
    if (!info.custom) info.custom = access.custom;
    if (!access.found) continue;
    const bool inContainers = isInContainersGroup(path);
    const bool special = (options.specialKindAlways || access.custom) && isSpecialKind(resources, resId);
    // Nothing to tell the driver: readers take a missing entry as no restriction.
    if (!definesSomething(access.mask) && !inContainers && !special) continue;

    AccessEntryPtr entry = makeAccessEntry();
    entry->appId = appId;
    entry->resId = resId;
    entry->resId2 = access.resId2;
    entry->mask = access.mask;
    entry->ruleIndex = access.ruleIndex;
    // A found access has a depth of at least 0, so the index is valid; in chain {50, 12, 3, 1} a
    // depth of 1 names group 12.
    entry->sourceAppId = chain[static_cast<size_t>(access.depth)];
    uint32_t flags = 0;
    if (inContainers) flags |= kAccessInContainersGroup;
    if (resources.isInContainerOfType(path, options.containerType)) flags |= kAccessInOwnContainer;
    if (special) flags |= kAccessSpecialKind;
    if (access.bit3) flags |= kAccessNotInherited;
    if (access.custom) flags |= kAccessCustom;
    entry->flags = flags;
    // If two paths begin with the same resource, the earlier one that got an entry keeps it and
    // this insert changes nothing.
    set->insert(std::move(entry));
  }
  return set;
}

ApplicationAccessPtr combineAccessSets(const ApplicationAccessSet& first, const ApplicationAccessSet& second,
                                       uint32_t appId) {
  auto combined = std::make_shared<ApplicationAccessSet>();
  std::vector<AccessEntryPtr> entries;
  first.collect(entries);
  for (const AccessEntryPtr& entry : entries) combined->insert(copyForApplication(*entry, appId, entry->mask));
  second.collect(entries);
  // The combined set is still private, so its entries may change in place.
  for (const AccessEntryPtr& entry : entries) {
    // A resource in both sets keeps first's rule index, resId2 and source application; only the
    // mask takes second into account.
    AccessEntryPtr existing = combined->find(entry->resId);
    if (!existing)
      combined->insert(copyForApplication(*entry, appId, stripAccessMask(entry->mask)));
    else if (!hasUndefinedField(entry->mask))
      existing->mask = entry->mask;
    else
      existing->mask = stripAccessMask(MergeSettingsAccessMask(entry->mask, existing->mask));
  }
  return combined;
}

}  // namespace solvik::vesk
