// The analyze window over the scheduler stand-in: when it starts, what it sends on
// which run, and how stop meets a Run in progress.
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "core/application_analyze_window.h"
#include "locks/actor.h"
#include "platform/oru/control_scheduler.h"
#include "support/vesk_test.h"

namespace solvik::vesk {

// A percent step no time limit gives (the limits in whole seconds give 100000 / 1001,
// 100000 / 2001, ...), to follow the sums past 100.
class ApplicationAnalyzeWindowTestPeer {
 public:
  static void setPercentStep(ApplicationAnalyzeWindow& window, uint32_t step) { window.m_percentStep = step; }
};

}  // namespace solvik::vesk

namespace {

using namespace solvik::vesk;
using Window = ApplicationAnalyzeWindow;

constexpr uint32_t kPid = 1234;  // 0x4D2
constexpr uint32_t kDefaultTimeout = 30;

// One progress message as the host saw it during the call.
struct Sent {
  uint32_t state;
  uint32_t percent;
  bool operator==(const Sent&) const = default;
};

uint32_t u32At(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

class AnalyzeWindowTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    tesselsim::setPayloadCopier(kApplicationAnalyzeProgressMessage, [](const void* payload) {
      auto* record = static_cast<const tessel::IRecord*>(payload);
      if (record->getIID() != cApplicationAnalyzeProgress::kIID || record->getSize() != 112) return std::vector<uint8_t>{};
      auto* bytes = static_cast<const uint8_t*>(payload);
      return std::vector<uint8_t>(bytes, bytes + 112);
    });
    m_schedulerReferences = orusim::scheduler().references();
  }
  void TearDown() override {
    EXPECT_EQ(orusim::scheduler().references(), m_schedulerReferences) << "scheduler references left";
    VeskTest::TearDown();
  }

  static tessel::IRootSecond* host() { return tesselsim::root()->second(); }

  // The progress messages from the `from`-th message on, each checked for the record's
  // framing and the pid and value it carries.
  std::vector<Sent> progressSent(size_t from = 0, uint64_t pid = kPid, uint32_t value = 0) {
    std::vector<Sent> out;
    const auto messages = tesselsim::sentMessages();
    for (size_t i = from; i < messages.size(); ++i) {
      const auto& m = messages[i];
      if (m.messageClass != kApplicationAnalyzeProgressMessage) continue;
      EXPECT_EQ(m.id, 0xBF8B8F00u);
      EXPECT_EQ(m.context, nullptr);
      EXPECT_EQ(m.length, 0xFFFFFFFFu);
      if (m.payload.size() != 112) {
        ADD_FAILURE() << "not a 112-byte progress record";
        continue;
      }
      uint64_t sentPid;
      std::memcpy(&sentPid, m.payload.data() + 0x08, 8);
      EXPECT_EQ(sentPid, pid);
      EXPECT_EQ(u32At(m.payload, 0x6c), value);
      out.push_back({u32At(m.payload, 0x38), u32At(m.payload, 0x68)});
    }
    return out;
  }

  // Runs the scheduler for `runs` whole periods, one at a time.
  static void runPeriods(uint32_t runs) {
    for (uint32_t i = 0; i < runs; ++i) ASSERT_EQ(orusim::scheduler().advance(kAnalyzeWindowPeriodMs), 1u);
  }

 private:
  uint32_t m_schedulerReferences = 0;
};

