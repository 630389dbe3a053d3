// What the rule manager tests share: a core over the stand-ins with the rule manager's
// services on a root locator of their own, a few applications in the settings, and
// helpers that start processes through the rule manager, give them applications and
// access, and read back what the reload notification carried.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/CVeskCore.h"
#include "core/CVeskRuleManager.h"
#include "core/access_set.h"
#include "core/process_access_interfaces.h"
#include "core/process_info.h"
#include "support/root_locator.h"
#include "support/service_references.h"

namespace rulestest {

using solvik::vesk::CVeskCore;
using solvik::vesk::CVeskRuleManager;
using solvik::vesk::ProcessInfo;

// Applications of the settings below QXAppRestrictedLow.
inline constexpr uint32_t kEditor = 1001;
inline constexpr uint32_t kGame = 1002;
inline constexpr uint32_t kChainApp = 1003;  // stands for a launch-chain application
inline constexpr uint32_t kMissingApp = 4242;

struct Start {
  uint32_t pid = 0;
  uint64_t uniquePid = 0;
  uint32_t parentPid = 0;
  uint32_t containerId = 0;
  std::vector<uint8_t> sid = {1, 5, 0, 0, 0, 0, 0, 5, 21};
};

// One pmc_VESK_NEED_RELOAD_TO_DRIVER as its receiver saw it.
struct Reload {
  uint32_t pid = 0;
  uint8_t rulesChanged = 0;
  uint8_t processExited = 0;
  bool hasSnapshot = false;
  std::vector<std::pair<uint32_t, uint32_t>> entries;  // (resource id, driver mask), read during the send
  bool operator==(const Reload&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Reload& r);

// The references and stand-in heaps are checked at the end of every test; so is the
// lock-nesting check in checked builds.
class RuleManagerTest : public vesktest::ServiceReferenceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the core (and its rule manager) and loads the settings; called by SetUp.
  void buildCore();
  void destroyCore() { m_core.reset(); }

  CVeskCore& core() { return *m_core; }
  CVeskRuleManager& rules() { return m_core->getRuleManager(); }
  vesktest::RootLocator& rootLocator() { return *m_root; }

  // addProcess with a categorize context of notepad.exe.
  void start(const Start& s);
  // What rule generation would store: the process's own and governing application.
  void setApplication(uint32_t pid, uint32_t appId, uint32_t effectiveAppId);
  // A cached process access of (resource id, driver mask) pairs, as generation stores it.
  void storeAccess(uint64_t uniquePid, const std::vector<std::pair<uint32_t, uint32_t>>& entries);

  // Records every reload notification from now on; `during` runs inside each send,
  // before the access snapshot is read.
  void recordReloads(std::function<void(const Reload&)> during = {});
  std::vector<Reload> takeReloads();

  // Tracer records (texts) containing `part`.
  std::vector<std::string> tracerLines(const std::string& part) const;

 private:
  std::optional<vesktest::RootLocator> m_root;  // installed once the stand-ins are reset
  std::unique_ptr<CVeskCore> m_core;
  std::vector<Reload> m_reloads;
  uint32_t m_nestingReports = 0;
};

}  // namespace rulestest
