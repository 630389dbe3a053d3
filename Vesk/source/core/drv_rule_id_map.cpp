#include "core/drv_rule_id_map.h"

#include <utility>

namespace solvik::vesk {

void DrvRuleIdMap::recordPending(uint32_t pid, uint64_t ruleId, uint32_t resId) {
  SpinRwLock::ExclusiveHolder hold(m_lock);
  m_pending[pid][ruleId] = resId;
}

void DrvRuleIdMap::activatePending(uint32_t pid) {
  RuleIds dropped;
  {
    SpinRwLock::ExclusiveHolder hold(m_lock);
    RuleIds& active = m_active[pid];  // the only step that allocates: before anything changes
    dropped.swap(active);
    auto pending = m_pending.find(pid);
    if (pending != m_pending.end()) {
      active.swap(pending->second);
      m_pending.erase(pending);
    }
  }
}

void DrvRuleIdMap::erase(uint32_t pid) {
  RuleIds active;
  RuleIds pending;
  {
    SpinRwLock::ExclusiveHolder hold(m_lock);
    if (auto it = m_active.find(pid); it != m_active.end()) {
      active.swap(it->second);
      m_active.erase(it);
    }
    if (auto it = m_pending.find(pid); it != m_pending.end()) {
      pending.swap(it->second);
      m_pending.erase(it);
    }
  }
}

bool DrvRuleIdMap::findIn(const PidMap& map, uint32_t pid, uint64_t ruleId, uint32_t& resId) {
  auto ids = map.find(pid);
  if (ids == map.end()) return false;
  auto id = ids->second.find(ruleId);
  if (id == ids->second.end()) return false;
  resId = id->second;
  return true;
}

bool DrvRuleIdMap::findResourceId(uint32_t pid, uint64_t ruleId, uint32_t& resId) const {
  SpinRwLock::SharedHolder hold(m_lock);
  return findIn(m_active, pid, ruleId, resId) || findIn(m_pending, pid, ruleId, resId);
}

bool DrvRuleIdMap::hasEntry(uint32_t pid) const {
  SpinRwLock::SharedHolder hold(m_lock);
  return m_active.count(pid) != 0 || m_pending.count(pid) != 0;
}

}  // namespace solvik::vesk
