// The core's first members against the stand-in locator: what it holds while it lives
// and gives back when it goes, each service it needs refused in turn, the shared
// records and flags it starts with, and that it uses the locator it is given.
#include "core/CVeskCore.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/oru/control.h"
#include "platform/product/control_process.h"
#include "platform/product/control_services.h"
#include "platform/tessel/control.h"
#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/service_locator.h"
#include "support/root_locator.h"
#include "support/service_references.h"

namespace {

using solvik::vesk::CVeskCore;

constexpr oru::result_t kNotFound = 0x8000004C;

class CoreMembers : public vesktest::ServiceReferenceTest {};

TEST_F(CoreMembers, HoldsItsServicesWhileItLivesAndGivesThemBack) {
  {
    CVeskCore core(&orusim::locator(), nullptr);
    const vesktest::ServiceReferences held = vesktest::serviceReferences();
    // The core's and the rule manager's.
    EXPECT_EQ(held.allocator, baseline().allocator + 2);
    EXPECT_EQ(held.services, baseline().services + productsim::services::ids().size());
    EXPECT_EQ(held.exclusions, baseline().exclusions + 3);
    // The holder's and the path converter's.
    EXPECT_EQ(held.environment, baseline().environment + 2);
    // The path converter's and the trusted-process helper's.
    EXPECT_EQ(held.mapper, baseline().mapper + 2);
    // The core's, its services' (and their two providers'), the exclusion manager's and
    // the path converter's tracers; the rule manager's own, its whitelist helpers', the
    // trusted-process helper's and its potentially-trusted test's.
    EXPECT_EQ(held.tracer, baseline().tracer + 10);
    // The process monitor, held by the services and the exclusion manager, and the
    // module information provider, held by the services and the rule manager's
    // whitelist helpers.
    EXPECT_EQ(held.process, baseline().process + 4);
  }
  // TearDown: everything back.
}

TEST_F(CoreMembers, StartsWithItsRecordsAndFlags) {
  int taskObject = 0;  // any address: the core only keeps it
  auto* task = reinterpret_cast<tessel::cObjectBase*>(&taskObject);
  CVeskCore core(&orusim::locator(), task);
  EXPECT_EQ(core.taskObject(), task);
  EXPECT_EQ(core.GetServiceLocator(), &orusim::locator());
  EXPECT_EQ(core.GetTracer(), &orusim::tracer());

  EXPECT_EQ(core.stoppingFlag(), 0u);
  EXPECT_EQ(core.interactiveMode(), 0u);
  EXPECT_EQ(core.offlineControl(), 1u);
  EXPECT_EQ(core.rescanMode(), 1u);

  // One record of each kind, the same on every call.
  const auto store = core.getSolvikConfig();
  const auto vesk = core.getVeskConfig();
  const auto firewall = core.getFirewallConfig();
  ASSERT_TRUE(store && vesk && firewall);
  EXPECT_EQ(core.getSolvikConfig(), store);
  EXPECT_EQ(core.getVeskConfig(), vesk);
  EXPECT_EQ(core.getFirewallConfig(), firewall);
  EXPECT_EQ(vesk.use_count(), 3) << "the core's, the rule manager's and this copy";
  EXPECT_EQ(vesk->defaultGroup, 0x80000005u);
  EXPECT_EQ(firewall->flags, 0x70AEFu);
  EXPECT_TRUE(store->getApplicationTree());
}

// ---- each service the core needs, refused in turn ----

struct Refusal {
  const char* name;
  oru::iid_t iid;
};
std::ostream& operator<<(std::ostream& os, const Refusal& r) { return os << r.name; }

class RefusedCoreService : public CoreMembers, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedCoreService, EndsTheConstructionWithItsIdAndNothingHeld) {
  orusim::locator().failService(GetParam().iid, kNotFound);
  try {
    CVeskCore core(&orusim::locator(), nullptr);
    FAIL() << "built without " << GetParam().name;
  } catch (const oru::GetInterfaceException& e) {
    EXPECT_EQ(e.iid(), GetParam().iid);
    EXPECT_EQ(e.code(), kNotFound);
  }
  EXPECT_EQ(vesktest::serviceReferences(), baseline());
}

INSTANTIATE_TEST_SUITE_P(EachService, RefusedCoreService,
                         ::testing::Values(Refusal{"allocator", oru::IAllocator::iid},
                                           Refusal{"tracer", oru::ITracer::iid},
                                           Refusal{"environment", product::IEnvironmentExpander::iid},
                                           Refusal{"process_monitor", product::kIidProcessMonitor},
                                           Refusal{"module_information", product::kIidModuleInfoProvider},
                                           Refusal{"qxsrl", product::kIidQxsrlInfoProvider},
                                           Refusal{"md5", product::kIidModuleMD5HashProvider},
                                           Refusal{"cloud_reputation", product::kIidModuleTqrInfoProvider2},
                                           Refusal{"application_provider", product::kIidApplicationProvider},
                                           Refusal{"service_d071f977", product::kIidServiceD071F977},
                                           Refusal{"process_group_listener", product::kIidProcessGroupListener},
                                           Refusal{"application_manager", product::kIidApplicationManager},
                                           Refusal{"antimalware_rating", product::kIidProcessImageAvChecker},
                                           Refusal{"trusted_processes", product::kIidTrustedProcesses},
                                           Refusal{"exclusion_matcher", product::kIidExclusionMatcher},
                                           Refusal{"trusted_applications", product::kIidTrustedApplications}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreMembers, BuildsWithoutTheOptionalServices) {
  orusim::locator().unregisterService(product::kIidExternalCategorizer, 0);
  orusim::locator().unregisterService(product::IFileNameMapper::iid, product::IFileNameMapper::locatorKey);
  CVeskCore core(&orusim::locator(), nullptr);
  EXPECT_FALSE(core.GetSolvikServices().externalCategorizer());
}

// The core takes everything from the locator it is given, not from the one the
// framework root hands out; its rule manager takes its own from the root's.
TEST_F(CoreMembers, UsesTheLocatorItIsGiven) {
  vesktest::RootLocator root;
  ASSERT_EQ(ts_oru::GetSL(), root.get());
  {
    CVeskCore core(&orusim::locator(), nullptr);
    EXPECT_EQ(core.GetServiceLocator(), &orusim::locator());
    EXPECT_EQ(core.getRuleManager().GetServiceLocator(), root.get());
  }
  EXPECT_EQ(orusim::locator().requests(oru::IAllocator::iid), 1u);
  EXPECT_EQ(root->requests(oru::IAllocator::iid), 1u);

  orusim::ServiceLocator empty;
  EXPECT_THROW({ CVeskCore core(&empty, nullptr); }, oru::GetInterfaceException);
  EXPECT_EQ(empty.requests(oru::IAllocator::iid), 1u);
  EXPECT_EQ(root->requests(oru::IAllocator::iid), 1u) << "the core stops before its rule manager";
}

}  // namespace
