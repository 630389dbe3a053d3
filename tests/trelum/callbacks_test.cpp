// Callbacks on several threads at once, and Stop waiting for the ones in flight. Threads
// are driven by events and latches, never by waiting for time to pass.
#include <atomic>
#include <thread>

#include "locks/actor.h"
#include "locks/events.h"
#include "trelum_test.h"

namespace {

using namespace treltest;
using trelsim::Play;

// Drives the simulated filter from several threads and checks that callbacks and Stop keep each
// other in order. SetUp leaves filtering running with one ask rule, so connecting m_play calls
// both the learning and the connection callback. A test gets inside a callback through the
// recorder's during hook, where it can block on an event or call Stop itself. Counters, the
// in-flight count and the call log show afterwards what happened.
class TrelumCallbacks : public TrelumTest {
 protected:
  void SetUp() override {
    TrelumTest::SetUp();
    startFiltering();
    AppRuleSpec ask;
    ask.name = u"ask";
    ask.reaction = TRELFW::ReactionAsk;
    ask.userData = userData(1);
    ask.elements = {ElementSpec{}};
    ASSERT_EQ(install({ask}, {}), 0u);
    m_play.pid = 7;
    m_play.imagePath = u"\\Device\\HarddiskVolume1\\a.exe";
    m_play.local = trelsim::ip4("10.0.0.1");
    m_play.remote = trelsim::ip4("10.0.0.2");
    m_play.remotePort = 443;
  }

  Play m_play;
};

TEST_F(TrelumCallbacks, EightThreadsAtOnce) {
  constexpr uint32_t kThreads = 8, kRounds = 200;
  auto notification = trelsim::applicationNotification(0, m_play, true);
  ASSERT_NE(notification, nullptr);
  std::atomic<uint32_t> passed{0}, answered{0};
  locktest::StartLine line(kThreads);
  std::atomic<bool> late{false};
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      if (!line.arrive()) late = true;
      for (uint32_t i = 0; i < kRounds; ++i) {
        Play p = m_play;
        // Ports run from 1000 to 1007, one per thread, on a private copy because m_play is shared.
        // The 200 rounds of a thread repeat the same play, yet each one is expected to add its own
        // connection.
        p.localPort = uint16_t(1000 + t);
        if (trelsim::connect(p).passed) ++passed;
        if (trelsim::fireApplicationNotify(*notification) == TRELFW::CallbackPass) ++answered;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(late);
  EXPECT_EQ(passed, kThreads * kRounds);
  EXPECT_EQ(answered, kThreads * kRounds);
  EXPECT_EQ(trelsim::callbacksInFlight(), 0u);
  // Every play called the learning callback and the connection callback; every fire one
  // more learning callback.
  uint32_t learning = 0, connections = 0;
  for (const Seen& s : m_recorder.all()) {
    if (s.kind == trelsim::CallbackKind::kApplicationLearning) ++learning;
    if (s.kind == trelsim::CallbackKind::kConnection) ++connections;
  }
  // With 8 threads and 200 rounds this is 2 * 1600 = 3200 learning callbacks against 1600
  // connection callbacks.
  EXPECT_EQ(learning, 2 * kThreads * kRounds);
  EXPECT_EQ(connections, kThreads * kRounds);
  EXPECT_EQ(trelsim::connections().size(), kThreads * kRounds);
}

TEST_F(TrelumCallbacks, StopWaitsForACallbackInFlight) {
  auto notification = trelsim::applicationNotification(0, m_play, true);
  ASSERT_NE(notification, nullptr);
  locktest::Event entered, release, stopWaiting;
  std::atomic<bool> releasedInTime{true};
  m_recorder.during = [&] {
    entered.set();
    if (!release.wait()) releasedInTime = false;
  };
  std::atomic<uint32_t> waitingWith{0};
  trelsim::setStopWaitHook([&](uint32_t inFlight) {
    // Stored before the event is set, so the count is there once the test has seen the event.
    waitingWith = inFlight;
    stopWaiting.set();
  });
  // Two actors are needed because the fired callback and Stop both block. They are declared after
  // the events and flags their work refers to, and so are destroyed before them.
  locktest::Actor caller, stopper;
  auto fired = caller.post([&] { return trelsim::fireApplicationNotify(*notification); });
  // Stop is posted only once the callback is known to be running; otherwise it might find nothing
  // in flight and return at once.
  ASSERT_TRUE(entered.wait());
  EXPECT_EQ(trelsim::callbacksInFlight(), 1u);
  auto stopped = stopper.post([] { return TRELFW::Stop(); });
  ASSERT_TRUE(stopWaiting.wait());
  EXPECT_EQ(waitingWith, 1u);
  // Stop cannot end while the callback runs, and no new callback starts meanwhile.
  EXPECT_FALSE(locktest::isReady(stopped));
  EXPECT_TRUE(trelsim::started());
  EXPECT_EQ(trelsim::fireApplicationNotify(*notification), std::nullopt);
  EXPECT_EQ(trelsim::connect(m_play).stage, trelsim::Stage::kUnfiltered);
  release.set();
  ASSERT_TRUE(locktest::finishes(stopped));
  EXPECT_EQ(stopped.get(), 0u);
  ASSERT_TRUE(locktest::finishes(fired));
  EXPECT_EQ(fired.get(), TRELFW::CallbackPass);
  EXPECT_TRUE(releasedInTime);
  EXPECT_FALSE(trelsim::started());
  EXPECT_EQ(trelsim::callLines().back(), "Stop() = 0");
}

TEST_F(TrelumCallbacks, StopFromInsideACallbackIsAFault) {
  expectFaults();
  TRELUM::OpResult inside = 0;
  m_recorder.during = [&] { inside = TRELFW::Stop(); };
  EXPECT_TRUE(trelsim::connect(m_play).passed);
  // Stop refuses here instead of waiting, since the callback it would wait for is the one that
  // called it.
  EXPECT_EQ(inside, TRELUM::kFailed);
  ASSERT_EQ(faults().size(), 1u);
  EXPECT_TRUE(trelsim::started());
}

}  // namespace
