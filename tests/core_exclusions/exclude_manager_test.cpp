// The exclusion manager against the product's exclusion fakes: which questions are asked
// for a (pid, parentPid, path) and which are skipped once one says yes, the lines each
// yes writes, failing calls that write true anyway, the matcher's failure, and the
// references taken and given back when the manager is built, refused or destroyed.
#include "core/exclude_manager.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/oru/control.h"
#include "platform/product/control_exclusions.h"
#include "platform/product/control_process.h"
#include "platform/tessel/control.h"
#include "solvik/common/oru/exceptions.h"
#include "support/vesk_test.h"

namespace {

using solvik::vesk::ExcludeManager;
using vesktest::VeskTest;
namespace exclusions = productsim::exclusions;
using exclusions::Answer;
using exclusions::ApplicationCall;
using exclusions::MatchCall;
using exclusions::ProcessCall;
using exclusions::Service;

constexpr oru::result_t kAccessDenied = 0x80000045;
constexpr oru::result_t kNotFound = 0x8000004C;

constexpr uint32_t kOwn = product::exclude::lBehavior;
constexpr uint32_t kChildren = product::exclude::lChildBehavior;
constexpr uint32_t kLocal = product::IsTrustedLocalActivity;

const Answer kNo{false, 0};
const Answer kYes{true, 0};
const Answer kYesWithFalseCode{true, oru::sFalse};     // 1 is not a failure
const Answer kFailedWritingTrue{true, kAccessDenied};  // a failure never counts as yes

struct Line {
  uint32_t level;
  std::string text;
  bool operator==(const Line&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Line& line) { return os << line.level << " " << line.text; }

std::vector<Line> lines() {
  std::vector<Line> out;
  for (auto& line : tesselsim::traceLines()) out.push_back({line.level, line.text});
  return out;
}

const Line kOwnLine{400, "vesk\tskipped by ITrustedProcesses 'exclude::lBehavior'"};
const Line kChildLine{400, "vesk\tskipped by ITrustedProcesses 'exclude::lChildBehavior'"};
const Line kApplicationLine{400, "vesk\tskipped by ITrustedApplications 'exclude::lBehavior'"};
const Line kMatchLine{400, "vesk\tskipped by MatchExclude 'exclude::lBehavior'"};

ProcessCall processCall(uint32_t pid, uint32_t kind) { return {pid, kind, true, false}; }
ApplicationCall applicationCall(const std::u16string& path) { return {path, kOwn, true, false}; }
MatchCall matchCall(const std::u16string& path) { return {path, 0, u"*", 0, u"vesktask", 0, true, false}; }

class Exclusions : public VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    oru::result_t rc = orusim::locator().GetInterface(product::kIidProcessMonitor, 0, m_monitor.outVoid());
    ASSERT_EQ(rc, oru::sOk);
    m_monitorReferences = productsim::process::outstandingReferences();
    m_tracerReferences = orusim::tracer().references();
  }
  void TearDown() override {
    m_monitor.reset();
    EXPECT_EQ(exclusions::outstandingReferences(), 0u);
    EXPECT_EQ(productsim::process::outstandingReferences(), 0u);
    VeskTest::TearDown();
  }

  // References back where they were before a manager was built.
  void expectNoReferenceLeft() {
    EXPECT_EQ(exclusions::outstandingReferences(), 0u);
    EXPECT_EQ(orusim::tracer().references(), m_tracerReferences);
    EXPECT_EQ(productsim::process::outstandingReferences(), m_monitorReferences);
  }

  oru::ObjectPtr<product::IProcessMonitor> m_monitor;
  uint32_t m_monitorReferences = 0;
  uint32_t m_tracerReferences = 0;
};

// ---- IsExcluded: one table over the three inputs and the four answers ----

constexpr char16_t kPath[] = u"C:\\Apps\\Tool.exe";

struct ExcludedCase {
  const char* name;
  uint32_t pid;
  uint32_t parentPid;
  const char16_t* path;  // null: no path
  Answer own;            // (pid, lBehavior)
  Answer children;       // (parentPid, lChildBehavior)
  Answer application;    // (path, lBehavior)
  Answer match;          // the matcher for path
  bool excluded;
  std::vector<ProcessCall> processCalls;
  std::vector<ApplicationCall> applicationCalls;
  std::vector<MatchCall> matchCalls;
  std::vector<Line> lines;
};

std::ostream& operator<<(std::ostream& os, const ExcludedCase& c) { return os << c.name; }

