#include "solvik/common/helpers/spin_rw_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "locks/actor.h"
#include "support/vesk_test.h"

namespace {

using locktest::Actor;
using locktest::finishes;
using locktest::isReady;
using locktest::waitUntil;
using solvik::SpinRwLock;

// Counts the yields (Sleep(0)) of each thread and, when a lock is watched, the lock
// words seen while the yielding thread is inside Sleep.
class YieldProbe {
 public:
  explicit YieldProbe(const SpinRwLock* watched = nullptr) : m_watched(watched) {
    winsim::setSleepHook([this](DWORD ms) {
      if (ms != 0) return;
      std::lock_guard<std::mutex> g(m_lock);
      ++m_yields[GetCurrentThreadId()];
      if (m_watched) m_words.push_back(m_watched->value());
    });
  }
  ~YieldProbe() { winsim::setSleepHook(nullptr); }

  uint32_t yields(DWORD thread) {
    std::lock_guard<std::mutex> g(m_lock);
    return m_yields[thread];
  }
  std::vector<uint32_t> takeWords() {
    std::lock_guard<std::mutex> g(m_lock);
    return std::exchange(m_words, {});
  }

 private:
  const SpinRwLock* m_watched;
  std::mutex m_lock;
  std::map<DWORD, uint32_t> m_yields;
  std::vector<uint32_t> m_words;
};

// A thread that is yielding again and again is waiting for the lock.
bool keepsYielding(YieldProbe& probe, const Actor& actor) {
  const DWORD id = actor.threadId();
  const uint32_t seen = probe.yields(id);
  return waitUntil([&] { return probe.yields(id) >= seen + 2; });
}

class SpinRwLockTest : public vesktest::VeskTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    solvik::spinLockSpinCount = GetParam();
  }
  void TearDown() override {
    solvik::spinLockSpinCount = 0;
    VeskTest::TearDown();
  }
};

INSTANTIATE_TEST_SUITE_P(SpinCounts, SpinRwLockTest, ::testing::Values(0u, 4000u),
                         [](const auto& info) { return "spin" + std::to_string(info.param); });

// Two readers hold; an announced writer (played on the word, since a real one steps
// back while it yields) turns a third reader away although only readers hold the lock;
// the writer gets the lock when the two leave, and the third reader follows the writer.
TEST_P(SpinRwLockTest, AnnouncedWriterTurnsNewReadersAway) {
  SpinRwLock lock;
  YieldProbe probe(&lock);
  Actor r1, r2, r3;
  r1.post([&] { lock.lockShared(); }).get();
  r2.post([&] { lock.lockShared(); }).get();
  EXPECT_EQ(lock.value(), 0x00000002u);

  lock.word().fetch_add(SpinRwLock::kWriter);
  EXPECT_EQ(lock.value(), 0x00010002u);

  std::atomic<bool> r3Holds{false};
  auto r3Took = r3.post([&] {
    lock.lockShared();
    r3Holds = true;
  });
  ASSERT_TRUE(keepsYielding(probe, r3));
  EXPECT_FALSE(r3Holds);
  // While it yields, the waiting reader is not counted: it never holds up the writer.
  for (uint32_t word : probe.takeWords()) EXPECT_EQ(word, 0x00010002u);

  r1.post([&] { lock.unlockShared(); }).get();
  r2.post([&] { lock.unlockShared(); }).get();
  // The writer's test: no reader left, so it holds the lock.
  ASSERT_TRUE(waitUntil([&] { return lock.value() == 0x00010000u; }));
  ASSERT_TRUE(keepsYielding(probe, r3));
  EXPECT_FALSE(r3Holds);
  EXPECT_FALSE(isReady(r3Took));

  lock.word().fetch_sub(SpinRwLock::kWriter);
  ASSERT_TRUE(finishes(r3Took));
  EXPECT_TRUE(r3Holds);
  EXPECT_EQ(lock.value(), 0x00000001u);
  r3.post([&] { lock.unlockShared(); }).get();
  EXPECT_EQ(lock.value(), 0u);
}

