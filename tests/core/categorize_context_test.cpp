// The categorize contexts as their creator fills them: the signature record of an
// application context (kept once a query succeeds, asked again after a failure, which
// reads as unsigned and writes one line), the process context's start line, and the
// contexts a process context holds going with it.
#include "core/categorize_context.h"

#include <optional>
#include <string>
#include <vector>

#include "core/CVeskCore.h"
#include "platform/oru/control.h"
#include "platform/product/control_process.h"
#include "support/vesk_test.h"

namespace {

using solvik::vesk::AppCategorizeContext;
using solvik::vesk::ClientContext;
using solvik::vesk::CVeskCore;
using solvik::vesk::ProcessCategorizeContext;
using vesktest::VeskTest;
using Op = productsim::process::Op;

// Runs the categorize contexts against a simulated module provider and tracer, and judges them by
// the fields they expose, the number of provider lookups and the exact lines written. The fixture
// builds a core and registers one signed module under this path; appContext then makes contexts
// that refer to that core. The signature tests inject a failure first, call GetSignatureInfo, and
// compare the record with the lookup count. The last test checks ownership by comparing the
// tracer's reference count before and after a process context's life.
constexpr char16_t kImage[] = u"C:\\Tools\\scan.exe";

// Copies the text of the records at exactly this level, in the order written. The tests read 300
// for failed signature queries and 600 for the process context's start line.
std::vector<std::string> recordsAt(uint32_t level) {
  std::vector<std::string> out;
  for (auto& record : orusim::tracer().records())
    if (record.level == level) out.push_back(record.bytes);
  return out;
}

class CategorizeContext : public VeskTest {
 protected:
  // The base fixture is set up first, then the core. The recorded calls are cleared last, so that
  // asked() starts at 0 whatever the steps before it called.
  void SetUp() override {
    VeskTest::SetUp();
    core_.emplace(&orusim::locator(), nullptr);
    productsim::process::addModule({kImage, 0xC, 1, 2, 3, u"scan", u"Microsoft Corporation"});
    productsim::process::clearCalls();
  }
  // The core goes before the base fixture is torn down. Contexts made in a test body are locals
  // there, so they are already gone when the core they were built with is destroyed.
  void TearDown() override {
    core_.reset();
    VeskTest::TearDown();
  }

  // Needs core_ to be filled, as the context is built from it. Path and id are set after
  // construction, as a creator would do, and both appear in the line written for a failed query.
  boost::intrusive_ptr<AppCategorizeContext> appContext(const char16_t* path, uint32_t appId) {
    boost::intrusive_ptr<AppCategorizeContext> context(new AppCategorizeContext(&orusim::locator(), *core_));
    context->m_path = path;
    context->m_appId = appId;
    return context;
  }
  // Refused lookups count as well as answered ones, which lets the tests tell a repeated query
  // from a kept answer.
  uint32_t asked() const { return static_cast<uint32_t>(productsim::process::modulePathsAsked().size()); }