// Each row: name; pid, parentPid, path; the answers (own, children, application, match);
// excluded; then the process questions, application questions and matcher queries the
// services saw, and the lines.
// clang-format off
const std::vector<ExcludedCase> kExcludedCases = {
    {"nothing_trusted_asks_everything", 10, 20, kPath, kNo, kNo, kNo, kNo, false,
     {processCall(10, kOwn), processCall(20, kChildren)}, {applicationCall(kPath)}, {matchCall(kPath)}, {}},
    {"own_behaviour_skips_the_rest", 10, 20, kPath, kYes, kYes, kYes, kYes, true,
     {processCall(10, kOwn)}, {}, {}, {kOwnLine}},
    // The parent's child-behaviour exclusion covers a process not on the list itself.
    {"parent_excludes_its_children", 10, 20, kPath, kNo, kYes, kYes, kYes, true,
     {processCall(10, kOwn), processCall(20, kChildren)}, {}, {}, {kChildLine}},
    {"trusted_application", 10, 20, kPath, kNo, kNo, kYes, kYes, true,
     {processCall(10, kOwn), processCall(20, kChildren)}, {applicationCall(kPath)}, {}, {kApplicationLine}},
    {"matched_exclusion", 10, 20, kPath, kNo, kNo, kNo, kYes, true,
     {processCall(10, kOwn), processCall(20, kChildren)}, {applicationCall(kPath)}, {matchCall(kPath)}, {kMatchLine}},
    // pid 0 and parentPid 0 are no processes: only the path is asked.
    {"zero_pids_ask_only_the_path", 0, 0, kPath, kYes, kYes, kNo, kYes, true,
     {}, {applicationCall(kPath)}, {matchCall(kPath)}, {kMatchLine}},
    {"zero_pid_with_a_parent", 0, 20, kPath, kYes, kYes, kNo, kNo, true,
     {processCall(20, kChildren)}, {}, {}, {kChildLine}},
    {"zero_parent_skips_the_child_question", 10, 0, kPath, kNo, kYes, kNo, kNo, false,
     {processCall(10, kOwn)}, {applicationCall(kPath)}, {matchCall(kPath)}, {}},
    // No path: neither the application list nor the matcher is asked.
    {"null_path", 10, 20, nullptr, kNo, kNo, kYes, kYes, false,
     {processCall(10, kOwn), processCall(20, kChildren)}, {}, {}, {}},
    {"empty_path", 10, 20, u"", kNo, kNo, kYes, kYes, false,
     {processCall(10, kOwn), processCall(20, kChildren)}, {}, {}, {}},
    {"zero_pids_and_no_path_ask_nothing", 0, 0, nullptr, kYes, kYes, kYes, kYes, false,
     {}, {}, {}, {}},
    // A failing call is a no even when the service wrote true: the next question is asked.
    {"failing_own_question_writing_true", 10, 20, kPath, kFailedWritingTrue, kNo, kNo, kNo, false,
     {processCall(10, kOwn), processCall(20, kChildren)}, {applicationCall(kPath)}, {matchCall(kPath)}, {}},
    {"failing_child_question_writing_true", 10, 20, kPath, kNo, kFailedWritingTrue, kNo, kNo, false,
     {processCall(10, kOwn), processCall(20, kChildren)}, {applicationCall(kPath)}, {matchCall(kPath)}, {}},
    {"failing_application_question_writing_true", 10, 20, kPath, kNo, kNo, kFailedWritingTrue, kNo, false,
     {processCall(10, kOwn), processCall(20, kChildren)}, {applicationCall(kPath)}, {matchCall(kPath)}, {}},
    {"failing_questions_then_a_match", 10, 20, kPath, kFailedWritingTrue, kFailedWritingTrue, kFailedWritingTrue, kYes, true,
     {processCall(10, kOwn), processCall(20, kChildren)}, {applicationCall(kPath)}, {matchCall(kPath)}, {kMatchLine}},
    // Success codes other than 0 are not failures.
    {"own_yes_with_code_1", 10, 20, kPath, kYesWithFalseCode, kNo, kNo, kNo, true,
     {processCall(10, kOwn)}, {}, {}, {kOwnLine}},
    {"match_with_code_1", 10, 20, kPath, kNo, kNo, kNo, kYesWithFalseCode, true,
     {processCall(10, kOwn), processCall(20, kChildren)}, {applicationCall(kPath)}, {matchCall(kPath)}, {kMatchLine}},
    // A process given as its own parent is asked both questions.
    {"same_pid_as_parent", 10, 10, kPath, kNo, kYes, kNo, kNo, true,
     {processCall(10, kOwn), processCall(10, kChildren)}, {}, {}, {kChildLine}},
};
// clang-format on

class IsExcludedTable : public Exclusions, public ::testing::WithParamInterface<ExcludedCase> {};