// A writer waits for the readers and for the writer ahead of it; readers wait for a
// writer; each gets the lock once the holder leaves.
TEST_P(SpinRwLockTest, HoldersExcludeEachOther) {
  SpinRwLock lock;
  YieldProbe probe;
  Actor r1, w1, w2, r2;

  r1.post([&] { lock.lockShared(); }).get();
  auto w1Took = w1.post([&] { lock.lockExclusive(); });
  ASSERT_TRUE(keepsYielding(probe, w1));
  EXPECT_FALSE(isReady(w1Took));
  r1.post([&] { lock.unlockShared(); }).get();
  ASSERT_TRUE(finishes(w1Took));
  EXPECT_EQ(lock.value(), 0x00010000u);

  auto w2Took = w2.post([&] { lock.lockExclusive(); });
  ASSERT_TRUE(keepsYielding(probe, w2));
  EXPECT_FALSE(isReady(w2Took));
  w1.post([&] { lock.unlockExclusive(); }).get();
  ASSERT_TRUE(finishes(w2Took));
  EXPECT_EQ(lock.value(), 0x00010000u);

  auto r2Took = r2.post([&] { lock.lockShared(); });
  ASSERT_TRUE(keepsYielding(probe, r2));
  EXPECT_FALSE(isReady(r2Took));
  w2.post([&] { lock.unlockExclusive(); }).get();
  ASSERT_TRUE(finishes(r2Took));
  EXPECT_EQ(lock.value(), 0x00000001u);
  r2.post([&] { lock.unlockShared(); }).get();
  EXPECT_EQ(lock.value(), 0u);
}

TEST_P(SpinRwLockTest, UncontendedHoldersChangeOnlyTheirHalfAndNeverYield) {
  SpinRwLock lock;
  YieldProbe probe;
  {
    SpinRwLock::SharedHolder hold(lock);
    EXPECT_EQ(lock.value(), 0x00000001u);
  }
  EXPECT_EQ(lock.value(), 0u);
  {
    SpinRwLock::ExclusiveHolder hold(lock);
    EXPECT_EQ(lock.value(), 0x00010000u);
  }
  EXPECT_EQ(lock.value(), 0u);
  EXPECT_EQ(probe.yields(GetCurrentThreadId()), 0u);
}

TEST_P(SpinRwLockTest, HolderReleasesWhenLeftByAnException) {
  SpinRwLock lock;
  EXPECT_THROW(
      {
        SpinRwLock::ExclusiveHolder hold(lock);
        throw std::runtime_error("leave");
      },
      std::runtime_error);
  EXPECT_EQ(lock.value(), 0u);
}

// Readers check, under the shared hold, a pair that writers change one half at a time
// under the exclusive hold; a torn pair or a lost increment means the lock let two in.
TEST_P(SpinRwLockTest, BoundedStressKeepsWritersAlone) {
  constexpr int kWriters = 3, kReaders = 5, kRounds = 4000;
  SpinRwLock lock;
  uint64_t first = 0, second = 0;
  std::atomic<int> torn{0}, insideWriters{0}, overlap{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w)
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        SpinRwLock::ExclusiveHolder hold(lock);
        if (insideWriters.fetch_add(1) != 0) overlap.fetch_add(1);
        ++first;
        if ((i & 7) == 0) std::this_thread::yield();
        ++second;
        insideWriters.fetch_sub(1);
      }
    });
  for (int r = 0; r < kReaders; ++r)
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        SpinRwLock::SharedHolder hold(lock);
        if (insideWriters.load() != 0) overlap.fetch_add(1);
        if (first != second) torn.fetch_add(1);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(overlap.load(), 0);
  EXPECT_EQ(first, uint64_t(kWriters) * kRounds);
  EXPECT_EQ(second, first);
  EXPECT_EQ(lock.value(), 0u);
}

#if VESK_CHECKED_BUILD

// The nesting check of checked builds.
class SpinRwLockNestingTest : public vesktest::VeskTest {
 protected:
  struct Reported {
    std::string what;
  };
  static void throwReport(const char* what, const SpinRwLock*) { throw Reported{what}; }

  void SetUp() override {
    VeskTest::SetUp();
    solvik::setLockNestingHandler(&throwReport);
  }
  void TearDown() override {
    solvik::setLockNestingHandler(nullptr);
    VeskTest::TearDown();
  }
};

struct NestCase {
  bool heldExclusive;
  bool askExclusive;
  const char* what;
};

class SpinRwLockNestedAcquisition : public SpinRwLockNestingTest,
                                    public ::testing::WithParamInterface<NestCase> {};

