#include "solvik/common/oru/rw_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "locks/actor.h"
#include "locks/events.h"
#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/lock_traits.h"
#include "solvik/common/oru/result_codes.h"
#include "support/vesk_test.h"

namespace oru {
void PrintTo(const RwLock::Counts& c, std::ostream* os) {
  *os << "{waiting readers " << c.waitingReaders << ", waiting writers " << c.waitingWriters << ", state " << c.state
      << ", owner 0x" << std::hex << c.owner << std::dec << "}";
}
}  // namespace oru

namespace {

using locktest::Actor;
using locktest::finishes;
using locktest::isReady;
using oru::RwLock;
using Traits = oru::lock_traits<oru::RwLock>;

constexpr uint32_t kNone = RwLock::kNoOwner;

// Waits until the lock's counts show `want`. A waiter of this lock enters itself in the
// counts under the lock's critical section and then blocks in a kernel wait, and the
// simulated Windows raises no event for either, so this one wait looks at the counts
// again and again. It waits for the counts, never for a time: it ends as soon as they
// are right, and fails the test after kPatience.
[[nodiscard]] bool countsBecome(RwLock& lock, const std::function<bool(const RwLock::Counts&)>& want) {
  const auto deadline = std::chrono::steady_clock::now() + locktest::kPatience;
  while (!want(lock.counts())) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

class RwLockTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    m_lock = std::make_unique<RwLock>();
    ASSERT_EQ(m_lock->init(), 0u);
  }
  void TearDown() override {
    m_lock.reset();
    VeskTest::TearDown();
  }
  RwLock& lock() { return *m_lock; }
  RwLock::Counts counts() { return m_lock->counts(); }

  std::unique_ptr<RwLock> m_lock;
};

TEST_F(RwLockTest, InitLeavesAFreeLockWithTwoSemaphores) {
  EXPECT_EQ(counts(), (RwLock::Counts{0, 0, 0, kNone}));
  EXPECT_NE(lock().readerSemaphore(), nullptr);
  EXPECT_NE(lock().writerSemaphore(), nullptr);
  EXPECT_NE(lock().readerSemaphore(), lock().writerSemaphore());
}

// Readers R1 and R2 hold; writer W waits; reader R3 waits behind the writer although
// only readers hold; the readers' release wakes W, W's release wakes R3.
TEST_F(RwLockTest, WaitingWriterGoesBeforeALaterReader) {
  Actor r1, r2, w, r3;
  EXPECT_EQ(r1.post([&] { return Traits::lock_shared(lock()), 0; }).get(), 0);
  EXPECT_EQ(r2.post([&] { return lock().lock_shared(); }).get(), 0u);
  EXPECT_EQ(counts(), (RwLock::Counts{0, 0, 2, kNone}));

  auto wTook = w.post([&] { return lock().lock(); });
  ASSERT_TRUE(countsBecome(lock(), [](const auto& c) { return c.waitingWriters == 1; }));
  // Held by readers and first in line: W is already named the owner.
  EXPECT_EQ(counts(), (RwLock::Counts{0, 1, 2, w.threadId()}));

  auto r3Took = r3.post([&] { return lock().lock_shared(); });
  ASSERT_TRUE(countsBecome(lock(), [](const auto& c) { return c.waitingReaders == 1; }));
  EXPECT_EQ(counts(), (RwLock::Counts{1, 1, 2, w.threadId()}));

  EXPECT_EQ(r1.post([&] { return lock().unlock(); }).get(), 0u);
  EXPECT_EQ(counts(), (RwLock::Counts{1, 1, 1, w.threadId()}));
  EXPECT_FALSE(isReady(wTook));

  EXPECT_EQ(r2.post([&] { return lock().unlock(); }).get(), 0u);
  ASSERT_TRUE(finishes(wTook));
  EXPECT_EQ(wTook.get(), 0u);
  EXPECT_EQ(counts(), (RwLock::Counts{1, 0, -1, w.threadId()}));
  EXPECT_FALSE(isReady(r3Took));

  EXPECT_EQ(w.post([&] { return lock().unlock(); }).get(), 0u);
  ASSERT_TRUE(finishes(r3Took));
  EXPECT_EQ(r3Took.get(), 0u);
  EXPECT_EQ(counts(), (RwLock::Counts{0, 0, 1, kNone}));

  EXPECT_EQ(r3.post([&] { return lock().unlock(); }).get(), 0u);
  EXPECT_EQ(counts(), (RwLock::Counts{0, 0, 0, kNone}));
}

