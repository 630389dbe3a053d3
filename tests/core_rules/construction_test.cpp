// The rule manager as the core builds it: what it fetches, from which locator and in
// what order, its two lines, what it holds, and a refusal at every fetch.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/dead_application_list.h"
#include "core/drv_rule_id_map.h"
#include "core/process_access_resolver.h"
#include "core/process_tree.h"
#include "core/trusted_process_helper.h"
#include "core_rules/rule_manager_fixture.h"
#include "platform/plexa/control.h"
#include "platform/product/control_process.h"
#include "qxif/windows/stand_in_journal.h"
#include "solvik/common/oru/exceptions.h"
#include "vesk_platform/product.h"
#include "vesk_platform/product_modules.h"

namespace rulestest {
namespace {

using Request = std::pair<oru::iid_t, uint32_t>;

constexpr oru::result_t kRefused = 0x8000004C;
constexpr const char kInit[] = "400 vesk\tCVeskRuleManager: init";
constexpr const char kInitDone[] = "400 vesk\tCVeskRuleManager: init done.";

// The fetches of a rule manager's construction, in order.
const std::vector<Request> kFetches = {
    {oru::IAllocator::iid, 0},                 // its allocator
    {oru::ITracer::iid, 0},                    // its tracer, kept with the locator
    {product::kIidModuleInfoProvider, 0},      // the whitelist status helpers'
    {oru::ITracer::iid, 0},                    //   and their tracer
    {oru::ITracer::iid, 0},                    // the trusted-process helper's
    {oru::ITracer::iid, 0},                    //   its potentially-trusted test's
    {product::IEnvironmentExpander::iid, 0},   //   which expands the system image paths
    {product::IFileNameMapper::iid, 0},        //   the helper's file name mapper
};

class Construction : public RuleManagerTest {};

TEST_F(Construction, FetchesFromTheRootsLocatorInOrderAndWritesBothLines) {
  EXPECT_EQ(rootLocator()->requestLog(), kFetches);
  EXPECT_EQ(rules().GetServiceLocator(), rootLocator().get());
  // The core's own locator gave the core its allocator and nothing to the rule manager.
  EXPECT_EQ(orusim::locator().requests(oru::IAllocator::iid), 1u);
  EXPECT_EQ(tracerLines("CVeskRuleManager"), (std::vector<std::string>{kInit, kInitDone}));
}

TEST_F(Construction, HoldsItsMembersAndTheCoresRecords) {
  EXPECT_EQ(rules().veskCore(), &core());
  // The driver service is built after the rule manager: only its address was taken.
  EXPECT_EQ(rules().driverService(), &core().getDriverService());
  EXPECT_EQ(rules().fileWhitelistStatusHelpers().provider(), productsim::process::moduleProvider());
  EXPECT_EQ(core().getVeskConfig().use_count(), 3) << "the core's, the rule manager's and this one";
  ASSERT_TRUE(rules().processTree() && rules().accessResolver() && rules().drvRuleIdMap() &&
              rules().deadApplications() && rules().processServiceCache());
  // The dead-application list keeps the resolver and the tree alive with it.
  EXPECT_EQ(rules().accessResolver().use_count(), 2);
  EXPECT_EQ(rules().processTree().use_count(), 2);
}

// Nothing is asked of the driver service while the core is being built: the only driver
// call is its own registration.
TEST_F(Construction, CallsNothingOnTheDriverService) {
  destroyCore();
  solvik::windows::vesk::StandInJournal journal;
  plexasim::clearDriverCalls();
  buildCore();
  EXPECT_TRUE(journal.calls().empty());
  const auto calls = plexasim::driverCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "DRV_ClientRegister");
}

// Others may keep the tree after the rule manager is gone; its purges then tell no one.
TEST_F(Construction, ATreeKeptBeyondTheRuleManagerNoLongerCallsIt) {
  start({.pid = 10, .uniquePid = 0x100});
  setApplication(10, kEditor, kEditor);
  const std::shared_ptr<solvik::vesk::ProcessTree> tree = rules().processTree();
  destroyCore();
  tree->ProcessExited(10);  // purges the process: the listener would be called here
  solvik::vesk::ProcessInfo info;
  EXPECT_FALSE(tree->GetInfoByUniquePid(0x100, &info));
}

// ---- a refusal at each fetch ----

struct Refusal {
  size_t fetch;  // 1-based place in kFetches
  bool initWritten;
};
std::ostream& operator<<(std::ostream& os, const Refusal& r) { return os << "fetch " << r.fetch; }

class RefusedFetch : public Construction, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedFetch, EndsTheCoreWithNothingHeld) {
  destroyCore();
  orusim::tracer().clearRecords();
  const Request refused = kFetches.at(GetParam().fetch - 1);
  const size_t asked = rootLocator()->requestLog().size();
  rootLocator()->failRequest(static_cast<uint32_t>(GetParam().fetch), kRefused);
  try {
    buildCore();
    FAIL() << "built with fetch " << GetParam().fetch << " refused";
  } catch (const oru::GetInterfaceException& e) {
    EXPECT_EQ(e.iid(), refused.first);
    EXPECT_EQ(e.code(), kRefused);
  } catch (const oru::CheckResultFailedException& e) {
    // The potentially-trusted test names the environment service by its line.
    EXPECT_EQ(refused.first, product::IEnvironmentExpander::iid);
    EXPECT_EQ(e.line(), 88);
    EXPECT_EQ(e.code(), kRefused);
  }
  EXPECT_EQ(rootLocator()->requestLog().size(), asked + GetParam().fetch) << "nothing is asked after a refusal";
  EXPECT_EQ(vesktest::serviceReferences(), baseline());
  EXPECT_EQ(rootLocator()->references(), 0u);
  std::vector<std::string> lines;
  if (GetParam().initWritten) lines.push_back(kInit);
  EXPECT_EQ(tracerLines("CVeskRuleManager"), lines);
  EXPECT_TRUE(plexasim::registrations().empty() || !plexasim::registrations().back().live)
      << "no driver client is left registered";
}

// The first line comes once the whitelist helpers have their two services.
INSTANTIATE_TEST_SUITE_P(EachFetch, RefusedFetch,
                         ::testing::Values(Refusal{1, false}, Refusal{2, false}, Refusal{3, false},
                                           Refusal{4, false}, Refusal{5, true}, Refusal{6, true},
                                           Refusal{7, true}, Refusal{8, true}),
                         [](const auto& info) { return "fetch" + std::to_string(info.param.fetch); });

}  // namespace
}  // namespace rulestest
