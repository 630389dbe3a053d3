// The effective-rule lookup of the settings store: the two question paths ask whether a
// generated rule already governs an application's access to a resource, walking both
// chains of groups.
#include <deque>

#include "config/store/CSolvikConfig.h"

namespace solvik::vesk {

bool CSolvikConfig::findRuleAccess(CApplicationPtr application, CResourcePtr resource, bool* isOwnRule,
                                   uint32_t* access) const {
  if (isOwnRule) *isOwnRule = true;
  if (access) *access = 0;
  // A missing item is one that no tree holds: nothing to probe.
  if (!application || !resource) return false;

  std::deque<uint32_t> resourceIds;
  getResourceTree()->getParentIds(resource->id(), resourceIds);
  std::deque<uint32_t> applicationIds;
  getApplicationTree()->getParentIds(application->getId(), applicationIds);

  // Resources outside: the nearest resource wins over the nearest application.
  for (uint32_t resId : resourceIds) {
    for (uint32_t appId : applicationIds) {
      // A fresh copy per pair: a load in between is seen by the next probe.
      RulesPtr rules = getRules();
      uint32_t found = 0;
      if (rules->getGeneratedRuleAccess(appId, resId, found)) {
        if (access) *access = found;
        return true;
      }
      if (isOwnRule) *isOwnRule = false;
    }
  }
  return false;
}

bool CSolvikConfig::hasCustomRules(uint32_t appId) const {
  std::deque<uint32_t> ids;
  getApplicationTree()->getParentIds(appId, ids);
  for (uint32_t id : ids)
    if (getRules()->hasCustomRule(id)) return true;
  return false;
}

}  // namespace solvik::vesk
