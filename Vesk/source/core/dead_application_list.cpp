#include "core/dead_application_list.h"

#include <utility>
#include <vector>

#include "core/process_access_interfaces.h"
#include "core/process_tree_interfaces.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"
#include "vesk_platform/win32.h"

namespace solvik::vesk {
namespace {

uint64_t now() {
  FILETIME time{};
  GetSystemTimeAsFileTime(&time);
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

DeadApplicationList::DeadApplicationList(std::shared_ptr<IApplicationAccessCache> accessCache,
                                         std::shared_ptr<IAppStateStore> appStates)
    : m_accessCache(std::move(accessCache)), m_appStates(std::move(appStates)) {}

void DeadApplicationList::add(uint32_t appId) {
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tAdd dead application: appId = %d", appId);
  SpinRwLock::ExclusiveHolder hold(m_lock);
  m_deadSince[appId] = now();
}

void DeadApplicationList::purge() {
  SpinRwLock::ExclusiveHolder hold(m_lock);
  std::vector<uint32_t> expired;
  for (auto it = m_deadSince.begin(); it != m_deadSince.end();) {
    // Unsigned on purpose: an entry from the future (the clock went back) counts as old.
    if (now() - it->second > kExpiryPeriod) {
      expired.push_back(it->first);  // may throw: the entry then stays for the next purge
      it = m_deadSince.erase(it);
    } else {
      ++it;
    }
  }
  for (uint32_t appId : expired) removeApplicationRules(appId);
}

void DeadApplicationList::removeApplicationRules(uint32_t appId) {
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tRemove application rules: appId = %d", appId);
  m_accessCache->eraseApplicationAccess(appId);
  m_appStates->RemoveApp(appId);
}

void DeadApplicationList::erase(uint32_t appId) {
  SpinRwLock::ExclusiveHolder hold(m_lock);
  m_deadSince.erase(appId);
}

bool DeadApplicationList::contains(uint32_t appId) const {
  SpinRwLock::SharedHolder hold(m_lock);
  return m_deadSince.count(appId) != 0;
}

}  // namespace solvik::vesk
