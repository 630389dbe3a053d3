// The "VESK" framework pools: their configuration, failed creation, task data and close.
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/tessel/pool_control.h"
#include "solvik/common/helpers/thread_pool.h"
#include "solvik/common/tessel/root.h"
#include "support/vesk_test.h"

namespace {

using tesselsim::PoolProperty;

struct Call {
  uint32_t reason;
  std::vector<uint8_t> data;  // the 4 bytes the callback saw
};

std::mutex g_lock;
std::vector<Call> g_calls;

uint32_t recordingCallback(uint32_t reason, uint32_t, uint32_t, void* taskData) {
  Call call{reason, {}};
  if (taskData) {
    auto* bytes = static_cast<const uint8_t*>(taskData);
    call.data.assign(bytes, bytes + 4);
  }
  std::lock_guard<std::mutex> g(g_lock);
  g_calls.push_back(call);
  return 0;
}

std::vector<Call> calls() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_calls;
}

std::vector<uint8_t> bytesOf(uint32_t value) {
  std::vector<uint8_t> out(4);
  std::memcpy(out.data(), &value, 4);
  return out;
}

class ThreadPoolTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    std::lock_guard<std::mutex> g(g_lock);
    g_calls.clear();
    m_livePoolsAtStart = tesselsim::livePools();
  }
  void TearDown() override {
    CVeskThreadPool::destroy(m_holder);
    EXPECT_EQ(tesselsim::livePools(), m_livePoolsAtStart) << "pool objects left open";
    VeskTest::TearDown();
  }

  CVeskThreadPool::Holder m_holder = nullptr;
  uint32_t m_livePoolsAtStart = 0;
};

TEST_F(ThreadPoolTest, CreateSetsTheSevenPropertiesInOrderAndFinishes) {
  ASSERT_EQ(CVeskThreadPool::create(m_holder, 16384, 1, 1), 0u);
  ASSERT_NE(m_holder, nullptr);

  auto pools = tesselsim::pools();
  ASSERT_EQ(pools.size(), 1u);
  EXPECT_EQ(pools[0].iid, 0xEE52u);
  EXPECT_EQ(pools[0].pluginId, 0xEE4Du);
  EXPECT_TRUE(pools[0].finished);
  const std::vector<PoolProperty> expected = {
      PoolProperty::u32(0x20401006, 16384),
      PoolProperty::buffer(0x20401002, bytesOf(3)),
      PoolProperty::u32(0x20401000, 1),
      PoolProperty::u32(0x20401001, 1),
      PoolProperty::boolean(0x2060100d, true),
      PoolProperty::boolean(0x2060100c, false),
      PoolProperty::string(0x2090100e, "VESK", -12),
  };
  ASSERT_EQ(pools[0].properties.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(pools[0].properties[i], expected[i]) << "property " << i << ": " << describe(pools[0].properties[i]);
  EXPECT_EQ(tesselsim::livePools(), m_livePoolsAtStart + 1);

  CVeskThreadPool::destroy(m_holder);
  EXPECT_EQ(m_holder, nullptr);
  EXPECT_TRUE(tesselsim::pools()[0].closed);
}

TEST_F(ThreadPoolTest, TheThreeValuesGoToTheirOwnProperties) {
  ASSERT_EQ(CVeskThreadPool::create(m_holder, 0, 0, 5), 0u);
  auto props = tesselsim::pools().at(0).properties;
  ASSERT_EQ(props.size(), 7u);
  EXPECT_EQ(props[0], PoolProperty::u32(0x20401006, 0));
  EXPECT_EQ(props[2], PoolProperty::u32(0x20401000, 0));
  EXPECT_EQ(props[3], PoolProperty::u32(0x20401001, 5));
}

struct CreateFailure {
  const char* name;
  bool atFinish;
  uint32_t code;
};
void PrintTo(const CreateFailure& c, std::ostream* os) { *os << c.name; }

class ThreadPoolCreateFailureTest : public ThreadPoolTest, public ::testing::WithParamInterface<CreateFailure> {};

TEST_P(ThreadPoolCreateFailureTest, LeavesTheHolderNullAndNoLiveObject) {
  const CreateFailure& c = GetParam();
  m_holder = reinterpret_cast<CVeskThreadPool::Holder>(0x1234);  // whatever was there is replaced
  if (c.atFinish)
    tesselsim::failPoolFinish(c.code);
  else
    tesselsim::failPoolCreate(c.code);
  EXPECT_EQ(CVeskThreadPool::create(m_holder, 16384, 1, 1), c.code);
  EXPECT_EQ(m_holder, nullptr);
  EXPECT_EQ(tesselsim::livePools(), m_livePoolsAtStart);
  for (auto& pool : tesselsim::pools()) EXPECT_TRUE(pool.closed);
}

INSTANTIATE_TEST_SUITE_P(Failures, ThreadPoolCreateFailureTest,
                         ::testing::Values(CreateFailure{"Create", false, 0x80000041},
                                           CreateFailure{"CreateNotFound", false, 0x8000004C},
                                           CreateFailure{"Finish", true, 0x80000046},
                                           CreateFailure{"FinishUnexpected", true, 0x80000040}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThreadPoolTest, CreateWithoutRootIsNotInitialized) {
  tessel::SetRoot(nullptr);
  EXPECT_EQ(CVeskThreadPool::create(m_holder, 16384, 1, 1), 0x8000006Bu);
  EXPECT_EQ(m_holder, nullptr);
  EXPECT_TRUE(tesselsim::pools().empty());
}

TEST_F(ThreadPoolTest, CallbackGetsReasonThreeAndTheBytesAsTheyWereAtAddTask) {
  tesselsim::setPoolsDeterministic(true);
  ASSERT_EQ(CVeskThreadPool::create(m_holder, 0, 0, 1), 0u);
  uint32_t datum = 0xA1B2C3D4;
  ASSERT_EQ(CVeskThreadPool::AddTask(m_holder, &recordingCallback, &datum), 0u);
  datum = 0;  // the pool keeps its own copy
  EXPECT_TRUE(calls().empty()) << "a deterministic pool runs nothing before it is told";

  EXPECT_EQ(tesselsim::runPoolTasks(m_holder), 1u);
  auto seen = calls();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].reason, 3u);
  EXPECT_EQ(seen[0].data, bytesOf(0xA1B2C3D4));
  EXPECT_TRUE(traceTexts().empty());
}