  std::optional<CVeskCore> core_;
};

TEST_F(CategorizeContext, AppContextStartsFromTheCoresServicesAndConfiguration) {
  // Set before the context is made, because the context takes the timeout over during its
  // construction.
  core_->getVeskConfig()->analyzeTimeout = 90;
  auto context = appContext(kImage, 42);
  EXPECT_EQ(context->m_services, &core_->GetSolvikServices());
  EXPECT_EQ(context->m_config, core_->getVeskConfig());
  EXPECT_EQ(context->m_analyzeTimeout, 90u);
  EXPECT_EQ(context->m_moduleInfoProvider.Get(), productsim::process::moduleProvider());
  EXPECT_EQ(context->m_outcome.restrictionGroup, -1);
  EXPECT_EQ(context->m_outcome.method, 0u);
  EXPECT_FALSE(context->m_signatureCached);
}

TEST_F(CategorizeContext, SignatureIsAskedOnceItSucceeds) {
  auto context = appContext(kImage, 42);
  const FileInfoEx& info = context->GetSignatureInfo();
  EXPECT_EQ(info.flags, 0xCu);
  EXPECT_EQ(info.signerName.view(), u"Microsoft Corporation");
  EXPECT_TRUE(isSignedByMicrosoft(info));
  // The same address shows that the caller gets a reference to one record, not a new copy for each
  // call.
  EXPECT_EQ(&context->GetSignatureInfo(), &info);
  EXPECT_EQ(asked(), 1u) << "kept after the first success";
  EXPECT_TRUE(recordsAt(300).empty());
}

// One way for a query to fail and the exact line it must write. A code of 0 means that nothing is
// injected and the path itself makes the query fail.
struct FailedQuery {
  const char* name;
  const char16_t* path;
  Op failing;  // the provider's or the module's call; kModuleInfoByPath with an unknown path fails by itself
  oru::result_t code;
  std::string line;
};
std::ostream& operator<<(std::ostream& os, const FailedQuery& c) { return os << c.name; }

class FailedSignature : public CategorizeContext, public ::testing::WithParamInterface<FailedQuery> {};

TEST_P(FailedSignature, ReadsAsUnsignedWritesOneLineAndIsAskedAgain) {
  auto context = appContext(GetParam().path, 42);
  // What an earlier answer left in the record: the failure clears the flags and the
  // third and fourth words.
  context->m_signatureInfo.flags = 0xC;
  // Three different non-zero values show which words a failure clears: 7 must survive, while 8 and
  // 9 must become 0.
  context->m_signatureInfo.info1 = 7;
  context->m_signatureInfo.info2 = 8;
  context->m_signatureInfo.info3 = 9;
  if (GetParam().code) productsim::process::failNext(GetParam().failing, GetParam().code);

  const FileInfoEx& info = context->GetSignatureInfo();
  EXPECT_EQ(info.flags, 0u);
  EXPECT_EQ(info.info1, 7u);
  EXPECT_EQ(info.info2, 0u);
  EXPECT_EQ(info.info3, 0u);
  EXPECT_FALSE(isSignedByMicrosoft(info));
  EXPECT_FALSE(context->m_signatureCached);
  // Comparing the whole list also proves that one failure writes a single line.
  EXPECT_EQ(recordsAt(300), std::vector<std::string>{GetParam().line});

  context->GetSignatureInfo();
  EXPECT_EQ(asked(), 2u) << "a failed query is asked again";
}

// The lines fix the format: the id in decimal and the result as eight lowercase hex digits, so
// 0x8000004B is written as 0x8000004b and 1 as 0x00000001.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedSignature,
    ::testing::Values(
        FailedQuery{"module_refuses", kImage, Op::kModuleSignature, 0x80000045,
                    "vesk\tCan't get signature for module: path=C:\\Tools\\scan.exe, appId=42, result=0x80000045"},
        FailedQuery{"provider_refuses", kImage, Op::kModuleInfoByPath, 0x8000004B,
                    "vesk\tCan't get signature for module: path=C:\\Tools\\scan.exe, appId=42, result=0x8000004b"},
        FailedQuery{"unknown_module", u"C:\\Nowhere\\gone.exe", Op::kModuleInfoByPath, 0,
                    "vesk\tCan't get signature for module: path=C:\\Nowhere\\gone.exe, appId=42, result=0x8000004c"},
        // A success code other than 0 is no signature either.
        FailedQuery{"false_is_no_answer", kImage, Op::kModuleSignature, 1,
                    "vesk\tCan't get signature for module: path=C:\\Tools\\scan.exe, appId=42, result=0x00000001"}),
    [](const auto& info) { return std::string(info.param.name); });

// The injected failure hits the first call only. The second call asks again and keeps 0xC, and the
// third is answered from the record, so three calls make two lookups.
TEST_F(CategorizeContext, FailedQueryThenSuccessKeepsTheAnswer) {
  auto context = appContext(kImage, 42);
  productsim::process::failNext(Op::kModuleSignature, 0x80000045);
  EXPECT_EQ(context->GetSignatureInfo().flags, 0u);
  EXPECT_EQ(context->GetSignatureInfo().flags, 0xCu);
  EXPECT_TRUE(context->m_signatureCached);
  context->GetSignatureInfo();
  EXPECT_EQ(asked(), 2u);
}

TEST_F(CategorizeContext, ProcessContextKeepsWhatItIsGivenAndWritesItsStartLine) {
  const ClientContext client{"vesktask", 5};
  // Taken before the block, so that it can be compared once everything made inside has been
  // destroyed.
  const uint32_t tracerReferences = orusim::tracer().references();
  {
    ProcessCategorizeContext process(&orusim::locator(), nullptr, 1234, 7, true, client);
    EXPECT_EQ(recordsAt(600), std::vector<std::string>{"vesk\tInit ProcessCategorizeContext: pid=1234, containerId=7"});
    EXPECT_EQ(process.m_pid, 1234u);
    EXPECT_EQ(process.m_containerId, 7u);
    EXPECT_TRUE(process.m_taskRunning);
    EXPECT_STREQ(process.m_clientContext.clientName, "vesktask");
    EXPECT_EQ(process.m_clientContext.taskId, 5u);
    EXPECT_EQ(process.m_parentPid, 0u);
    EXPECT_EQ(process.m_parentAppId, 0u);
    EXPECT_TRUE(process.m_commandLine.empty());
    EXPECT_TRUE(process.m_sid.empty());

    // Filled by its creator: the main context and the scripts share their counts.
    process.m_mainContext = appContext(kImage, 1);
    auto script = appContext(u"C:\\Scripts\\a.js", 2);
    process.m_interpretedApps.push_back(script);
    // Gives up the test's own reference, leaving the script to the process context's list while
    // that context is still alive.
    script.reset();
  }
  EXPECT_EQ(orusim::tracer().references(), tracerReferences) << "every context went with the process context";
}

}  // namespace
