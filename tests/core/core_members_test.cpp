// The core's first members against the stand-in locator: what it holds while it lives
// and gives back when it goes, each service it needs refused in turn, the shared
// records and flags it starts with, and that it uses the locator it is given.
#include "core/CVeskCore.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/oru/control.h"
#include "platform/product/control_exclusions.h"
#include "platform/product/control_files.h"
#include "platform/product/control_process.h"
#include "platform/product/control_services.h"
#include "platform/tessel/control.h"
#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/service_locator.h"
#include "support/vesk_test.h"

namespace {

using solvik::vesk::CVeskCore;
using vesktest::VeskTest;

constexpr oru::result_t kNotFound = 0x8000004C;

// Every reference the core can take, read at once.
struct References {
  uint32_t services;
  uint32_t process;
  uint32_t exclusions;
  uint32_t environment;
  uint32_t mapper;
  uint32_t allocator;
  uint32_t tracer;
  uint32_t locator;
  bool operator==(const References&) const = default;
};
std::ostream& operator<<(std::ostream& os, const References& r) {
  return os << "{services " << r.services << ", process " << r.process << ", exclusions " << r.exclusions
            << ", environment " << r.environment << ", mapper " << r.mapper << ", allocator " << r.allocator
            << ", tracer " << r.tracer << ", locator " << r.locator << "}";
}
References references() {
  return {productsim::services::outstandingReferences(),
          productsim::process::outstandingReferences(),
          productsim::exclusions::outstandingReferences(),
          productsim::environmentExpander().references(),
          productsim::fileNameMapper().references(),
          orusim::allocator().references(),
          orusim::tracer().references(),
          orusim::locator().references()};
}

class CoreMembers : public VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    baseline_ = references();
  }
  void TearDown() override {
    EXPECT_EQ(references(), baseline_) << "references left";
    VeskTest::TearDown();
  }

  References baseline_{};
};

TEST_F(CoreMembers, HoldsItsServicesWhileItLivesAndGivesThemBack) {
  {
    CVeskCore core(&orusim::locator(), nullptr);
    const References held = references();
    EXPECT_EQ(held.allocator, baseline_.allocator + 1);
    EXPECT_EQ(held.services, baseline_.services + productsim::services::ids().size());
    EXPECT_EQ(held.exclusions, baseline_.exclusions + 3);
    // The holder's and the path converter's.
    EXPECT_EQ(held.environment, baseline_.environment + 2);
    EXPECT_EQ(held.mapper, baseline_.mapper + 1);
    // The core's, its services' (and their two providers'), the exclusion manager's and
    // the path converter's tracers.
    EXPECT_EQ(held.tracer, baseline_.tracer + 6);
    // The process monitor, held by the services and the exclusion manager, and the
    // module information provider.
    EXPECT_EQ(held.process, baseline_.process + 3);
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
  EXPECT_EQ(vesk.use_count(), 2) << "the core's and this copy";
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
  EXPECT_EQ(references(), baseline_);
}

INSTANTIATE_TEST_SUITE_P(
    EachService, RefusedCoreService,
    ::testing::Values(Refusal{"allocator", oru::IAllocator::iid}, Refusal{"tracer", oru::ITracer::iid},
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
// framework root hands out.
TEST_F(CoreMembers, UsesTheLocatorItIsGiven) {
  orusim::ServiceLocator empty;
  tesselsim::setServiceLocator(&empty);
  ASSERT_EQ(ts_oru::GetSL(), &empty);
  {
    CVeskCore core(&orusim::locator(), nullptr);
    EXPECT_EQ(core.GetServiceLocator(), &orusim::locator());
  }
  EXPECT_EQ(empty.requests(oru::IAllocator::iid), 0u);
  EXPECT_THROW({ CVeskCore core(&empty, nullptr); }, oru::GetInterfaceException);
  EXPECT_EQ(empty.requests(oru::IAllocator::iid), 1u);
}

}  // namespace