TEST_F(ThreadPoolTest, AddTaskWithoutPoolIsNotInitializedAndLogsNothing) {
  uint32_t datum = 1;
  EXPECT_EQ(CVeskThreadPool::AddTask(m_holder, &recordingCallback, &datum), 0x8000006Bu);
  EXPECT_TRUE(traceTexts().empty());
  EXPECT_TRUE(calls().empty());
}

TEST_F(ThreadPoolTest, RefusedTaskIsLoggedAndNeverRuns) {
  tesselsim::setPoolsDeterministic(true);
  ASSERT_EQ(CVeskThreadPool::create(m_holder, 0, 0, 1), 0u);
  tesselsim::failPoolAddTask(0x80000041);
  uint32_t datum = 7;
  EXPECT_EQ(CVeskThreadPool::AddTask(m_holder, &recordingCallback, &datum), 0x80000040u);
  EXPECT_EQ(traceTexts(300), std::vector<std::string>{"vesk\tCVeskThreadPool::AddTask: AddTask FAIL"});
  CVeskThreadPool::destroy(m_holder);
  EXPECT_TRUE(calls().empty());
}

TEST_F(ThreadPoolTest, DestroyRunsWhatWasQueuedThenRefusesNothingFurther) {
  tesselsim::setPoolsDeterministic(true);
  ASSERT_EQ(CVeskThreadPool::create(m_holder, 0, 0, 1), 0u);
  for (uint32_t i = 1; i <= 3; ++i) ASSERT_EQ(CVeskThreadPool::AddTask(m_holder, &recordingCallback, &i), 0u);
  CVeskThreadPool::destroy(m_holder);
  EXPECT_EQ(m_holder, nullptr);
  auto seen = calls();
  ASSERT_EQ(seen.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].reason, 3u);
    EXPECT_EQ(seen[i].data, bytesOf(i + 1));
  }
  auto pool = tesselsim::pools().at(0);
  EXPECT_TRUE(pool.closed);
  EXPECT_EQ(pool.tasksRun, 3u);
  EXPECT_EQ(pool.pending, 0u);

  // The holder is empty now: a further task is refused before any pool is asked.
  uint32_t datum = 9;
  EXPECT_EQ(CVeskThreadPool::AddTask(m_holder, &recordingCallback, &datum), 0x8000006Bu);
  CVeskThreadPool::destroy(m_holder);  // nothing to do
}

TEST_F(ThreadPoolTest, PoolWithItsOwnThreadRunsEveryTaskBeforeCloseReturns) {
  ASSERT_EQ(CVeskThreadPool::create(m_holder, 16384, 1, 1), 0u);
  constexpr uint32_t kTasks = 50;
  for (uint32_t i = 0; i < kTasks; ++i) ASSERT_EQ(CVeskThreadPool::AddTask(m_holder, &recordingCallback, &i), 0u);
  CVeskThreadPool::destroy(m_holder);
  auto seen = calls();
  ASSERT_EQ(seen.size(), kTasks);
  std::vector<bool> got(kTasks);
  for (auto& call : seen) {
    EXPECT_EQ(call.reason, 3u);
    uint32_t value;
    std::memcpy(&value, call.data.data(), 4);
    ASSERT_LT(value, kTasks);
    got[value] = true;
  }
  for (uint32_t i = 0; i < kTasks; ++i) EXPECT_TRUE(got[i]) << "task " << i << " lost";
}

}  // namespace

namespace {

tessel::IThreadPoolObject* g_closingPool = nullptr;
uint32_t g_addDuringClose = 0;

uint32_t addsDuringClose(uint32_t reason, uint32_t, uint32_t, void*) {
  uint32_t datum = 0;
  g_addDuringClose = g_closingPool->AddTask(nullptr, &recordingCallback, &datum, 4, 0);
  return 0;
}

TEST_F(ThreadPoolTest, ClosingPoolRefusesNewTasksFromTheQueuedOnes) {
  tesselsim::setPoolsDeterministic(true);
  ASSERT_EQ(CVeskThreadPool::create(m_holder, 0, 0, 1), 0u);
  g_closingPool = m_holder;
  uint32_t datum = 1;
  ASSERT_EQ(CVeskThreadPool::AddTask(m_holder, &addsDuringClose, &datum), 0u);
  CVeskThreadPool::destroy(m_holder);
  EXPECT_NE(g_addDuringClose, 0u);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(tesselsim::pools().at(0).tasksAdded, 1u);
}

}  // namespace