TEST_P(IsExcludedTable, AsksInOrderUntilTheFirstYes) {
  const ExcludedCase& c = GetParam();
  // Answers for every key a case could reach; which ones are asked is the point.
  exclusions::answerProcess(c.pid, kOwn, c.own);
  exclusions::answerProcess(c.parentPid, kChildren, c.children);
  if (c.path) {
    exclusions::answerApplication(c.path, kOwn, c.application);
    exclusions::answerMatch(c.path, c.match);
  }
  {
    ExcludeManager manager(&orusim::locator(), m_monitor.get());
    tesselsim::clearTrace();
    EXPECT_EQ(manager.IsExcluded(c.pid, c.parentPid, c.path), c.excluded);
  }
  EXPECT_EQ(exclusions::processCalls(), c.processCalls);
  EXPECT_EQ(exclusions::applicationCalls(), c.applicationCalls);
  EXPECT_EQ(exclusions::matchCalls(), c.matchCalls);
  EXPECT_EQ(lines(), c.lines);
  expectNoReferenceLeft();
}

INSTANTIATE_TEST_SUITE_P(Exclusions, IsExcludedTable, ::testing::ValuesIn(kExcludedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The application list and the matcher get the path as given (case kept), from a
// string's heap buffer and from its inline one alike; the fakes find answers without
// regard to case, so a differently spelled answer still applies.
TEST_F(Exclusions, PathReachesTheServicesAsGiven) {
  exclusions::answerMatch(u"c:\\apps\\tool.exe", kYes);
  ExcludeManager manager(&orusim::locator(), m_monitor.get());
  const std::u16string shortPath = u"a.exe";  // fits the string's inline buffer
  EXPECT_TRUE(manager.IsExcluded(0, 0, kPath));
  EXPECT_FALSE(manager.IsExcluded(0, 0, shortPath.c_str()));
  EXPECT_EQ(exclusions::applicationCalls(),
            (std::vector<ApplicationCall>{applicationCall(kPath), applicationCall(shortPath)}));
  EXPECT_EQ(exclusions::matchCalls(), (std::vector<MatchCall>{matchCall(kPath), matchCall(shortPath)}));
}

// A negative matcher result is thrown, never taken as an answer, even when it wrote true.
TEST_F(Exclusions, FailingMatcherThrowsWithItsSourceLineAndCode) {
  exclusions::answerMatch(kPath, {true, kNotFound});
  ExcludeManager manager(&orusim::locator(), m_monitor.get());
  tesselsim::clearTrace();
  std::optional<oru::CheckResultFailedException> caught;
  try {
    manager.IsExcluded(10, 20, kPath);
  } catch (const oru::CheckResultFailedException& e) {
    caught = e;
  }
  ASSERT_TRUE(caught.has_value());
  EXPECT_STREQ(caught->file(), "exclude_manager");
  EXPECT_EQ(caught->line(), 65);
  EXPECT_EQ(caught->code(), kNotFound);
  EXPECT_EQ(exclusions::matchCalls(), std::vector<MatchCall>{matchCall(kPath)});
  EXPECT_EQ(lines(), std::vector<Line>{});
}

// A one-shot failure that writes nothing is thrown as well.
TEST_F(Exclusions, MatcherFailureWithoutAnAnswerThrows) {
  ExcludeManager manager(&orusim::locator(), m_monitor.get());
  exclusions::failNext(Service::kExclusionMatcher, kAccessDenied);
  EXPECT_THROW(manager.IsExcluded(0, 0, kPath), oru::CheckResultFailedException);
  EXPECT_FALSE(manager.IsExcluded(0, 0, kPath));  // the next call is answered again
}

// ---- IsProcessRestrictedByParent ----

const std::string kMethod = "vesk\tsolvik::vesk::ExcludeManager::IsProcessRestrictedByParent";

struct RestrictedCase {
  const char* name;
  Answer local;                  // (pid, IsTrustedLocalActivity)
  oru::result_t oneShotFailure;  // 0: none
  bool restricted;
  Line first;  // the second line is always "restrict by parent = " and the answer
};

std::ostream& operator<<(std::ostream& os, const RestrictedCase& c) { return os << c.name; }

Line needInherit(int value) { return {400, kMethod + ": needInherit = " + std::to_string(value)}; }
Line failedCall(const char* code) {
  return {300, kMethod + ": failed IsTrustedLocalActivity, error = " + code + ", skip"};
}

// clang-format off
const std::vector<RestrictedCase> kRestrictedCases = {
    {"not_trusted", kNo, 0, true, needInherit(1)},
    {"trusted_local_activity", kYes, 0, false, needInherit(0)},
    {"trusted_with_code_1", kYesWithFalseCode, 0, false, needInherit(0)},
    // A failure keeps the process restricted, also when the service wrote true.
    {"failing_call_writing_true", {true, kNotFound}, 0, true, failedCall("8000004c")},
    {"failing_call_writing_false", {false, kAccessDenied}, 0, true, failedCall("80000045")},
    {"failing_call_writing_nothing", kYes, kNotFound, true, failedCall("8000004c")},
};
// clang-format on

class RestrictedTable : public Exclusions, public ::testing::WithParamInterface<RestrictedCase> {};

TEST_P(RestrictedTable, RestrictedUnlessLocalActivityIsTrusted) {
  const RestrictedCase& c = GetParam();
  exclusions::answerProcess(42, kLocal, c.local);
  ExcludeManager manager(&orusim::locator(), m_monitor.get());
  if (c.oneShotFailure) exclusions::failNext(Service::kTrustedProcesses, c.oneShotFailure);
  tesselsim::clearTrace();
  EXPECT_EQ(manager.IsProcessRestrictedByParent(42), c.restricted);
  EXPECT_EQ(exclusions::processCalls(), std::vector<ProcessCall>{processCall(42, kLocal)});
  EXPECT_EQ(exclusions::applicationCalls(), std::vector<ApplicationCall>{});
  EXPECT_EQ(exclusions::matchCalls(), std::vector<MatchCall>{});
  const Line last{400, std::string("vesk\trestrict by parent = ") + (c.restricted ? "1" : "0")};
  EXPECT_EQ(lines(), (std::vector<Line>{c.first, last}));
}

INSTANTIATE_TEST_SUITE_P(Exclusions, RestrictedTable, ::testing::ValuesIn(kRestrictedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- construction ----

TEST_F(Exclusions, HoldsOneReferenceOnEachServiceUntilDestroyed) {
  {
    ExcludeManager manager(&orusim::locator(), m_monitor.get());
    EXPECT_EQ(exclusions::references(Service::kTrustedProcesses), 1u);
    EXPECT_EQ(exclusions::references(Service::kExclusionMatcher), 1u);
    EXPECT_EQ(exclusions::references(Service::kTrustedApplications), 1u);
    EXPECT_EQ(orusim::tracer().references(), m_tracerReferences + 1);
    EXPECT_EQ(productsim::process::outstandingReferences(), m_monitorReferences + 1);
  }
  expectNoReferenceLeft();
}

struct RefusedCase {
  const char* name;
  oru::iid_t iid;
  uint32_t position;  // in the fetch order
};

std::ostream& operator<<(std::ostream& os, const RefusedCase& c) { return os << c.name; }

// The fetch order: the tracer, trusted processes, the matcher, trusted applications.
constexpr oru::iid_t kFetchOrder[] = {oru::ITracer::iid, product::kIidTrustedProcesses, product::kIidExclusionMatcher,
                                      product::kIidTrustedApplications};

const std::vector<RefusedCase> kRefusedCases = {
    {"tracer", oru::ITracer::iid, 0},
    {"trusted_processes", product::kIidTrustedProcesses, 1},
    {"exclusion_matcher", product::kIidExclusionMatcher, 2},
    {"trusted_applications", product::kIidTrustedApplications, 3},
};

class RefusedService : public Exclusions, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedService, ThrowsItsIdAndGivesBackWhatWasTaken) {
  const RefusedCase& c = GetParam();
  orusim::locator().failService(c.iid, kNotFound);
  std::vector<uint32_t> requestsBefore;
  for (oru::iid_t iid : kFetchOrder) requestsBefore.push_back(orusim::locator().requests(iid));

  std::optional<oru::GetInterfaceException> caught;
  try {
    ExcludeManager manager(&orusim::locator(), m_monitor.get());
  } catch (const oru::GetInterfaceException& e) {
    caught = e;
  }
  ASSERT_TRUE(caught.has_value());
  EXPECT_EQ(caught->iid(), c.iid);
  EXPECT_EQ(caught->code(), kNotFound);
  // Everything up to the refused one was asked, nothing after it.
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(orusim::locator().requests(kFetchOrder[i]) - requestsBefore[i], i <= c.position ? 1u : 0u)
        << "service " << i;
  expectNoReferenceLeft();
}

// A service the locator does not hold at all fails the same way, with the locator's code.
TEST_F(Exclusions, UnregisteredServiceThrowsTheLocatorsCode) {
  orusim::locator().unregisterService(product::kIidTrustedApplications, 0);
  try {
    ExcludeManager manager(&orusim::locator(), m_monitor.get());
    ADD_FAILURE() << "built without trusted applications";
  } catch (const oru::GetInterfaceException& e) {
    EXPECT_EQ(e.iid(), product::kIidTrustedApplications);
    EXPECT_EQ(e.code(), oru::eNoInterface);
  }
  expectNoReferenceLeft();
}

INSTANTIATE_TEST_SUITE_P(Exclusions, RefusedService, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
