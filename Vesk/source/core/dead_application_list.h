// The applications whose last process has left the process tree, each with the time it
// was found dead. Their computed access (in the process access resolver) and their
// application state (in the process tree) are kept for a while, so that an application
// started again soon does not compute everything anew; a purge removes the data of every
// application dead for more than 180 seconds. Purges happen only when some application
// dies: there is no timer, and a list that no further death purges keeps its entries.
//
// Locking. One spin reader/writer lock word over the map. The purge holds it exclusively
// while it removes the expired applications' data from the resolver and the tree, which
// take their own locks inside it; neither of them calls back into the list, so the order
// is always the list's lock first. The lock is not re-entrant.
#pragma once

#include <cstdint>
#include <memory>

#include <boost/unordered_map.hpp>

#include "solvik/common/helpers/spin_rw_lock.h"
#include "solvik/common/helpers/thread_annotations.h"

namespace solvik::vesk {

class IApplicationAccessCache;
class IAppStateStore;

class DeadApplicationList {
 public:
  // 180 seconds in FILETIME units (100 ns).
  static constexpr uint64_t kExpiryPeriod = 1800000000ull;

  // Keeps both faces (and the objects behind them) alive for as long as the list lives.
  DeadApplicationList(std::shared_ptr<IApplicationAccessCache> accessCache, std::shared_ptr<IAppStateStore> appStates);
  DeadApplicationList(const DeadApplicationList&) = delete;
  DeadApplicationList& operator=(const DeadApplicationList&) = delete;

  // The application is dead from now (a second add moves its time forward). Memory
  // running out throws and leaves the list as it was.
  void add(uint32_t appId) VESK_EXCLUDES(m_lock);
  // Every entry dead for more than the expiry period leaves the list, then the data of
  // each of those goes, in the order found. Each entry is compared with the clock read
  // for it, as an unsigned difference: a clock set back past an entry's time expires it.
  void purge() VESK_EXCLUDES(m_lock);
  // The application's cached access and its application state go.
  void removeApplicationRules(uint32_t appId);
  // The application lives again: its entry goes, if it has one.
  void erase(uint32_t appId) VESK_EXCLUDES(m_lock);

  // ---- diagnostics (dumps and tests) ----
  bool contains(uint32_t appId) const VESK_EXCLUDES(m_lock);

 private:
  const std::shared_ptr<IApplicationAccessCache> m_accessCache;
  const std::shared_ptr<IAppStateStore> m_appStates;

  mutable SpinRwLock m_lock;
  boost::unordered_map<uint32_t, uint64_t> m_deadSince VESK_GUARDED_BY(m_lock);  // FILETIME
};

}  // namespace solvik::vesk