// A writer's release hands the lock to a waiting writer before readers that came first,
// then all waiting readers are let in at once.
TEST_F(RwLockTest, ReleaseOfAWriterPrefersWritersThenWakesAllReaders) {
  Actor w1, ra, rb, w2;
  EXPECT_EQ(w1.post([&] { return lock().lock(); }).get(), 0u);
  EXPECT_EQ(counts(), (RwLock::Counts{0, 0, -1, w1.threadId()}));

  auto raTook = ra.post([&] { return lock().lock_shared(); });
  auto rbTook = rb.post([&] { return lock().lock_shared(); });
  ASSERT_TRUE(countsBecome(lock(), [](const auto& c) { return c.waitingReaders == 2; }));
  auto w2Took = w2.post([&] { return lock().lock(); });
  ASSERT_TRUE(countsBecome(lock(), [](const auto& c) { return c.waitingWriters == 1; }));
  // Held by a writer: W2 is not named owner while it waits.
  EXPECT_EQ(counts(), (RwLock::Counts{2, 1, -1, w1.threadId()}));

  EXPECT_EQ(w1.post([&] { return lock().unlock(); }).get(), 0u);
  ASSERT_TRUE(finishes(w2Took));
  EXPECT_EQ(counts(), (RwLock::Counts{2, 0, -1, w2.threadId()}));
  EXPECT_FALSE(isReady(raTook));
  EXPECT_FALSE(isReady(rbTook));

  EXPECT_EQ(w2.post([&] { return lock().unlock(); }).get(), 0u);
  ASSERT_TRUE(finishes(raTook));
  ASSERT_TRUE(finishes(rbTook));
  EXPECT_EQ(counts(), (RwLock::Counts{0, 0, 2, kNone}));
  ra.post([&] { return lock().unlock(); }).get();
  rb.post([&] { return lock().unlock(); }).get();
  EXPECT_EQ(counts(), (RwLock::Counts{0, 0, 0, kNone}));
}

struct FailedWaitCase {
  const char* name;
  bool exclusive;
  DWORD waitResult;
  DWORD lastError;
  oru::result_t code;
};

class RwLockFailedWait : public RwLockTest, public ::testing::WithParamInterface<FailedWaitCase> {};

INSTANTIATE_TEST_SUITE_P(
    Waits, RwLockFailedWait,
    ::testing::Values(FailedWaitCase{"WriterAbandoned", true, WAIT_ABANDONED, 0, 0x80010106},
                      FailedWaitCase{"ReaderAbandoned", false, WAIT_ABANDONED, 0, 0x80010106},
                      FailedWaitCase{"WriterFailed", true, WAIT_FAILED, ERROR_INVALID_HANDLE, 0x80010101},
                      FailedWaitCase{"ReaderFailed", false, WAIT_FAILED, ERROR_ACCESS_DENIED, 0x80000045},
                      // A failed wait without a last error still reads as a failure.
                      FailedWaitCase{"WriterFailedNoError", true, WAIT_FAILED, 0, 0x80010100}),
    [](const auto& info) { return std::string(info.param.name); });

// The adapter throws with its own source and line 58 and the wait's code; the waiter
// gives its waiting count back, so the lock goes on serving later callers.
TEST_P(RwLockFailedWait, AcquireThrowsAndStallsNoLaterCaller) {
  const FailedWaitCase& c = GetParam();
  Actor holder, later;
  // The lock is held in the other mode, so the failing caller has to wait.
  EXPECT_EQ(holder.post([&] { return c.exclusive ? lock().lock_shared() : lock().lock(); }).get(), 0u);
  winsim::injectWait(c.exclusive ? lock().writerSemaphore() : lock().readerSemaphore(), c.waitResult, c.lastError);

  try {
    c.exclusive ? Traits::lock(lock()) : Traits::lock_shared(lock());
    ADD_FAILURE() << "the failed wait did not throw";
  } catch (const oru::CheckResultFailedException& e) {
    EXPECT_STREQ(e.file(), "oru/system/sync/lock_traits");
    EXPECT_EQ(e.line(), 58);
    EXPECT_EQ(e.code(), c.code);
  }
  const int32_t heldState = c.exclusive ? 1 : -1;
  const uint32_t heldOwner = c.exclusive ? kNone : holder.threadId();
  EXPECT_EQ(counts(), (RwLock::Counts{0, 0, heldState, heldOwner}));

  if (c.exclusive) {
    // A later reader is not held back by a writer that is no longer waiting.
    auto took = later.post([&] { return lock().lock_shared(); });
    ASSERT_TRUE(finishes(took));
    EXPECT_EQ(took.get(), 0u);
    EXPECT_EQ(counts(), (RwLock::Counts{0, 0, 2, kNone}));
    later.post([&] { return lock().unlock(); }).get();
    holder.post([&] { return lock().unlock(); }).get();
  } else {
    // The writer's release counts in no phantom reader: the lock ends up free.
    holder.post([&] { return lock().unlock(); }).get();
    EXPECT_EQ(counts(), (RwLock::Counts{0, 0, 0, kNone}));
    auto took = later.post([&] { return lock().lock_shared(); });
    ASSERT_TRUE(finishes(took));
    EXPECT_EQ(took.get(), 0u);
    later.post([&] { return lock().unlock(); }).get();
  }
  EXPECT_EQ(counts(), (RwLock::Counts{0, 0, 0, kNone}));
  EXPECT_EQ(lock().lock(), 0u);
  EXPECT_EQ(lock().unlock(), 0u);
}