TEST_F(AnalyzeWindowTest, RunsBeforeStopDecideTheMessages) {
  struct Case {
    const char* name;
    bool started;
    uint32_t runs;
    std::vector<Sent> sent;
    std::vector<std::string> lines;
    Window::State end;
  };
  const Case cases[] = {
      {"never started: stop changes nothing", false, 0, {}, {}, Window::kIdle},
      {"stopped while waiting", true, 0, {}, {}, Window::kStopped},
      {"two runs are not long enough", true, 2, {}, {}, Window::kStopped},
      {"the third run shows the window",
       true,
       3,
       {{1, 0}, {3, 100}},
       {"vesk\tApplicationAnalyzeWindow: start for pid=4D2", "vesk\tApplicationAnalyzeWindow: stop for pid=4D2"},
       Window::kStopped},
      {"later runs add the step of 30 s",
       true,
       5,
       {{1, 0}, {2, 3}, {2, 6}, {3, 100}},
       {"vesk\tApplicationAnalyzeWindow: start for pid=4D2",
        "vesk\tApplicationAnalyzeWindow: progress is 3 for pid=4D2",
        "vesk\tApplicationAnalyzeWindow: progress is 6 for pid=4D2", "vesk\tApplicationAnalyzeWindow: stop for pid=4D2"},
       Window::kStopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t messagesBefore = tesselsim::sentMessages().size();
    const size_t callsBefore = orusim::scheduler().calls().size();
    tesselsim::clearTrace();
    {
      Window window;
      EXPECT_EQ(window.state(), Window::kIdle);
      if (c.started) window.start(&orusim::locator(), kPid, host(), kDefaultTimeout);
      runPeriods(c.started ? c.runs : 0);
      window.stop();
      EXPECT_EQ(window.state(), c.end);
      // Nothing more once stopped: the window is off the schedule.
      EXPECT_EQ(orusim::scheduler().advance(10 * kAnalyzeWindowPeriodMs), 0u);
      window.stop();
      EXPECT_EQ(window.state(), c.end);

      const auto calls = orusim::scheduler().calls();
      if (c.started) {
        ASSERT_EQ(calls.size(), callsBefore + 3);
        EXPECT_EQ(calls[callsBefore].kind, orusim::Scheduler::Call::kSchedule);
        EXPECT_EQ(calls[callsBefore].task, static_cast<oru::IThreadPoolTask*>(&window));
        EXPECT_EQ(calls[callsBefore].periodMs, 1000u);
        EXPECT_EQ(calls[callsBefore + 1].kind, orusim::Scheduler::Call::kRemove);
        EXPECT_EQ(calls[callsBefore + 1].task, static_cast<oru::IThreadPoolTask*>(&window));
      } else {
        EXPECT_EQ(calls.size(), callsBefore);
      }
    }
    EXPECT_EQ(progressSent(messagesBefore), c.sent);
    EXPECT_EQ(traceTexts(400), c.lines);
  }
}

TEST_F(AnalyzeWindowTest, TheSchedulerRunsItEverySecond) {
  Window window;
  window.start(&orusim::locator(), kPid, host(), kDefaultTimeout);
  EXPECT_EQ(orusim::scheduler().advance(999), 0u);
  EXPECT_EQ(orusim::scheduler().advance(1), 1u);
  EXPECT_EQ(orusim::scheduler().advance(2000), 2u);
  EXPECT_EQ(window.state(), Window::kStarted);
  EXPECT_EQ(progressSent(), (std::vector<Sent>{{1, 0}}));
}

TEST_F(AnalyzeWindowTest, OnlyAnIdleWindowStarts) {
  Window window;
  window.start(&orusim::locator(), kPid, host(), kDefaultTimeout);
  window.start(&orusim::locator(), 99, host(), 1);
  EXPECT_EQ(orusim::scheduler().scheduledCount(), 1u);
  EXPECT_EQ(window.progress().m_pid, kPid);
  runPeriods(4);
  EXPECT_EQ(progressSent(), (std::vector<Sent>{{1, 0}, {2, 3}}));  // the first start's step

  window.stop();
  window.start(&orusim::locator(), kPid, host(), kDefaultTimeout);
  EXPECT_EQ(window.state(), Window::kStopped);
  EXPECT_EQ(orusim::scheduler().scheduledCount(), 0u);
}

TEST_F(AnalyzeWindowTest, StartKeepsThePidSignExtendedAndTheFrameworksValueForIt) {
  struct Case {
    uint32_t pid;
    uint64_t kept;
  };
  const Case cases[] = {{kPid, kPid}, {0x7FFFFFFF, 0x7FFFFFFF}, {0x80000004, 0xFFFFFFFF80000004ull}, {~0u, ~0ull}};
  tesselsim::setProcessValue([](uint32_t pid) { return pid ^ 0xA5A5A5A5u; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pid);
    const size_t before = tesselsim::sentMessages().size();
    Window window;
    window.start(&orusim::locator(), c.pid, host(), kDefaultTimeout);
    EXPECT_EQ(window.progress().m_pid, c.kept);
    EXPECT_EQ(window.progress().m_processValue, c.pid ^ 0xA5A5A5A5u);
    EXPECT_EQ(tesselsim::processValueCalls().back(), c.pid);
    runPeriods(3);
    window.stop();
    EXPECT_EQ(progressSent(before, c.kept, c.pid ^ 0xA5A5A5A5u), (std::vector<Sent>{{1, 0}, {3, 100}}));
  }
  EXPECT_EQ(tesselsim::processValueCalls().size(), 4u);
}

TEST_F(AnalyzeWindowTest, WithoutTheFrameworksFunctionTheValueIsZero) {
  tesselsim::removeExport(tessel::kModuleTime, tessel::kFnProcessValue);
  Window window;
  window.start(&orusim::locator(), kPid, host(), kDefaultTimeout);
  EXPECT_EQ(window.progress().m_processValue, 0u);
  EXPECT_TRUE(tesselsim::processValueCalls().empty());
}

TEST_F(AnalyzeWindowTest, ThePercentStepSpreadsTheTimeLimitAtOneRunPerSecond) {
  struct Case {
    uint32_t timeoutSeconds;
    uint32_t step;
  };
  const Case cases[] = {
      {0, 100000},     // no limit: 100000 / 1
      {1, 99},         // 100000 / 1001
      {2, 49},         //
      {30, 3},         // the default limit
      {99, 1},         // 100000 / 99001
      {100, 1},        // the quotient 0 is raised to 1
      {4294967, 1},    // 4294967000 ms still fits 32 bits
      {4294968, 1},    // would wrap in 32 bits to 704 ms, a step of 141
      {~0u, 1},        //
  };
  for (const Case& c : cases) EXPECT_EQ(analyzePercentStep(c.timeoutSeconds), c.step) << c.timeoutSeconds;
}

TEST_F(AnalyzeWindowTest, ProgressIsNotClampedButStopSendsOneHundred) {
  Window window;
  window.start(&orusim::locator(), kPid, host(), kDefaultTimeout);
  ApplicationAnalyzeWindowTestPeer::setPercentStep(window, 40);
  runPeriods(6);
  window.stop();
  EXPECT_EQ(progressSent(), (std::vector<Sent>{{1, 0}, {2, 40}, {2, 80}, {2, 120}, {3, 100}}));
}

TEST_F(AnalyzeWindowTest, WithoutASchedulerTheWindowWaitsSilently) {
  {
    SCOPED_TRACE("no scheduler in the locator");
    orusim::locator().failService(oru::IScheduler::iid, oru::eNoInterface);
    Window window;
    try {
      window.start(&orusim::locator(), kPid, host(), kDefaultTimeout);
      ADD_FAILURE() << "start did not throw";
    } catch (const oru::GetInterfaceException& e) {
      EXPECT_EQ(e.code(), oru::eNoInterface);
    }
    EXPECT_EQ(window.state(), Window::kWaiting);
    window.stop();
    EXPECT_EQ(window.state(), Window::kStopped);
    orusim::locator().failService(oru::IScheduler::iid, 0);
  }
  {
    SCOPED_TRACE("the schedule refused");
    orusim::scheduler().failNextSchedule(0x8000004B);
    Window window;
    try {
      window.start(&orusim::locator(), kPid, host(), kDefaultTimeout);
      ADD_FAILURE() << "start did not throw";
    } catch (const oru::CheckResultFailedException& e) {
      EXPECT_EQ(e.code(), 0x8000004Bu);
    }
    EXPECT_EQ(orusim::scheduler().scheduledCount(), 0u);
    EXPECT_EQ(window.state(), Window::kWaiting);
  }  // gone while waiting: nothing to send
  EXPECT_TRUE(progressSent().empty());
}

TEST_F(AnalyzeWindowTest, TheWindowAnswersAsAnUncountedPoolTask) {
  Window window;
  oru::IThreadPoolTask* task = &window;
  EXPECT_EQ(task->AddRef(), 0u);
  EXPECT_EQ(task->Release(), 0u);
  for (oru::iid_t iid : {0u, 0xE8305A5Du}) {
    void* out = nullptr;
    EXPECT_EQ(task->QueryInterface(iid, &out), 0u);
    EXPECT_EQ(out, task);
  }
  void* out = &window;
  EXPECT_EQ(task->QueryInterface(0x12345678, &out), 0x80000001u);
  EXPECT_EQ(out, nullptr);
  // Run on an idle window does nothing.
  EXPECT_EQ(task->Run(), 0u);
  EXPECT_EQ(window.state(), Window::kIdle);
}

TEST_F(AnalyzeWindowTest, AWindowThatGoesStopsItself) {
  {
    Window started;
    started.start(&orusim::locator(), kPid, host(), kDefaultTimeout);
    runPeriods(3);
  }
  {
    Window waiting;
    waiting.start(&orusim::locator(), kPid, host(), kDefaultTimeout);
    runPeriods(1);
  }
  EXPECT_EQ(orusim::scheduler().scheduledCount(), 0u);
  EXPECT_EQ(progressSent(), (std::vector<Sent>{{1, 0}, {3, 100}}));
}

// The host holds the message of the Run in progress until the test lets it go; stop on
// the analysing thread meanwhile has to wait for that Run in the scheduler's removal.
class StopDuringRunTest : public AnalyzeWindowTest {
 protected:
  // `runsBefore` runs, then one more that the host holds while the window is stopped.
  void stopDuringRun(uint32_t runsBefore, const std::vector<Sent>& sent) {
    tesselsim::registerReceiver(kApplicationAnalyzeProgressMessage, [this](uint32_t, uint32_t, void*, void*, uint32_t) {
      if (m_latch.exchange(false)) {
        m_entered.set();
        EXPECT_TRUE(m_release.wait()) << "the test never let the message go";
      }
      return tessel::result_t{0};
    });
    // A failing step still lets the held message go, so no thread is left waiting.
    struct LetGo {
      locktest::Event& release;
      ~LetGo() { release.set(); }
    } letGo{m_release};

    Window window;
    locktest::Actor schedulerThread;
    locktest::Actor analysisThread;
    analysisThread.post([&] { window.start(&orusim::locator(), kPid, host(), kDefaultTimeout); }).get();
    for (uint32_t i = 0; i < runsBefore; ++i) schedulerThread.post([] { orusim::scheduler().tick(); }).get();

    m_latch = true;
    auto running = schedulerThread.post([] { return orusim::scheduler().tick(); });
    ASSERT_TRUE(m_entered.wait());
    auto stopping = analysisThread.post([&] { window.stop(); });
    ASSERT_TRUE(orusim::scheduler().waitForBlockedRemovals(1, locktest::kPatience));
    EXPECT_FALSE(locktest::isReady(stopping));
    EXPECT_EQ(window.state(), Window::kStarted);

    m_release.set();
    ASSERT_TRUE(locktest::finishes(running));
    EXPECT_EQ(running.get(), 1u);
    ASSERT_TRUE(locktest::finishes(stopping));
    EXPECT_EQ(window.state(), Window::kStopped);
    EXPECT_EQ(progressSent(), sent);
  }

 private:
  // Outlive the receiver's last call: the window's own stop at the end sends through it.
  std::atomic<bool> m_latch{false};
  locktest::Event m_entered;
  locktest::Event m_release;
};

TEST_F(StopDuringRunTest, TheStartMessageInFlightIsFollowedByTheStop) { stopDuringRun(2, {{1, 0}, {3, 100}}); }

TEST_F(StopDuringRunTest, AProgressMessageInFlightIsFollowedByTheStop) {
  stopDuringRun(4, {{1, 0}, {2, 3}, {2, 6}, {3, 100}});
}

}  // namespace
