// The per-event getters on several threads while processes exit, and a getter on
// another thread while an exit's notification is being sent (no lock is held across
// the send). Every run is bounded, started together by a latch, and under a watchdog
// that fails the run rather than hang it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <latch>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "core/drv_rule_id_map.h"
#include "core/process_access_resolver.h"
#include "core/process_tree.h"
#include "core_rules/rule_manager_fixture.h"
#include "locks/actor.h"
#include "platform/tessel/control.h"
#include "support/watchdog.h"

namespace rulestest {
namespace {

constexpr uint32_t kProcesses = 300;
constexpr uint32_t kReaders = 6;
constexpr uint32_t kRounds = 12;

uint32_t pidOf(uint32_t i) { return 1000 + 4 * i; }
uint64_t uniquePidOf(uint32_t i) { return 0x50000 + i; }
uint32_t containerOf(uint32_t i) { return i % 3 ? 0 : 9000 + i; }
uint32_t maskOf(uint32_t i) { return (i * 0x111) & 0x3333; }
uint64_t ruleIdOf(uint32_t i) { return 0xD0000000'00000000ull + i; }
uint32_t resourceOf(uint32_t i) { return 600 + i; }
uint32_t applicationOf(uint32_t i) { return i % 2 ? kEditor : kGame; }

class Concurrency : public RuleManagerTest {
 protected:
  void startAll() {
    for (uint32_t i = 0; i < kProcesses; ++i) {
      start({.pid = pidOf(i), .uniquePid = uniquePidOf(i), .containerId = containerOf(i)});
      setApplication(pidOf(i), applicationOf(i), applicationOf(i));
      storeAccess(uniquePidOf(i), {{501, maskOf(i)}});
      rules().drvRuleIdMap()->recordPending(pidOf(i), ruleIdOf(i), resourceOf(i));
      if (i % 2) rules().drvRuleIdMap()->activatePending(pidOf(i));  // the others stay pending
    }
    tesselsim::setTraceThreshold(200);  // the not-found lines of the readers
  }

  // One reader's pass: what a getter answers is either "gone" or the process's own value.
  uint32_t readAll() {
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < kProcesses; ++i) {
      const uint32_t pid = pidOf(i);
      const uint32_t container = rules().getProcessContainer(pid);
      if (container != 0 && container != containerOf(i)) ++wrong;
      uint32_t mask = 0;
      if (rules().getAccessMask(pid, 501, mask) && mask != maskOf(i)) ++wrong;
      if (rules().getParentAccessMask(pid, 501, mask)) ++wrong;  // all top-level
      const uint32_t resId = rules().getResourceIdByDrvRuleId(pid, ruleIdOf(i));
      if (resId != 0 && resId != resourceOf(i)) ++wrong;
      solvik::vesk::CApplicationPtr app;
      if (rules().getApplicationByPID(pid, app) && app->getId() != applicationOf(i)) ++wrong;
      ProcessInfo info;
      if (rules().getProcessInfoByPID(pid, info) && (info.uniquePid != uniquePidOf(i) || info.pid != pid)) ++wrong;
    }
    return wrong;
  }
};

TEST_F(Concurrency, GettersOnSeveralThreadsWhileProcessesExit) {
  startAll();
  vesktest::Watchdog watchdog(std::chrono::seconds(120), "getters against process exits");
  std::latch go(kReaders + 1);
  std::atomic<uint32_t> wrong{0};
  std::vector<std::thread> readers;
  for (uint32_t r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      go.arrive_and_wait();
      for (uint32_t round = 0; round < kRounds; ++round) wrong += readAll();
    });
  }
  std::thread exits([&] {
    go.arrive_and_wait();
    for (uint32_t i = 0; i < kProcesses; ++i) rules().onProcessExit(pidOf(i));
  });
  exits.join();
  for (auto& reader : readers) reader.join();

  EXPECT_EQ(wrong.load(), 0u);
  // Every process is gone with everything of it.
  std::list<uint64_t> alive;
  rules().processTree()->GetAlivePids(&alive);
  EXPECT_TRUE(alive.empty());
  for (uint32_t i = 0; i < kProcesses; ++i) {
    ProcessInfo info;
    ASSERT_FALSE(rules().processTree()->GetInfoByUniquePid(uniquePidOf(i), &info)) << i;
    ASSERT_EQ(rules().accessResolver()->findProcessAccess(uniquePidOf(i)), nullptr) << i;
    ASSERT_FALSE(rules().drvRuleIdMap()->hasEntry(pidOf(i))) << i;
  }
  EXPECT_EQ(readAll(), 0u);
}

// While the exit's notification is being delivered, another thread's getters and
// lookups of the same process go through: the exit holds no lock across the send.
TEST_F(Concurrency, GettersRunWhileTheExitNotificationIsSent) {
  start({.pid = 10, .uniquePid = 0x100, .containerId = 5});
  setApplication(10, kEditor, kEditor);
  storeAccess(0x100, {{501, 0x3}});
  rules().drvRuleIdMap()->recordPending(10, 0xA1, 501);
  vesktest::Watchdog watchdog(std::chrono::seconds(60), "a getter during the exit notification");
  locktest::Actor other;
  std::vector<std::string> seen;
  recordReloads([&](const Reload&) {
    auto answers = other.post([&] {
      uint32_t mask = 0;
      const bool hasMask = rules().getAccessMask(10, 501, mask);
      solvik::vesk::CApplicationPtr app;
      return std::vector<std::string>{
          "container " + std::to_string(rules().getProcessContainer(10)),
          hasMask ? "mask " + std::to_string(mask) : "no mask",
          "resource " + std::to_string(rules().getResourceIdByDrvRuleId(10, 0xA1)),
          rules().getApplicationByPID(10, app) ? "application" : "no application"};
    });
    ASSERT_TRUE(locktest::finishes(answers)) << "a getter waited for the exit";
    seen = answers.get();
  });
  rules().onProcessExit(10);
  EXPECT_EQ(seen, (std::vector<std::string>{"container 5", "mask 3", "resource 501", "application"}));
  EXPECT_EQ(rules().getProcessContainer(10), 0u);
}

}  // namespace
}  // namespace rulestest
