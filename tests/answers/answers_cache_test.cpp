/*
 * Checks that AnswersCache keeps a separate answer for each combination of pid, res and action,
 * drops it from view after its time-out, and logs what it did. The fixture owns the cache and
 * remembers the simulated time at the start, so tests place the clock relative to it and ask
 * through one lookup helper. Trace lines gather as the cache works, so tests clear them before
 * comparing a step's exact output. The last test leaves the clock alone and runs a writer, an
 * eraser and two readers against one cache.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "config/store/AnswersCache.h"
#include "solvik/common/helpers/spin_rw_lock.h"
#include "support/vesk_test.h"

namespace {

using solvik::vesk::AnswersCache;

// One unit is 100 nanoseconds, so a millisecond is 10000 of them.
constexpr uint64_t kTicksPerMs = 10000;  // FILETIME units

class AnswersCacheTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    m_start = winsim::systemTime();
  }
  void TearDown() override {
#if VESK_CHECKED_BUILD
    // Compares with the count taken when the fixture was constructed, so the test fails if the
    // cache's use of its lock caused a new nesting report.
    EXPECT_EQ(solvik::lockNestingReports(), m_nestingReports);
#endif
    VeskTest::TearDown();
  }

  // The answer, or 0xDEAD when there is none (the out value must stay untouched then).
  uint32_t lookup(uint32_t pid, uint32_t res, int32_t action) {
    // The marker ties the result to the out value: a miss that writes to it, or a hit that leaves
    // it alone, fails here. Tests must therefore not store 0xDEAD as an answer.
    uint32_t answer = 0xDEAD;
    bool found = m_cache.getAnswer(pid, res, answer, action);
    EXPECT_EQ(found, answer != 0xDEAD);
    return answer;
  }
  // Sets an absolute distance from m_start, not a step from the current time, so calls do not add
  // up.
  void at(uint64_t ticksAfterStart) { winsim::setSystemTime(m_start + ticksAfterStart); }

  AnswersCache m_cache;
  uint64_t m_start = 0;
#if VESK_CHECKED_BUILD
  uint32_t m_nestingReports = solvik::lockNestingReports();
#endif
};

TEST_F(AnswersCacheTest, AddLogsItsLineAndStoresTheAnswerUnchanged) {
  m_cache.addAnswer(1200, 77, 0x80000004, 3, 0);
  EXPECT_EQ(traceTexts(400),
            std::vector<std::string>{"vesk\tadd answer: pid=1200, res=77, answer=80000004, timeout=0, action=3"});
  // Drops the add line so that the next comparison sees the lookup's line alone.
  tesselsim::clearTrace();
  EXPECT_EQ(lookup(1200, 77, 3), 0x80000004u);
  EXPECT_EQ(traceTexts(400), std::vector<std::string>{"vesk\tget answer: pid=1200, res=77, answer=80000004, action=3"});
}

// Live up to and at the expiry itself ("later than" is strict), expired one FILETIME
// tick later; the large time-outs pass 32 bits once multiplied into FILETIME units.
struct ExpiryCase {
  uint32_t timeoutMs;
};
class AnswersExpiryTest : public AnswersCacheTest, public ::testing::WithParamInterface<ExpiryCase> {};

TEST_P(AnswersExpiryTest, LiveAtTheExpiryExpiredOneTickLater) {
  // The factor is widened before multiplying; 500000 ms gives 5000000000 units, which does not fit
  // in 32 bits.
  const uint64_t span = uint64_t(GetParam().timeoutMs) * kTicksPerMs;
  m_cache.addAnswer(10, 20, 2, 0, GetParam().timeoutMs);
  tesselsim::clearTrace();
  EXPECT_EQ(lookup(10, 20, 0), 2u);
  at(span / 2);
  EXPECT_EQ(lookup(10, 20, 0), 2u);
  at(span);
  EXPECT_EQ(lookup(10, 20, 0), 2u) << "at the expiry itself the answer is still live";
  at(span + 1);
  tesselsim::clearTrace();
  EXPECT_EQ(lookup(10, 20, 0), 0xDEADu);
  EXPECT_EQ(traceTexts(400),
            std::vector<std::string>{"vesk\tget answer: expired, pid=10, res=20, answer=00000002, action=0"});
  EXPECT_TRUE(traceTexts(350).empty()) << "an expired entry is found, not missing";

  // The expired entry stays until the next answer for its key replaces it.
  m_cache.addAnswer(10, 20, 4, 0, GetParam().timeoutMs);
  EXPECT_EQ(lookup(10, 20, 0), 4u);
  // The second answer was added at span + 1 and so expires at 2 * span + 1. This is one tick
  // later.
  at(span + 1 + span + 1);
  EXPECT_EQ(lookup(10, 20, 0), 0xDEADu);
}

INSTANTIATE_TEST_SUITE_P(Timeouts, AnswersExpiryTest,
                         ::testing::Values(ExpiryCase{1}, ExpiryCase{1000}, ExpiryCase{30000},
                                           ExpiryCase{500000},  // 5e9 units: wraps in 32 bits
                                           ExpiryCase{0xFFFFFFFFu}),
                         [](const auto& info) { return "T" + std::to_string(info.param.timeoutMs); });

TEST_F(AnswersCacheTest, TimeOutZeroNeverExpires) {
  m_cache.addAnswer(10, 20, 2, 0, 0);
  winsim::advanceClock(1000ull * 60 * 60 * 24 * 365 * 200);  // two centuries
  EXPECT_EQ(lookup(10, 20, 0), 2u);
  // The largest clock value there is: even here an entry without a time-out must not count as
  // expired.
  winsim::setSystemTime(~uint64_t(0));
  EXPECT_EQ(lookup(10, 20, 0), 2u);
}

// Added 5000 ms after the start with a 1000 ms time-out, the entry lives until 6000 ms. Had the
// time been taken when the cache was constructed, the first lookup would already miss.
TEST_F(AnswersCacheTest, ExpiryIsTakenWhenTheAnswerIsAdded) {
  winsim::advanceClock(5000);
  m_cache.addAnswer(10, 20, 2, 0, 1000);
  at(5000 * kTicksPerMs + 1000 * kTicksPerMs);
  EXPECT_EQ(lookup(10, 20, 0), 2u);
  at(5000 * kTicksPerMs + 1000 * kTicksPerMs + 1);
  EXPECT_EQ(lookup(10, 20, 0), 0xDEADu);
}

// Five ticks before the clock's end, 1 ms adds 10000 ticks and overflows. A wrapped sum would be
// 9994, expired at once, which the first lookup rules out; a sum treated as never would survive
// the last tick, which the second rules out.
TEST_F(AnswersCacheTest, ATimeOutPastTheEndOfTheClockIsNotNever) {
  winsim::setSystemTime(~uint64_t(0) - 5);
  // Moved along with the clock so that at(5) lands exactly on the largest value.
  m_start = winsim::systemTime();
  m_cache.addAnswer(10, 20, 2, 0, 1);
  EXPECT_EQ(lookup(10, 20, 0), 2u);
  at(5);
  EXPECT_EQ(lookup(10, 20, 0), 0xDEADu) << "the sum is capped just below the never value";
}

TEST_F(AnswersCacheTest, AReplacedEntryTakesTheNewExpiry) {
  m_cache.addAnswer(10, 20, 2, 0, 1000);
  m_cache.addAnswer(10, 20, 4, 0, 0);
  at(1000 * kTicksPerMs + 1);
  EXPECT_EQ(lookup(10, 20, 0), 4u);
  m_cache.addAnswer(10, 20, 2, 0, 1000);
  // The last answer was added at 10000001 ticks and expires at 20000001; the clock now stands at
  // 20000002.
  at(2 * 1000 * kTicksPerMs + 2);
  EXPECT_EQ(lookup(10, 20, 0), 0xDEADu);
}

TEST_F(AnswersCacheTest, MissesLogWhatWasNotFound) {
  m_cache.addAnswer(10, 20, 2, 4, 0);
  m_cache.addAnswer(10, 20, 4, -1, 0);
  m_cache.addAnswer(10, 21, 8, 4, 0);
  tesselsim::clearTrace();
  EXPECT_EQ(lookup(10, 20, 4), 2u);
  EXPECT_EQ(lookup(10, 20, -1), 4u) << "two actions on one pair keep separate answers";
  EXPECT_EQ(lookup(10, 21, 4), 8u);
  EXPECT_EQ(traceTexts(350), std::vector<std::string>{});

  struct Miss {
    uint32_t pid, res;
    int32_t action;
    const char* line;
  };
  // The search goes by pid, then res, then action, and the line names the first step that failed.
  // In the last case action -1 exists, but under res 20, not 21.
  const Miss misses[] = {
      {11, 20, 4, "vesk\tget answer: not found process with pid=11."},
      {10, 22, 4, "vesk\tget answer: not found res=22."},
      {10, 20, 3, "vesk\tget answer: not found action=3"},
      {10, 21, -1, "vesk\tget answer: not found action=-1"},
  };
  for (const Miss& m : misses) {
    tesselsim::clearTrace();
    EXPECT_EQ(lookup(m.pid, m.res, m.action), 0xDEADu) << m.line;
    // Read without a level, to show that a miss leaves this one line and nothing else.
    EXPECT_EQ(traceTexts(), std::vector<std::string>{m.line});
    EXPECT_EQ(tesselsim::traceLines().at(0).level, 350u);
  }
}

TEST_F(AnswersCacheTest, EraseRemovesOneProcessOnly) {
  m_cache.addAnswer(10, 20, 2, 0, 0);
  m_cache.addAnswer(10, 21, 2, 1, 0);
  m_cache.addAnswer(11, 20, 4, 0, 0);
  tesselsim::clearTrace();

  m_cache.eraseAnswers(12);
  EXPECT_EQ(traceTexts(350), std::vector<std::string>{"vesk\tfailed to erase answers for pid=12, not found."});
  EXPECT_EQ(lookup(10, 20, 0), 2u) << "erasing an unknown pid changes nothing";

  tesselsim::clearTrace();
  m_cache.eraseAnswers(10);
  EXPECT_EQ(traceTexts(400), std::vector<std::string>{"vesk\terase answers for pid=10."});
  EXPECT_EQ(lookup(10, 20, 0), 0xDEADu);
  EXPECT_EQ(lookup(10, 21, 1), 0xDEADu);
  EXPECT_EQ(lookup(11, 20, 0), 4u);

  tesselsim::clearTrace();
  // The second erase reports the pid as not found, so the first removed the process's entry itself
  // and not just the answers in it.
  m_cache.eraseAnswers(10);
  EXPECT_EQ(traceTexts(350), std::vector<std::string>{"vesk\tfailed to erase answers for pid=10, not found."});
}

// Readers and writers on several threads for a bounded number of rounds: every answer a
// reader sees is one some writer stored for that key.
TEST_F(AnswersCacheTest, ConcurrentReadersAndWriters) {
  tesselsim::setTraceThreshold(0);
  constexpr int kRounds = 2000;
  std::atomic<bool> wrong{false};
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        // Seven pids and five res values keep the threads meeting on the same few keys.
        uint32_t pid = 100 + (i % 7);
        if (t == 0) {
          // The answer is computed from its key, so a reader can check it without shared
          // bookkeeping: pid 101 with res 3 gives 1619. As res stays below 16, no two pairs share
          // a value.
          m_cache.addAnswer(pid, i % 5, pid * 16 + (i % 5), i % 3, (i & 1) ? 0 : 1000);
        } else if (t == 1) {
          // 40 erasures in 2000 rounds. Since 50 leaves 1 when divided by 7, successive ones move
          // on to the next pid.
          if (i % 50 == 0) m_cache.eraseAnswers(pid);
        } else {
          // A miss is not an error, because the entry may be erased or not yet written; only a
          // found answer with the wrong value counts.
          uint32_t answer = 0;
          if (m_cache.getAnswer(pid, i % 5, answer, i % 3) && answer != pid * 16 + (i % 5)) wrong = true;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_FALSE(wrong);
}

}  // namespace
