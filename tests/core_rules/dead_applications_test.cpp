// Dead applications: an application whose last process left the tree keeps its cached
// access and application state until a later death finds it dead for more than 180
// seconds. Driven through the rule manager (exits purge the tree, which reports the
// application), on the simulated clock; and the list alone over recording faces, for
// what it asks of the resolver and the tree and under which lock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/access_entry.h"
#include "core/dead_application_list.h"
#include "core/process_access_interfaces.h"
#include "core/process_access_resolver.h"
#include "core/process_tree.h"
#include "core_rules/rule_manager_fixture.h"
#include "platform/tessel/control.h"
#include "platform/windows/control.h"
#include "solvik/common/helpers/spin_rw_lock.h"

namespace rulestest {
namespace {

using solvik::vesk::AppState;
using solvik::vesk::DeadApplicationList;

constexpr uint32_t kApp = 100;
constexpr uint32_t kResource = 501;

class DeadApplications : public RuleManagerTest {
 protected:
  // A process of the application starts; the application's access and state are cached
  // as rule generation leaves them.
  void run(uint32_t pid, uint32_t appId) {
    start({.pid = pid, .uniquePid = 0x1000 + pid});
    setApplication(pid, appId, appId);
    auto access = std::make_shared<solvik::vesk::ApplicationAccessSet>();
    auto entry = solvik::vesk::makeAccessEntry();
    entry->appId = appId;
    entry->resId = kResource;
    entry->mask = 0x3;
    access->insert(std::move(entry));
    rules().accessResolver()->storeApplicationAccess(appId, access);
    const AppState state{appId, 1, 0};
    rules().processTree()->SetAppData(appId, &state);
  }
  // The application starts again: rule generation takes it off the list.
  void revive(uint32_t pid, uint32_t appId) {
    rules().deadApplications()->erase(appId);
    run(pid, appId);
  }
  void exit(uint32_t pid) { rules().onProcessExit(pid); }
  void after(uint32_t seconds) { winsim::advanceClock(uint64_t(seconds) * 1000); }

  // "dead" (listed, data kept), "kept" (not listed, data kept), "removed" (neither).
  std::string state(uint32_t appId) {
    AppState appState;
    uint32_t mask = 0;
    const bool hasState = rules().processTree()->GetAppData(appId, &appState);
    const bool hasAccess = rules().accessResolver()->getApplicationMask(appId, kResource, &mask);
    const bool listed = rules().deadApplications()->contains(appId);
    if (hasState != hasAccess) return "half removed";
    if (!hasState) return listed ? "listed without data" : "removed";
    return listed ? "dead" : "kept";
  }
};

// 179 s survives a purge, 181 s does not; the data goes with the entry.
TEST_F(DeadApplications, ExpireAfterMoreThan180Seconds) {
  run(10, kApp);
  run(20, 200);
  run(30, 300);
  exit(10);
  EXPECT_EQ(state(kApp), "dead");
  after(179);
  exit(20);  // purges at 179 s
  EXPECT_EQ(state(kApp), "dead");
  EXPECT_EQ(state(200), "dead");
  tesselsim::clearTrace();
  after(2);
  exit(30);  // purges at 181 s
  EXPECT_EQ(state(kApp), "removed");
  EXPECT_EQ(state(200), "dead");
  EXPECT_EQ(state(300), "dead");
  EXPECT_EQ(traceTexts(400), (std::vector<std::string>{"vesk\tAdd dead application: appId = 300",
                                                       "vesk\tRemove application rules: appId = 100"}));
}

// Started again within the period and dead again: the time counts from the second death.
TEST_F(DeadApplications, ARevivedApplicationCountsFromItsLastDeath) {
  run(10, kApp);
  run(20, 200);
  run(30, 300);
  run(40, 400);
  exit(10);
  after(100);
  revive(11, kApp);
  EXPECT_EQ(state(kApp), "kept");
  after(50);
  exit(11);  // dead again at 150 s
  after(100);
  exit(20);  // 250 s after the first death, 100 s after the second
  EXPECT_EQ(state(kApp), "dead");
  after(81);
  exit(30);  // 181 s after the second death
  EXPECT_EQ(state(kApp), "removed");
  EXPECT_EQ(state(200), "dead");
}

// Purges come only with deaths: one application dying once is never purged.
TEST_F(DeadApplications, WithoutFurtherDeathsNothingIsPurged) {
  run(10, kApp);
  exit(10);
  after(24 * 3600);
  EXPECT_EQ(state(kApp), "dead");
}

// A second death of the same application moves its time forward.
TEST_F(DeadApplications, ASecondAddMovesTheTimeForward) {
  run(20, 200);
  rules().deadApplications()->add(kApp);
  after(170);
  rules().deadApplications()->add(kApp);
  after(20);
  run(10, 300);
  exit(10);  // 190 s after the first add, 20 s after the second
  rules().deadApplications()->purge();
  EXPECT_TRUE(rules().deadApplications()->contains(kApp));
}

TEST_F(DeadApplications, ErasingAnAbsentApplicationChangesNothing) {
  run(10, kApp);
  run(20, 200);
  exit(10);
  rules().deadApplications()->erase(999);
  EXPECT_EQ(state(kApp), "dead");
  EXPECT_EQ(state(200), "kept");
  rules().deadApplications()->erase(200);  // alive: not listed
  EXPECT_EQ(state(200), "kept");
  // A listed one is erased, its data stays.
  rules().deadApplications()->erase(kApp);
  EXPECT_EQ(state(kApp), "kept");
}

// The difference is taken unsigned: a clock set back behind a death expires it.
TEST_F(DeadApplications, AClockSetBackExpiresADeadApplication) {
  run(10, kApp);
  run(20, 200);
  winsim::setSystemTime(winsim::systemTime() + 10'000'000);  // 1 s ahead
  exit(10);
  winsim::setSystemTime(winsim::systemTime() - 10'000'000);  // back by the same
  exit(20);
  EXPECT_EQ(state(kApp), "removed");
  EXPECT_EQ(state(200), "dead") << "its own time is now, not behind";
}

// ---- the list alone ----

// Records what the list asks of the resolver and the tree, and how many spin locks the
// asking thread held: the list's own lock, and no other.
class RecordingFaces : public solvik::vesk::IApplicationAccessCache, public solvik::vesk::IAppStateStore {
 public:
  std::vector<std::string> calls;

