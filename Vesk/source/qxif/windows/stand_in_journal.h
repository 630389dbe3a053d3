// The calls that the stand-ins of our own unfinished objects receive (the driver
// service first), in one ordered journal that a test installs, and the answers the test
// scripts for them. Stand-ins only write to the journal and read their scripted
// answers; no other code reads it, and nothing the system decides depends on it.
//
// One journal at a time; a test installs it (by constructing it) and removes it (by
// destroying it) while no stand-in runs. Without one, calls go unrecorded and every
// scripted answer is the stand-in's default.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "solvik/common/helpers/spin_rw_lock.h"
#include "solvik/common/helpers/thread_annotations.h"

namespace solvik::windows::vesk {

// One call: the operation ("CVeskDriverService::start", ...) and its values in the
// order the stand-in's own comment gives.
struct StandInCall {
  std::string operation;
  std::vector<uint64_t> values;

  bool operator==(const StandInCall&) const = default;
};

class StandInJournal {
 public:
  // Installs this journal (there must be none installed).
  StandInJournal();
  // Removes it.
  ~StandInJournal();
  StandInJournal(const StandInJournal&) = delete;
  StandInJournal& operator=(const StandInJournal&) = delete;

  // ---- for tests ----
  std::vector<StandInCall> calls() const VESK_EXCLUDES(m_lock);
  void clear() VESK_EXCLUDES(m_lock);
  // What an operation with a result code answers from now on.
  void setResult(const std::string& operation, int32_t result) VESK_EXCLUDES(m_lock);
  // The driver rule ids (rule id, resource id) a rule load of the pid is given from now on.
  void setRuleIds(uint32_t pid, std::vector<std::pair<uint64_t, uint32_t>> ids) VESK_EXCLUDES(m_lock);

  // ---- for stand-ins ----
  // Appends to the installed journal, if any.
  static void write(StandInCall call);
  // The scripted answer of `operation`, else `fallback`.
  static int32_t resultOf(const std::string& operation, int32_t fallback);
  // The scripted rule ids of the pid's rule load; none without a script.
  static std::vector<std::pair<uint64_t, uint32_t>> ruleIdsOf(uint32_t pid);

 private:
  mutable SpinRwLock m_lock;
  std::vector<StandInCall> m_calls VESK_GUARDED_BY(m_lock);
  std::map<std::string, int32_t> m_results VESK_GUARDED_BY(m_lock);
  std::map<uint32_t, std::vector<std::pair<uint64_t, uint32_t>>> m_ruleIds VESK_GUARDED_BY(m_lock);
};

}  // namespace solvik::windows::vesk
