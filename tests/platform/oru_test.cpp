// The component-framework stand-in: locator, allocator, tracer, thread pools.
#include <atomic>
#include <cstring>

#include "support/vesk_test.h"

namespace {

using vesktest::VeskTest;

class OruStandIn : public VeskTest {};

TEST_F(OruStandIn, LocatorGivesOneReferenceOrTheInjectedCode) {
  auto& sl = orusim::locator();
  uint32_t before = orusim::tracer().references();
  void* out = nullptr;
  ASSERT_EQ(sl.GetInterface(oru::ITracer::iid, 0, &out), 0u);
  EXPECT_EQ(out, static_cast<oru::ITracer*>(&orusim::tracer()));
  EXPECT_EQ(orusim::tracer().references(), before + 1);
  static_cast<oru::ITracer*>(out)->Release();

  sl.failService(oru::ITracer::iid, 0x80000045);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(sl.GetInterface(oru::ITracer::iid, 0, &out), 0x80000045u);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(orusim::tracer().references(), before);
  EXPECT_EQ(sl.GetInterface(0x12345678, 0, &out), oru::eNoInterface);
}

TEST_F(OruStandIn, TracerGrowsAHeldBufferKeepingItsContents) {
  auto& t = orusim::tracer();
  char* buffer = nullptr;
  ASSERT_EQ(t.GetRecordBuffer(500, &buffer, 512), 0u);
  std::memcpy(buffer, "vesk\tabc", 8);
  ASSERT_EQ(t.GetRecordBuffer(1000, &buffer, 1024), 0u);
  EXPECT_EQ(std::memcmp(buffer, "vesk\tabc", 8), 0);
  t.refuseNextGrowth();
  char* kept = buffer;
  EXPECT_NE(t.GetRecordBuffer(1000, &buffer, 2048), 0u);
  EXPECT_EQ(buffer, kept);
  ASSERT_EQ(t.Commit(buffer, 8), 0u);
  auto records = t.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, 500u);
  EXPECT_EQ(records[0].bytes, "vesk\tabc");
  EXPECT_EQ(t.outstandingBuffers(), 0u);
}

TEST_F(OruStandIn, TracerRefusesALevelThatIsOff) {
  auto& t = orusim::tracer();
  t.setLevelEnabled(700, false);
  char* buffer = reinterpret_cast<char*>(1);
  EXPECT_NE(t.GetRecordBuffer(700, &buffer, 512), 0u);
  EXPECT_EQ(buffer, nullptr);
}

TEST_F(OruStandIn, AllocatorCountsAndFails) {
  auto& a = orusim::allocator();
  uint32_t before = a.liveBlocks();
  void* block = a.Allocate(32);
  EXPECT_EQ(a.liveBlocks(), before + 1);
  a.failAllocation(1);
  EXPECT_EQ(a.Allocate(8), nullptr);
  a.Free(block);
  EXPECT_EQ(a.liveBlocks(), before);
}

class CountingTask final : public orusim::Counted<oru::IThreadPoolTask> {
 public:
  oru::result_t QueryInterface(oru::iid_t, void**) override { return oru::eNoInterface; }
  oru::result_t Run() override {
    ++runs;
    return 0;
  }
  std::atomic<int> runs{0};
};

TEST_F(OruStandIn, PoolRunsEachTaskOnceAndHoldsItMeanwhile) {
  oru::ThreadPoolConfig config{1, 1, -1, 2000, 0};
  oru::IThreadPool* pool = nullptr;
  ASSERT_EQ(orusim::threadPools().CreatePool(&config, 0, &pool), 0u);
  CountingTask tasks[8];
  for (auto& t : tasks) ASSERT_EQ(pool->AddTask(&t, 0), 0u);
  ASSERT_EQ(pool->WaitForAllTasks(), 0u);
  for (auto& t : tasks) {
    EXPECT_EQ(t.runs.load(), 1);
    EXPECT_EQ(t.references(), 0u);
  }
  pool->Release();
}

TEST_F(OruStandIn, CancelThenWaitLeavesNoTaskRunning) {
  orusim::threadPools().setDeterministic(true);
  oru::ThreadPoolConfig config{1, 1, -1, 2000, 0};
  oru::IThreadPool* pool = nullptr;
  ASSERT_EQ(orusim::threadPools().CreatePool(&config, 0, &pool), 0u);
  auto* sim = orusim::threadPools().pools().back();
  CountingTask first, second, third;
  pool->AddTask(&first, 0);
  pool->AddTask(&second, 0);
  pool->AddTask(&third, 0);
  EXPECT_TRUE(sim->runOne());
  EXPECT_EQ(pool->CancelAllTasks(), 0u);
  EXPECT_EQ(pool->WaitForAllTasks(), 0u);
  EXPECT_EQ(first.runs.load(), 1);
  EXPECT_EQ(second.runs.load(), 0);
  EXPECT_EQ(third.runs.load(), 0);
  EXPECT_EQ(second.references(), 0u) << "a cancelled task is released";
  EXPECT_EQ(sim->pending(), 0u);
  pool->Release();
}

}  // namespace