  solvik::vesk::ApplicationAccessPtr computeAccess(uint32_t, const solvik::vesk::AccessComputeOptions&,
                                                   solvik::vesk::ApplicationAccessInfo&) override {
    return nullptr;
  }
  solvik::vesk::ApplicationAccessPtr computeAccessWith(const solvik::vesk::ApplicationAccessPtr&,
                                                       const solvik::vesk::ApplicationAccessPtr&, uint32_t) override {
    return nullptr;
  }
  void storeApplicationAccess(uint32_t, solvik::vesk::ApplicationAccessPtr) override {}
  void eraseApplicationAccess(uint32_t appId) override { note("erase access", appId); }
  void clearApplicationAccess() override {}

  bool TestAppFlag(uint32_t, uint32_t, bool*) override { return false; }
  void SetAppFlag(uint32_t, uint32_t, bool) override {}
  bool GetAppData(uint32_t, AppState*) override { return false; }
  void SetAppData(uint32_t, const AppState*) override {}
  void RemoveApp(uint32_t appId) override { note("remove state", appId); }

 private:
  void note(const char* what, uint32_t appId) {
    std::string call = std::string(what) + " " + std::to_string(appId);
#if VESK_CHECKED_BUILD
    call += " locks " + std::to_string(solvik::spinLocksHeldByCurrentThread());
#endif
    calls.push_back(call);
  }
};

class DeadApplicationListAlone : public vesktest::VeskTest {
 protected:
  std::shared_ptr<RecordingFaces> faces = std::make_shared<RecordingFaces>();
  DeadApplicationList list{std::shared_ptr<solvik::vesk::IApplicationAccessCache>(faces),
                           std::shared_ptr<solvik::vesk::IAppStateStore>(faces)};

  // The note of `locks` spin locks held, in checked builds (which count them).
  static std::string held(uint32_t locks) {
#if VESK_CHECKED_BUILD
    return " locks " + std::to_string(locks);
#else
    (void)locks;
    return "";
#endif
  }
};

// Every expired application in the order found, access then state, under the list's
// lock; the others stay.
TEST_F(DeadApplicationListAlone, RemovesEachExpiredApplicationUnderItsLock) {
  list.add(1);
  winsim::advanceClock(1000);
  list.add(2);
  winsim::advanceClock(180 * 1000);
  list.add(3);
  list.purge();
  EXPECT_EQ(faces->calls, (std::vector<std::string>{"erase access 1" + held(1), "remove state 1" + held(1)}));
  EXPECT_FALSE(list.contains(1));
  EXPECT_TRUE(list.contains(2)) << "exactly 180 s: not more";
  EXPECT_TRUE(list.contains(3));
  faces->calls.clear();
  list.removeApplicationRules(7);
  EXPECT_EQ(faces->calls, (std::vector<std::string>{"erase access 7" + held(0), "remove state 7" + held(0)}));
}

TEST_F(DeadApplicationListAlone, KeepsBothFacesAlive) {
  std::weak_ptr<RecordingFaces> weak = faces;
  faces.reset();
  EXPECT_FALSE(weak.expired());
}

}  // namespace
}  // namespace rulestest
