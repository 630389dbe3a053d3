// The provider's list of operations: registration and unregistration with their lines,
// and CancelAll over an empty list and over a list that grows while it runs. A provider
// kind of the test's own, whose Cancel records what it finds, shows each operation taken
// off the list with a reference, and cancelled while another thread can still take the
// provider lock.
#include "core/async_data_provider.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "locks/actor.h"
#include "platform/oru/control.h"
#include "support/vesk_test.h"

namespace providertest {

struct TestResult {};

class ITestCallback : public oru::IObject {
 public:
  virtual oru::result_t OnResult(const TestResult& result) = 0;
  virtual oru::result_t OnError(oru::result_t code) = 0;

 protected:
  ~ITestCallback() = default;
};

class TestProvider : public solvik::vesk::AsyncDataProvider<TestResult, oru::IObject, ITestCallback, TestProvider> {
 public:
  using AsyncDataProvider::AsyncDataProvider;
};

// What an operation saw when its provider cancelled it.
struct CancelSeen {
  int id;
  bool registered;      // still on the list
  uint32_t references;  // including the one the provider holds during the cancel
};

class TestOperation final : public TestProvider::Operation {
 public:
  explicit TestOperation(int id, std::vector<CancelSeen>& seen) : m_id(id), m_seen(seen) {}

  uint32_t AddRef() override { return ++m_references; }
  uint32_t Release() override { return --m_references; }
  oru::result_t QueryInterface(oru::iid_t, void**) override { return oru::eNoInterface; }
  oru::result_t OnResult(const TestResult&) override { return 0; }
  oru::result_t OnError(oru::result_t) override { return 0; }

  // The provider's cancel: records, then runs what the test asked for this operation.
  oru::result_t cancel() {
    m_seen.push_back({m_id, isRegistered(), m_references});
    if (m_onCancel) m_onCancel();
    return 0;
  }
  void onCancel(std::function<void()> step) { m_onCancel = std::move(step); }
  uint32_t references() const { return m_references; }

 private:
  int m_id;
  std::vector<CancelSeen>& m_seen;
  uint32_t m_references = 1;  // the test's own
  std::function<void()> m_onCancel;
};

}  // namespace providertest

template <>
oru::result_t solvik::vesk::AsyncDataProvider<providertest::TestResult, oru::IObject, providertest::ITestCallback,
                                              providertest::TestProvider>::Cancel(Operation* operation) {
  return static_cast<providertest::TestOperation*>(operation)->cancel();
}

namespace providertest {
namespace {

using vesktest::VeskTest;

std::string addressLine(const char* text, const void* operation) {
  char line[96];
  std::snprintf(line, sizeof line, "%s0x%x", text, static_cast<unsigned>(reinterpret_cast<uintptr_t>(operation)));
  return line;
}

std::vector<std::string> linesAt700() {
  std::vector<std::string> out;
  for (auto& record : orusim::tracer().records())
    if (record.level == 700) out.push_back(record.bytes);
  return out;
}

class Provider : public VeskTest {
 protected:
  std::vector<CancelSeen> seen;
};

TEST_F(Provider, UnregistersOnlyAListedOperation) {
  TestProvider provider(&orusim::locator());
  TestOperation op(1, seen);
  provider.UnregisterOperation(&op);  // never registered: left alone, no line
  provider.RegisterOperation(&op);
  EXPECT_TRUE(op.isRegistered());
  provider.UnregisterOperation(&op);
  EXPECT_FALSE(op.isRegistered());
  provider.UnregisterOperation(&op);  // already off the list: no second line
  EXPECT_EQ(linesAt700(), (std::vector<std::string>{addressLine("vesk\tProvider registered: ", &op),
                                                    addressLine("vesk\tOperation unregistered: ", &op)}));
  EXPECT_EQ(op.references(), 1u) << "the list holds no reference";
}

TEST_F(Provider, CancelAllOverAnEmptyListWritesOnlyItsLine) {
  TestProvider provider(&orusim::locator());
  provider.CancelAll();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(linesAt700(), std::vector<std::string>{"vesk\tCancel all operations"});
}

TEST_F(Provider, CancelAllTakesEachOffWithAReferenceAndCancelsOutsideTheLock) {
  TestProvider provider(&orusim::locator());
  TestOperation first(1, seen), second(2, seen), late(3, seen);
  provider.RegisterOperation(&first);
  provider.RegisterOperation(&second);

  // While the first is being cancelled, another thread registers a third operation: it
  // gets the provider lock, so the cancel runs outside it, and CancelAll takes the late
  // one too.
  locktest::Actor other;
  bool registeredMeanwhile = false;
  first.onCancel([&] {
    auto done = other.post([&] { provider.RegisterOperation(&late); });
    registeredMeanwhile = locktest::finishes(done);
  });
  orusim::tracer().clearRecords();
  provider.CancelAll();

  EXPECT_TRUE(registeredMeanwhile) << "the provider lock was held during a cancel";
  ASSERT_EQ(seen.size(), 3u);
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].id, static_cast<int>(i) + 1) << "in list order";
    EXPECT_FALSE(seen[i].registered) << "unlinked before its cancel";
    EXPECT_EQ(seen[i].references, 2u) << "referenced during its cancel";
  }
  for (auto* op : {&first, &second, &late}) {
    EXPECT_FALSE(op->isRegistered());
    EXPECT_EQ(op->references(), 1u) << "the provider's reference dropped";
  }
  EXPECT_EQ(linesAt700(), (std::vector<std::string>{"vesk\tCancel all operations",
                                                    addressLine("vesk\tProvider registered: ", &late)}));
}

TEST_F(Provider, RefusedTracerThrowsWithItsId) {
  const uint32_t tracerReferences = orusim::tracer().references();
  orusim::locator().failService(oru::ITracer::iid, 0x8000004C);
  try {
    TestProvider provider(&orusim::locator());
    FAIL() << "built without a tracer";
  } catch (const oru::GetInterfaceException& e) {
    EXPECT_EQ(e.iid(), oru::ITracer::iid);
    EXPECT_EQ(e.code(), 0x8000004Cu);
  }
  EXPECT_EQ(orusim::tracer().references(), tracerReferences);
}

}  // namespace
}  // namespace providertest
