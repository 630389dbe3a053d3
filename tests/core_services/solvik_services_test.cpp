// The services holder against the stand-in locator and the product fakes: the required
// services in their order, each refused in turn (the exception names it, the ones after
// it are never asked for, no reference stays), the uncounted second module-information
// pointer, the optional external categorizer and its one record, and operations still
// on the providers' lists when the holder goes.
#include "core/solvik_services.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/oru/control.h"
#include "platform/product/control_files.h"
#include "platform/product/control_process.h"
#include "platform/product/control_services.h"
#include "solvik/common/oru/exceptions.h"
#include "support/service_references.h"

namespace {

using solvik::vesk::AsyncAntimalwareRatingProvider;
using solvik::vesk::AsyncTQRProvider2;
using solvik::vesk::SolvikServices;

constexpr oru::result_t kNotFound = 0x8000004C;

// The required services in the order the holder takes them.
const std::vector<oru::iid_t> kRequired = {
    oru::ITracer::iid,
    product::IEnvironmentExpander::iid,
    product::kIidProcessMonitor,
    product::kIidModuleInfoProvider,
    product::kIidQxsrlInfoProvider,
    product::kIidModuleMD5HashProvider,
    product::kIidModuleTqrInfoProvider2,
    product::kIidApplicationProvider,
    product::kIidServiceD071F977,
    product::kIidProcessGroupListener,
    product::kIidApplicationManager,
    product::kIidProcessImageAvChecker,
};

std::vector<orusim::TraceRecord> recordsAt(uint32_t level) {
  std::vector<orusim::TraceRecord> out;
  for (auto& record : orusim::tracer().records())
    if (record.level == level) out.push_back(record);
  return out;
}

class Services : public vesktest::ServiceReferenceTest {};

TEST_F(Services, HoldsOneReferenceOnEachServiceAndNoneOnTheSecondModulePointer) {
  {
    SolvikServices services(&orusim::locator());
    for (oru::iid_t iid : kRequired) EXPECT_EQ(orusim::locator().requests(iid), iid == oru::ITracer::iid ? 3u : 1u);
    for (oru::iid_t iid : productsim::services::ids()) EXPECT_EQ(productsim::services::references(iid), 1u) << iid;
    EXPECT_EQ(productsim::process::outstandingReferences(), baseline().process + 2) << "monitor and module provider";
    EXPECT_EQ(productsim::environmentExpander().references(), baseline().environment + 1);
    // The holder's own tracer and one for each provider.
    EXPECT_EQ(orusim::tracer().references(), baseline().tracer + 3);

    EXPECT_EQ(services.moduleInfoProviderCopy(), services.moduleInfoProvider().get());
    EXPECT_EQ(services.moduleInfoProvider().get(), productsim::process::moduleProvider());
    EXPECT_EQ(static_cast<oru::IObject*>(services.externalCategorizer().get()),
              productsim::services::object(product::kIidExternalCategorizer));
    EXPECT_EQ(services.asyncTQRProvider2().tracer(), &orusim::tracer());
    EXPECT_EQ(services.asyncAntimalwareRatingProvider().tracer(), &orusim::tracer());
    EXPECT_TRUE(recordsAt(500).empty());
  }
  // TearDown: every reference back, the copy never released (a Release without a
  // reference would abort the run).
}

class RefusedService : public Services, public ::testing::WithParamInterface<size_t> {};

TEST_P(RefusedService, ThrowsWithItsIdAndTakesNothingAfterIt) {
  const size_t refused = GetParam();
  orusim::locator().failService(kRequired[refused], kNotFound);
  try {
    SolvikServices services(&orusim::locator());
    FAIL() << "built without service " << std::hex << kRequired[refused];
  } catch (const oru::GetInterfaceException& e) {
    EXPECT_EQ(e.iid(), kRequired[refused]);
    EXPECT_EQ(e.code(), kNotFound);
  }
  for (size_t i = 0; i < kRequired.size(); ++i)
    EXPECT_EQ(orusim::locator().requests(kRequired[i]), i <= refused ? 1u : 0u) << "service " << i;
  EXPECT_EQ(orusim::locator().requests(product::kIidExternalCategorizer), 0u);
  EXPECT_EQ(vesktest::serviceReferences(), baseline());
}

INSTANTIATE_TEST_SUITE_P(EachRequiredService, RefusedService, ::testing::Range<size_t>(0, 12));

// ---- the optional external categorizer ----

struct MissingCategorizer {
  const char* name;
  bool unregistered;  // else refused with 0x8000004C
  std::string record;
};
std::ostream& operator<<(std::ostream& os, const MissingCategorizer& c) { return os << c.name; }

class NoCategorizer : public Services, public ::testing::WithParamInterface<MissingCategorizer> {
 protected:
  void takeCategorizerAway() {
    if (GetParam().unregistered)
      orusim::locator().unregisterService(product::kIidExternalCategorizer, 0);
    else
      orusim::locator().failService(product::kIidExternalCategorizer, kNotFound);
  }
};

TEST_P(NoCategorizer, LeavesItNullWithOneRecordAt500) {
  takeCategorizerAway();
  SolvikServices services(&orusim::locator());
  EXPECT_FALSE(services.externalCategorizer());
  const auto records = recordsAt(500);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].bytes, GetParam().record);
  EXPECT_EQ(orusim::tracer().records().size(), 1u) << "nothing else is traced";
}