struct FailedCreationCase {
  const char* name;
  uint32_t failingCreation;  // 1 the reader semaphore, 2 the writer semaphore
  DWORD error;
  oru::result_t code;
};

class RwLockFailedCreation : public vesktest::VeskTest, public ::testing::WithParamInterface<FailedCreationCase> {};

INSTANTIATE_TEST_SUITE_P(
    Semaphores, RwLockFailedCreation,
    ::testing::Values(FailedCreationCase{"ReaderOutOfMemory", 1, ERROR_NOT_ENOUGH_MEMORY, 0x80000041},
                      FailedCreationCase{"WriterOutOfMemory", 2, ERROR_NOT_ENOUGH_MEMORY, 0x80000041},
                      FailedCreationCase{"WriterAccessDenied", 2, ERROR_ACCESS_DENIED, 0x80000045},
                      FailedCreationCase{"WriterUnlistedError", 2, 1816, 0x80010100},
                      FailedCreationCase{"ReaderNoError", 1, ERROR_SUCCESS, 0x80010100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(RwLockFailedCreation, GivesTheMappedCodeAndLeavesNoHandle) {
  const FailedCreationCase& c = GetParam();
  const uint32_t handlesBefore = winsim::openHandleCount();
  {
    RwLock lock;
    winsim::failSemaphoreCreation(c.failingCreation, c.error);
    EXPECT_EQ(lock.init(), c.code);
    EXPECT_EQ(winsim::openHandleCount(), handlesBefore);
    EXPECT_EQ(lock.readerSemaphore(), nullptr);
    EXPECT_EQ(lock.writerSemaphore(), nullptr);
  }
  // The destructor closed nothing twice (the fixture fails on a stand-in fault).
  EXPECT_EQ(winsim::openHandleCount(), handlesBefore);
}

// Holders through the adapters: writers change a pair one half at a time, readers check
// it; bounded, for the sanitizer build. A writer now and then gives the processor away
// inside its hold, so that readers try while it is in; no check depends on whether
// they did.
TEST_F(RwLockTest, BoundedStressThroughHolders) {
  constexpr int kWriters = 2, kReaders = 4, kRounds = 400;
  uint64_t first = 0, second = 0;
  std::atomic<int> torn{0};
  locktest::StartLine start(kWriters + kReaders);
  std::atomic<int> late{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w)
    threads.emplace_back([&] {
      if (!start.arrive()) late.fetch_add(1);
      for (int i = 0; i < kRounds; ++i) {
        RwLock::ExclusiveHolder hold(lock());
        ++first;
        if ((i & 15) == 0) std::this_thread::yield();
        ++second;
      }
    });
  for (int r = 0; r < kReaders; ++r)
    threads.emplace_back([&] {
      if (!start.arrive()) late.fetch_add(1);
      for (int i = 0; i < kRounds; ++i) {
        RwLock::SharedHolder hold(lock());
        if (first != second) torn.fetch_add(1);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(late.load(), 0) << "threads that never saw the others start";
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(first, uint64_t(kWriters) * kRounds);
  EXPECT_EQ(second, first);
  EXPECT_EQ(counts(), (RwLock::Counts{0, 0, 0, kNone}));
}

}  // namespace
