// Which resource each driver rule of a running process stands for, so that a rule hit
// the driver reports (pid, 64-bit rule id) can be traced back to the resource. Two maps
// of one shape, pid -> (rule id -> resource id): the active one holds the ids of the
// rules the driver applies now, the pending one those of a load in progress. A load
// records each id it gets as pending, then, once the driver applied the new rules, makes
// the pending entry the active one in one step; a lookup tries the active map first and
// then the pending one, so a hit that arrives during a load still resolves.
//
// Locking. One spin reader/writer lock word over both maps. Lookups (the driver-event
// and log paths) share it; recording, activating and erasing hold it exclusively. The
// lock is not re-entrant and nothing inside a hold calls out of the map; the ids an
// activation or an erase drops are freed after the release.
#pragma once

#include <cstdint>

#include <boost/unordered_map.hpp>

#include "solvik/common/helpers/spin_rw_lock.h"
#include "solvik/common/helpers/thread_annotations.h"

namespace solvik::vesk {

class DrvRuleIdMap {
 public:
  using RuleIds = boost::unordered_map<uint64_t, uint32_t>;  // driver rule id -> resource id
  using PidMap = boost::unordered_map<uint32_t, RuleIds>;

  DrvRuleIdMap() = default;
  DrvRuleIdMap(const DrvRuleIdMap&) = delete;
  DrvRuleIdMap& operator=(const DrvRuleIdMap&) = delete;

  // Records one loaded rule of the pid's load in progress (a repeated id takes the new
  // resource). Memory running out throws and leaves the maps as they were.
  void recordPending(uint32_t pid, uint64_t ruleId, uint32_t resId) VESK_EXCLUDES(m_lock);
  // The pid's pending ids replace its active ones (an empty entry when nothing was
  // recorded); the pending entry goes. Memory running out for a pid new to the active
  // map throws and changes nothing.
  void activatePending(uint32_t pid) VESK_EXCLUDES(m_lock);
  // Every id of the pid, active and pending (its process exited).
  void erase(uint32_t pid) VESK_EXCLUDES(m_lock);

  // The resource of the pid's rule: the active map's, else the pending map's; false and
  // `resId` untouched when neither has it. Nothing is allocated.
  bool findResourceId(uint32_t pid, uint64_t ruleId, uint32_t& resId) const VESK_EXCLUDES(m_lock);

  // ---- diagnostics (dumps and tests) ----
  // Whether either map has an entry (possibly empty) for the pid.
  bool hasEntry(uint32_t pid) const VESK_EXCLUDES(m_lock);

 private:
  static bool findIn(const PidMap& map, uint32_t pid, uint64_t ruleId, uint32_t& resId);

  mutable SpinRwLock m_lock;
  PidMap m_active VESK_GUARDED_BY(m_lock);
  PidMap m_pending VESK_GUARDED_BY(m_lock);
};

}  // namespace solvik::vesk