TEST_P(NoCategorizer, WritesNothingWhenLevel500IsOff) {
  takeCategorizerAway();
  orusim::tracer().setLevelEnabled(500, false);
  SolvikServices services(&orusim::locator());
  EXPECT_FALSE(services.externalCategorizer());
  EXPECT_TRUE(orusim::tracer().records().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoCategorizer,
    ::testing::Values(
        MissingCategorizer{"not_registered", true,
                           "vesk\tCannot retrieve external categorizer, error=0x80000001 (Interface not supported)"},
        MissingCategorizer{"refused", false,
                           "vesk\tCannot retrieve external categorizer, error=0x8000004c (Not found)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- operations still on the providers' lists ----

// An operation that only counts what is done to it.
template <class Provider, class Result>
class CountingOperation final : public Provider::Operation {
 public:
  uint32_t AddRef() override { return ++m_calls; }
  uint32_t Release() override { return ++m_calls; }
  oru::result_t QueryInterface(oru::iid_t, void**) override {
    ++m_calls;
    return oru::eNoInterface;
  }
  oru::result_t OnResult(const Result&) override {
    ++m_calls;
    return 0;
  }
  oru::result_t OnError(oru::result_t) override {
    ++m_calls;
    return 0;
  }
  uint32_t calls() const { return m_calls; }

 private:
  uint32_t m_calls = 0;
};
using CloudOperation = CountingOperation<AsyncTQRProvider2, product::VeskInfoExtended>;
using RatingOperation = CountingOperation<AsyncAntimalwareRatingProvider, product::ProcessImageCheckResult>;

std::string registeredLine(const void* operation) {
  char text[64];
  std::snprintf(text, sizeof text, "vesk\tProvider registered: 0x%x",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(operation)));
  return text;
}

TEST_F(Services, OperationsStillListedAreUnlinkedAndNeverTouched) {
  CloudOperation cloud1, cloud2;
  RatingOperation rating;
  std::optional<SolvikServices> services(std::in_place, &orusim::locator());
  services->asyncTQRProvider2().RegisterOperation(&cloud1);
  services->asyncTQRProvider2().RegisterOperation(&cloud2);
  services->asyncAntimalwareRatingProvider().RegisterOperation(&rating);
  EXPECT_TRUE(cloud1.isRegistered() && cloud2.isRegistered() && rating.isRegistered());
  const std::vector<std::string> registered = {registeredLine(&cloud1), registeredLine(&cloud2),
                                               registeredLine(&rating)};
  std::vector<std::string> lines;
  for (auto& record : recordsAt(700)) lines.push_back(record.bytes);
  EXPECT_EQ(lines, registered);

  orusim::tracer().clearRecords();
  services.reset();
  EXPECT_FALSE(cloud1.isRegistered());
  EXPECT_FALSE(cloud2.isRegistered());
  EXPECT_FALSE(rating.isRegistered());
  EXPECT_EQ(cloud1.calls() + cloud2.calls() + rating.calls(), 0u) << "not referenced, called or cancelled";
  EXPECT_TRUE(orusim::tracer().records().empty()) << "no unregistration is traced";
}

}  // namespace
