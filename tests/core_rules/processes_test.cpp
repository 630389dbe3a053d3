// Processes through the rule manager: the record a start registers, the per-event
// getters (found, unknown, each with its own line and nothing allocated), the driver rule
// ids, the reload notification and the exit with what it clears.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/drv_rule_id_map.h"
#include "core/dead_application_list.h"
#include "core/process_access_resolver.h"
#include "core/process_service_cache.h"
#include "core/process_tree.h"
#include "core_rules/allocation_count.h"
#include "core_rules/rule_manager_fixture.h"
#include "platform/product/control_exclusions.h"
#include "platform/tessel/control.h"
#include "vesk_platform/product_exclusions.h"

namespace rulestest {
namespace {

// Base of the suites below. Each test gets a newly built core from RuleManagerTest, so no process,
// rule id or cached access carries over from one test to the next.
class Processes : public RuleManagerTest {
 protected:
  // The tests read two levels separately: a line written at 300 does not show up under 350, so one
  // call can be checked for what it wrote at one level and for silence at the other.
  std::vector<std::string> linesAt(uint32_t level) const { return traceTexts(level); }
};

// ---- the record of a start ----

struct StartCase {
  const char* name;
  bool trustedLocalActivity;
  // Expected value, the inverse of the answer above: false gives 1 (the child inherits the
  // restriction), true gives 0.
  uint8_t restrictedByParent;
};
std::ostream& operator<<(std::ostream& os, const StartCase& c) { return os << c.name; }

class StartRecord : public Processes, public ::testing::WithParamInterface<StartCase> {};

// Until its rules are generated a process has no application, no group and no flags;
// the parent restriction follows the product's trusted-processes answer.
TEST_P(StartRecord, KeepsTheContextsFieldsAndWaitsForItsRules) {
  // The answer has to be set before start(), because the record is registered there and the test
  // reads it back without any later update.
  productsim::exclusions::answerProcess(10, product::IsTrustedLocalActivity, {GetParam().trustedLocalActivity, 0});
  // The unique pid differs from the pid, so a getter that mixed the two up would fail. The three
  // SID bytes replace the longer default of Start.
  start({.pid = 10, .uniquePid = 0x1000A, .parentPid = 4, .containerId = 7, .sid = {1, 2, 3}});
  ProcessInfo info;
  // ASSERT rather than EXPECT: without a record the comparisons below would only report default
  // values.
  ASSERT_TRUE(rules().getProcessInfoByPID(10, info));
  EXPECT_EQ(info.pid, 10u);
  EXPECT_EQ(info.uniquePid, 0x1000Au);
  EXPECT_EQ(info.parentPid, 4u);
  EXPECT_EQ(info.containerId, 7u);
  EXPECT_EQ(std::vector<uint8_t>(info.sid.begin(), info.sid.end()), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(info.appId, 0u);
  EXPECT_EQ(info.effectiveAppId, 0u);
  EXPECT_EQ(info.parentAppId, 0u);
  // No group is -1, whereas a missing application is 0. Group 0 therefore must not be read as
  // "none".
  EXPECT_EQ(info.restrictionGroup, -1);
  EXPECT_EQ(info.flags, 0u);
  EXPECT_EQ(info.restrictedByParent, GetParam().restrictedByParent);
  // notepad.exe is no potentially trusted system process.
  solvik::vesk::TrustedModuleInfo extra;
  ASSERT_TRUE(rules().processTree()->GetExtraInfo(10, &extra));
  EXPECT_EQ(extra.trustModuleType, 0u);
}

INSTANTIATE_TEST_SUITE_P(ParentRestriction, StartRecord,
                         ::testing::Values(StartCase{"inherits", false, 1}, StartCase{"trusted_locally", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the getters ----

TEST_F(Processes, GettersOfAnUnknownPidAnswerNotFoundEachWithItsOwnLine) {
  // A recognisable start value. It is still there after both failed lookups, which shows that a
  // miss leaves the caller's mask as it was.
  uint32_t mask = 0xAAAA;
  EXPECT_FALSE(rules().getAccessMask(77, 501, mask));
  EXPECT_FALSE(rules().getParentAccessMask(77, 501, mask));
  EXPECT_EQ(mask, 0xAAAAu) << "the resolver is not asked";
  EXPECT_EQ(rules().getProcessContainer(77), 0u);
  EXPECT_EQ(rules().getResourceIdByDrvRuleId(77, 0xA1), 0u);
  EXPECT_TRUE(linesAt(350).empty());
  // The trace was not cleared between the calls above, so this one line is the total of all four:
  // the mask and container getters write nothing at 300 or 350, and only the rule id lookup
  // reports its miss.
  EXPECT_EQ(linesAt(300), (std::vector<std::string>{"vesk\tFailed to locate resource for pid=77, DrvRuleID = A1"}));

  // Cleared before each of the next getters, so that the expected vector holds the line of that
  // getter alone.
  tesselsim::clearTrace();
  solvik::vesk::CApplicationPtr app;
  EXPECT_FALSE(rules().getApplicationByPID(77, app));
  EXPECT_EQ(linesAt(350), (std::vector<std::string>{"vesk\tgetApplicationByPID: process not found: pid = 77"}));

  tesselsim::clearTrace();
  ProcessInfo info;
  EXPECT_FALSE(rules().getProcessInfoByPID(77, info));
  EXPECT_EQ(linesAt(350), (std::vector<std::string>{"vesk\tgetProcessInfoByPID: process not found: pid = 77"}));
}

struct ApplicationCase {
  const char* name;
  uint32_t appId;
  uint32_t effectiveAppId;
  // The id the getter should hand out. It equals the effective id whenever that application exists
  // in the settings, and never depends on appId alone.
  uint32_t found;  // 0: not found
};
std::ostream& operator<<(std::ostream& os, const ApplicationCase& c) { return os << c.name; }

class ApplicationOfProcess : public Processes, public ::testing::WithParamInterface<ApplicationCase> {};

// The lookup goes from the pid to the record and from its effectiveAppId to the application. In
// launch_chain the record has appId 1001 and effectiveAppId 1003, and the getter must return 1003.
TEST_P(ApplicationOfProcess, IsTheGoverningApplication) {
  start({.pid = 10, .uniquePid = 1});
  // With both ids 0 the record is left as start() registered it, which is the state between a
  // start and the generation of its rules.
  if (GetParam().appId || GetParam().effectiveAppId) setApplication(10, GetParam().appId, GetParam().effectiveAppId);
  tesselsim::clearTrace();
  solvik::vesk::CApplicationPtr app;
  const bool found = rules().getApplicationByPID(10, app);
  EXPECT_EQ(found, GetParam().found != 0);
  if (GetParam().found) {
    ASSERT_TRUE(app);
    EXPECT_EQ(app->getId(), GetParam().found);
    EXPECT_TRUE(linesAt(350).empty());
  } else {
    EXPECT_FALSE(app);
    // The line names the effective id, not the process's own: deleted_application has 1001 and
    // 4242 and must end in "appId =4242". The missing space after the equals sign is part of the
    // expected text.
    EXPECT_EQ(linesAt(350), (std::vector<std::string>{"vesk\tgetApplicationByPID: application not found: pid = 10, appId =" +
                                                      std::to_string(GetParam().effectiveAppId)}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationOfProcess,
    ::testing::Values(ApplicationCase{"own", kEditor, kEditor, kEditor},
                      // a process of a launch chain is governed by the chain's application
                      ApplicationCase{"launch_chain", kEditor, kChainApp, kChainApp},
                      ApplicationCase{"not_generated_yet", 0, 0, 0},
                      ApplicationCase{"deleted_application", kEditor, kMissingApp, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Processes, AccessMasksOfTheProcessAndItsParent) {
  // Access sets are stored under the unique pid, while the getters take a pid, so each lookup
  // below first needs the process record to get from one to the other.
  start({.pid = 10, .uniquePid = 0x100});
  start({.pid = 11, .uniquePid = 0x110, .parentPid = 10});
  start({.pid = 20, .uniquePid = 0x200, .parentPid = 99});  // its parent never started
  storeAccess(0x100, {{501, 0x3}, {502, 0x13}});
  storeAccess(0x110, {{501, 0x1}});
  storeAccess(0x200, {{501, 0x7}});

  uint32_t mask = 0xAAAA;
  EXPECT_TRUE(rules().getAccessMask(11, 501, mask));
  EXPECT_EQ(mask, 0x1u);
  // Pid 11 leads to its parent 10, that one to unique pid 0x100, and resource 502 in its set gives
  // 0x13. The child's own set has no 502, so the value can only come from the parent.
  EXPECT_TRUE(rules().getParentAccessMask(11, 502, mask));
  EXPECT_EQ(mask, 0x13u);
  EXPECT_FALSE(rules().getAccessMask(11, 502, mask)) << "not in the child's set";
  EXPECT_FALSE(rules().getAccessMask(10, 999, mask));
  EXPECT_FALSE(rules().getParentAccessMask(10, 501, mask)) << "a top-level process has no parent";
  // Set again because the successful lookups above overwrote it, so the check after the next call
  // can tell an untouched mask from a leftover 0x13.
  mask = 0xAAAA;
  EXPECT_FALSE(rules().getParentAccessMask(20, 501, mask));
  EXPECT_EQ(mask, 0xAAAAu) << "an unknown parent does not reach the resolver";
}

TEST_F(Processes, ContainerOfTheProcess) {
  start({.pid = 10, .uniquePid = 1, .containerId = 7});
  start({.pid = 11, .uniquePid = 2});
  EXPECT_EQ(rules().getProcessContainer(10), 7u);
  // 0 means a process without a container as well as an unknown or exited one, so a caller cannot
  // tell these apart by this getter.
  EXPECT_EQ(rules().getProcessContainer(11), 0u);
  rules().onProcessExit(10);
  EXPECT_EQ(rules().getProcessContainer(10), 0u);
}

// The per-event getters allocate nothing: not for an unknown pid, and not for a single
// field of a known one (no copy of the record with its SID).
TEST_F(Processes, PerEventGettersAllocateNothing) {
  // Everything a successful lookup needs is prepared here, outside the measured calls, since
  // starting a process and storing its access may allocate.
  start({.pid = 10, .uniquePid = 0x100, .containerId = 7});
  setApplication(10, kEditor, kEditor);
  storeAccess(0x100, {{501, 0x3}});
  rules().drvRuleIdMap()->recordPending(10, 0xA1, 501);
  rules().drvRuleIdMap()->activatePending(10);
  tesselsim::setTraceThreshold(0);  // the stand-in's line store would count

  struct Call {
    const char* name;
    // The functions are built together with the vector, before any counting starts, so what
    // std::function may allocate for its captures is not charged to a getter.
    std::function<void()> run;
  };
  // Captured by reference and reused by the calls, so both must outlive the vector's use.
  uint32_t mask = 0;
  solvik::vesk::CApplicationPtr app;
  const std::vector<Call> calls = {
      {"getAccessMask", [&] { EXPECT_TRUE(rules().getAccessMask(10, 501, mask)); }},
      {"getAccessMask unknown", [&] { EXPECT_FALSE(rules().getAccessMask(77, 501, mask)); }},
      {"getParentAccessMask unknown", [&] { EXPECT_FALSE(rules().getParentAccessMask(77, 501, mask)); }},
      {"getProcessContainer", [&] { EXPECT_EQ(rules().getProcessContainer(10), 7u); }},
      {"getProcessContainer unknown", [&] { EXPECT_EQ(rules().getProcessContainer(77), 0u); }},
      {"getApplicationByPID", [&] { EXPECT_TRUE(rules().getApplicationByPID(10, app)); }},
      {"getApplicationByPID unknown", [&] { EXPECT_FALSE(rules().getApplicationByPID(77, app)); }},
      {"getResourceIdByDrvRuleId", [&] { EXPECT_EQ(rules().getResourceIdByDrvRuleId(10, 0xA1), 501u); }},
      {"getResourceIdByDrvRuleId unknown", [&] { EXPECT_EQ(rules().getResourceIdByDrvRuleId(77, 0xA1), 0u); }},
      {"getProcessInfoByPID unknown",
       [&] {
         ProcessInfo info;
         // Counted a second time around the getter alone, so a failure here points to the lookup
         // and not to the construction of ProcessInfo. Since this also runs in the warm-up pass,
         // the first miss has to be free of allocations too.
         const uint64_t before = allocationCount();
         EXPECT_FALSE(rules().getProcessInfoByPID(77, info));
         EXPECT_EQ(allocationCount(), before);
       }},
  };
  for (const Call& call : calls) call.run();  // first calls may resolve framework exports
  // Second pass, now measured: the count after each call must equal the count before it, so a
  // single allocation fails the case and names the getter.
  for (const Call& call : calls) {
    const uint64_t before = allocationCount();
    call.run();
    EXPECT_EQ(allocationCount(), before) << call.name;
  }
}

// ---- driver rule ids ----

struct RuleIdCase {
  const char* name;
  uint32_t pid;
  uint64_t ruleId;
  // The expected resource doubles as the switch for the trace check: a non-zero value demands that
  // nothing was written at 300.
  uint32_t resId;  // 0: not found, with its line
};
std::ostream& operator<<(std::ostream& os, const RuleIdCase& c) { return os << c.name; }

class RuleIds : public Processes, public ::testing::WithParamInterface<RuleIdCase> {};

// After the setup pid 10 has A1 to 501 and AB to 503 active, and B2 to 502 and AB to 504 pending;
// pid 11 has only C3 to 505 pending. The active ids are searched first, then the pending ones, and
// only those of the pid asked for.
TEST_P(RuleIds, ActiveFirstThenPending) {
  auto& map = *rules().drvRuleIdMap();
  map.recordPending(10, 0xA1, 501);
  map.recordPending(10, 0xAB, 503);
  map.activatePending(10);
  // A load in progress: its ids are pending until the driver applied them.
  map.recordPending(10, 0xB2, 502);
  // The same id in both states with different resources: 503 shows that the active entry answered,
  // 504 would show the pending one.
  map.recordPending(10, 0xAB, 504);
  // Never activated, so pid 11 is found through its pending ids alone. Pid 10 asking for C3 must
  // still get 0.
  map.recordPending(11, 0xC3, 505);
  tesselsim::clearTrace();
  EXPECT_EQ(rules().getResourceIdByDrvRuleId(GetParam().pid, GetParam().ruleId), GetParam().resId);
  std::vector<std::string> lines;
  if (!GetParam().resId) {
    char line[96];
    // Upper-case hex without padding, at the full 64 bits. The longest line has 79 characters with
    // a ten-digit pid and sixteen hex digits, so it fits the buffer with its terminator.
    std::snprintf(line, sizeof line, "vesk\tFailed to locate resource for pid=%u, DrvRuleID = %llX", GetParam().pid,
                  static_cast<unsigned long long>(GetParam().ruleId));
    lines.push_back(line);
  }
  // For a found id the expected vector is empty, so this also proves that a hit writes no line.
  EXPECT_EQ(linesAt(300), lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuleIds,
    ::testing::Values(RuleIdCase{"active", 10, 0xA1, 501}, RuleIdCase{"pending_only", 10, 0xB2, 502},
                      RuleIdCase{"active_before_pending", 10, 0xAB, 503}, RuleIdCase{"other_pid", 11, 0xC3, 505},
                      RuleIdCase{"neither", 10, 0xC3, 0}, RuleIdCase{"unknown_pid", 12, 0xA1, 0},
                      RuleIdCase{"wide_id", 10, 0xFEDCBA9876543210ull, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Activation puts the pending ids in place of the active ones; it does not merge them. After the
// second round only B2 is left, and a third round with nothing pending removes B2 as well.
TEST_F(Processes, ActivationReplacesTheActiveIds) {
  auto& map = *rules().drvRuleIdMap();
  map.recordPending(10, 0xA1, 501);
  map.activatePending(10);
  map.recordPending(10, 0xB2, 502);
  map.activatePending(10);
  EXPECT_EQ(rules().getResourceIdByDrvRuleId(10, 0xB2), 502u);
  EXPECT_EQ(rules().getResourceIdByDrvRuleId(10, 0xA1), 0u) << "the previous load's ids are forgotten";
  // A load that recorded nothing leaves an empty active entry.
  map.activatePending(10);
  EXPECT_EQ(rules().getResourceIdByDrvRuleId(10, 0xB2), 0u);
  // An entry without ids still counts as an entry, so hasEntry() does not say that a lookup can
  // succeed.
  EXPECT_TRUE(map.hasEntry(10));
}

// ---- the reload notification ----

struct ReloadCase {
  const char* name;
  uint32_t pid;
  bool rulesChanged;
  bool processExited;
  // In the order pid, rulesChanged, processExited, hasSnapshot and the entries the receiver reads.
  Reload expected;
};
std::ostream& operator<<(std::ostream& os, const ReloadCase& c) { return os << c.name; }

class ReloadNotification : public Processes, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(ReloadNotification, CarriesThePidFlagsAndTheProcessesSet) {
  // Pid 10 gets a cached set and pid 11 none, so a known process without access can be compared
  // with an unknown pid: both are sent without a set.
  start({.pid = 10, .uniquePid = 0x100});
  start({.pid = 11, .uniquePid = 0x110});
  storeAccess(0x100, {{501, 0x3}, {502, 0x13}});
  // The receiver has to be registered before the send, as it records only what arrives from then
  // on.
  recordReloads();
  EXPECT_EQ(rules().sendNeedReloadToDriver(GetParam().pid, GetParam().rulesChanged, GetParam().processExited), 0u);
  EXPECT_EQ(takeReloads(), std::vector<Reload>{GetParam().expected});
  const auto sent = tesselsim::sentMessages();
  // Stops the test unless exactly one message was sent, which also keeps the index below valid.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].messageClass, 0xA122EBF6u);
  EXPECT_EQ(sent[0].id, 0u);
  EXPECT_EQ(sent[0].context, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReloadNotification,
    ::testing::Values(
        ReloadCase{"all_processes", 0, true, false, {0, 1, 0, false, {}}},
        ReloadCase{"one_process", 10, false, false, {10, 0, 0, true, {{501, 0x3}, {502, 0x13}}}},
        ReloadCase{"exited", 10, false, true, {10, 0, 1, true, {{501, 0x3}, {502, 0x13}}}},
        ReloadCase{"nothing_cached", 11, false, true, {11, 0, 1, false, {}}},
        ReloadCase{"unknown_pid", 77, true, true, {77, 1, 1, false, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Processes, ReloadReturnsTheSendsResult) {
  // The code of the failed send must come back unchanged, so the caller can see that the driver
  // was not told.
  tesselsim::failNextSend(0x8000FFFF);
  EXPECT_EQ(rules().sendNeedReloadToDriver(0, true, false), 0x8000FFFFu);
}

// ---- the exit ----

// The notification goes first, while the process is alive and everything of it is
// still there; the set it carries stays alive for the send on the sender's reference
// alone (the receiver drops the cache's). Then the process, its rule ids, answers and
// services are gone, its access with it, and its application is dead.
TEST_F(Processes, ExitNotifiesFirstThenClearsEverythingOfTheProcess) {
  start({.pid = 10, .uniquePid = 0x100});
  // Different own and governing applications, so the dead list at the end shows which of the two
  // was reported.
  setApplication(10, kEditor, kChainApp);
  storeAccess(0x100, {{501, 0x3}, {502, 0x13}});
  rules().drvRuleIdMap()->recordPending(10, 0xA1, 501);
  rules().drvRuleIdMap()->activatePending(10);
  // Left pending on purpose: the exit has to drop the ids of an unfinished load together with the
  // active ones.
  rules().drvRuleIdMap()->recordPending(10, 0xB2, 502);
  rules().answersCache().addAnswer(10, 501, 4, 2, 0);
  rules().processServiceCache()->addProcessService(10, u"Spooler", u"C:\\Windows\\System32\\spoolsv.exe");

  // Filled inside the send and compared after the exit. It stays empty if no notification arrives,
  // so the comparison also fails when the send is missing.
  std::vector<std::string> duringSend;
  recordReloads([&](const Reload&) {
    uint64_t uniquePid = 0;
    uint32_t answer = 0;
    std::u16string name = u"Spooler", path;
    duringSend = {rules().processTree()->GetUniquePid(10, &uniquePid) ? "alive" : "gone",
                  rules().drvRuleIdMap()->hasEntry(10) ? "rule ids" : "no rule ids",
                  rules().answersCache().getAnswer(10, 501, answer, 2) ? "answers" : "no answers",
                  rules().processServiceCache()->getProcessService(10, name, path) ? "services" : "no services"};
    // Drops the cache's reference in the middle of the send. The entries are read only after this
    // callback, so finding both of them in the recorded reload proves that the message holds its
    // own reference.
    rules().accessResolver()->eraseProcessAccess(0x100);
  });
  rules().onProcessExit(10);

  EXPECT_EQ(duringSend, (std::vector<std::string>{"alive", "rule ids", "answers", "services"}));
  EXPECT_EQ(takeReloads(), (std::vector<Reload>{{10, 0, 1, true, {{501, 0x3}, {502, 0x13}}}}));

  uint64_t uniquePid = 0;
  ProcessInfo info;
  EXPECT_FALSE(rules().processTree()->GetInfoByUniquePid(0x100, &info)) << "purged: no descendant lives";
  // Looked up by pid here and by unique pid above: the first finds a live process, while the
  // second would also find a dead one kept for its children.
  EXPECT_FALSE(rules().processTree()->GetUniquePid(10, &uniquePid));
  EXPECT_FALSE(rules().drvRuleIdMap()->hasEntry(10));
  uint32_t answer = 0;
  EXPECT_FALSE(rules().answersCache().getAnswer(10, 501, answer, 2));
  std::u16string name, path;
  EXPECT_FALSE(rules().processServiceCache()->getProcessService(10, name, path));
  EXPECT_EQ(rules().accessResolver()->findProcessAccess(0x100), nullptr);
  // The listener is told the governing application.
  EXPECT_TRUE(rules().deadApplications()->contains(kChainApp));
  EXPECT_FALSE(rules().deadApplications()->contains(kEditor));
}

// A process with a live child stays in the tree, dead; its cached access goes only when
// it is purged, after the child's exit.
TEST_F(Processes, ExitOfAParentWithALiveChild) {
  start({.pid = 10, .uniquePid = 0x100});
  start({.pid = 11, .uniquePid = 0x110, .parentPid = 10});
  setApplication(10, kEditor, kEditor);
  // A different application from the parent's, so the dead list shows whose end was reported at
  // each step.
  setApplication(11, kGame, kGame);
  storeAccess(0x100, {{501, 0x3}});
  rules().drvRuleIdMap()->recordPending(10, 0xA1, 501);
  rules().onProcessExit(10);
  ProcessInfo info;
  EXPECT_TRUE(rules().processTree()->GetInfoByUniquePid(0x100, &info));
  EXPECT_NE(rules().accessResolver()->findProcessAccess(0x100), nullptr);
  EXPECT_FALSE(rules().drvRuleIdMap()->hasEntry(10));
  // The application is reported when the process is purged, not when it exits. Its rule ids, in
  // contrast, are gone at once.
  EXPECT_FALSE(rules().deadApplications()->contains(kEditor));

  // The last child's exit lets the tree purge both processes, so the parent's access is erased and
  // both applications are reported by this one call.
  rules().onProcessExit(11);
  EXPECT_FALSE(rules().processTree()->GetInfoByUniquePid(0x100, &info));
  EXPECT_EQ(rules().accessResolver()->findProcessAccess(0x100), nullptr);
  EXPECT_TRUE(rules().deadApplications()->contains(kEditor));
  EXPECT_TRUE(rules().deadApplications()->contains(kGame));
}

// The notification does not depend on the tree knowing the pid: it carries the pid and the exit
// flag without a set, and the running process 10 is not affected.
TEST_F(Processes, ExitOfAnUnknownPidOnlyNotifies) {
  start({.pid = 10, .uniquePid = 0x100});
  recordReloads();
  rules().onProcessExit(77);
  EXPECT_EQ(takeReloads(), (std::vector<Reload>{{77, 0, 1, false, {}}}));
  uint64_t uniquePid = 0;
  EXPECT_TRUE(rules().processTree()->GetUniquePid(10, &uniquePid));
}

}  // namespace
}  // namespace rulestest