INSTANTIATE_TEST_SUITE_P(
    Modes, SpinRwLockNestedAcquisition,
    ::testing::Values(
        NestCase{false, false, "nested shared acquisition of a lock held shared by this thread"},
        NestCase{false, true, "nested exclusive acquisition of a lock held shared by this thread"},
        NestCase{true, false, "nested shared acquisition of a lock held exclusively by this thread"},
        NestCase{true, true, "nested exclusive acquisition of a lock held exclusively by this thread"}),
    [](const auto& info) {
      return std::string(info.param.heldExclusive ? "Exclusive" : "Shared") + "Then" +
             (info.param.askExclusive ? "Exclusive" : "Shared");
    });

TEST_P(SpinRwLockNestedAcquisition, IsReportedBeforeTheWordChanges) {
  const NestCase& c = GetParam();
  SpinRwLock lock;
  auto take = [&](bool exclusive) { exclusive ? lock.lockExclusive() : lock.lockShared(); };
  take(c.heldExclusive);
  const uint32_t held = lock.value();
  const uint32_t reportsBefore = solvik::lockNestingReports();
  try {
    take(c.askExclusive);
    ADD_FAILURE() << "the nested acquisition went through";
  } catch (const Reported& r) {
    EXPECT_EQ(r.what, c.what);
  }
  EXPECT_EQ(solvik::lockNestingReports(), reportsBefore + 1);
  EXPECT_EQ(lock.value(), held);
  EXPECT_TRUE(lock.heldByCurrentThread());
  EXPECT_EQ(lock.heldExclusiveByCurrentThread(), c.heldExclusive);
  c.heldExclusive ? lock.unlockExclusive() : lock.unlockShared();
  EXPECT_EQ(lock.value(), 0u);
  EXPECT_EQ(solvik::spinLocksHeldByCurrentThread(), 0u);
}

// Holds that are not nested on one word stay silent: a tree then its items one after
// the other, released out of order, the same word shared by two threads.
TEST_F(SpinRwLockNestingTest, DistinctWordsAndOtherThreadsAreNotNesting) {
  const uint32_t reportsBefore = solvik::lockNestingReports();
  SpinRwLock tree, item1, item2;
  {
    SpinRwLock::SharedHolder treeHold(tree);
    { SpinRwLock::ExclusiveHolder itemHold(item1); }
    { SpinRwLock::ExclusiveHolder itemHold(item1); }
    SpinRwLock::SharedHolder itemHold(item2);
    EXPECT_EQ(solvik::spinLocksHeldByCurrentThread(), 2u);
  }
  item1.lockShared();
  item2.lockShared();
  item1.unlockShared();
  item2.unlockShared();
  {
    Actor other;
    SpinRwLock::SharedHolder mine(tree);
    other.post([&] { tree.lockShared(); }).get();
    EXPECT_EQ(tree.value(), 2u);
    other.post([&] { tree.unlockShared(); }).get();
  }
  EXPECT_EQ(solvik::lockNestingReports(), reportsBefore);
  EXPECT_EQ(solvik::spinLocksHeldByCurrentThread(), 0u);
  EXPECT_EQ(tree.value() | item1.value() | item2.value(), 0u);
}

TEST_F(SpinRwLockNestingTest, ReleaseByAThreadThatDoesNotHoldIsReported) {
  SpinRwLock lock;
  Actor holder;
  holder.post([&] { lock.lockShared(); }).get();
  try {
    lock.unlockShared();
    ADD_FAILURE() << "a foreign release went through";
  } catch (const Reported& r) {
    EXPECT_EQ(r.what, "shared release of a lock this thread does not hold");
  }
  EXPECT_EQ(lock.value(), 1u);
  holder.post([&] { lock.unlockShared(); }).get();
  EXPECT_EQ(lock.value(), 0u);
}

using SpinRwLockNestingDeathTest = SpinRwLockNestingTest;

TEST_F(SpinRwLockNestingDeathTest, DefaultHandlerAbortsWithTheDescription) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  solvik::setLockNestingHandler(nullptr);
  EXPECT_DEATH(
      {
        SpinRwLock lock;
        lock.lockExclusive();
        lock.lockShared();
      },
      "nested shared acquisition of a lock held exclusively by this thread");
}

#endif  // VESK_CHECKED_BUILD

}  // namespace
