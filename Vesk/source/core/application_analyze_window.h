// Shows the product that a process start is held by a long analysis, once the analysis
// has lasted long enough to be worth showing: one window per process start, living on
// the stack of the start handling. The categorization starts it when it begins a long
// analysis; the framework scheduler then runs it every second: the third run while
// waiting sends the start message, every later run a progress message, and stopping
// sends the stop message only when a start message went out.
//
// Threads: Run comes on the scheduler's thread, start and stop on the analysing thread.
// The state word decides which of them may send, by atomic exchange and
// compare-and-swap. Run moves the state from waiting to started by a plain exchange,
// which would overwrite a concurrent stop; that cannot happen because stop first takes
// the window off the schedule, and the scheduler returns from that only once a Run in
// progress has returned. The same wait orders the record's fields: Run writes them
// before it returns, stop after its removal came back.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/application_analyze_progress.h"
#include "solvik/common/oru/object.h"
#include "vesk_platform/oru_scheduler.h"
#include "vesk_platform/tessel_root.h"

namespace solvik::vesk {

// Message class of the progress messages (pmcAPPLICATION_ANALYZE_PROGRESS).
inline constexpr uint32_t kApplicationAnalyzeProgressMessage = 0x1deff67c;
// The scheduler runs a started window this often.
inline constexpr uint32_t kAnalyzeWindowPeriodMs = 1000;

// The percent a progress message adds: the analysis time limit spread over 100 percent
// at one run per second, at least 1. Computed in 64 bits, so that a limit too long for
// milliseconds in 32 bits gives 1 instead of a wrapped step.
uint32_t analyzePercentStep(uint32_t timeoutSeconds);

class ApplicationAnalyzeWindow final : public oru::IThreadPoolTask {
 public:
  enum State : uint32_t { kIdle = 1, kWaiting = 2, kStarted = 3, kStopped = 4 };

  ApplicationAnalyzeWindow() = default;
  // Stops the window if it is still waiting or started, then lets the owner go.
  ~ApplicationAnalyzeWindow();
  ApplicationAnalyzeWindow(const ApplicationAnalyzeWindow&) = delete;
  ApplicationAnalyzeWindow& operator=(const ApplicationAnalyzeWindow&) = delete;

  // The task face the scheduler sees. The window lives on its owner's stack and is not
  // counted: AddRef and Release do nothing.
  uint32_t AddRef() override { return 0; }
  uint32_t Release() override { return 0; }
  // Ids 0 and 0xE8305A5D give the window; any other id gives null and 0x80000001.
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override;
  // One periodic run: counts the runs while waiting and sends the start message on the
  // third; sends a progress message on every run once started. Always 0.
  oru::result_t Run() override;

  // Only an idle window starts (the state goes from idle to waiting by one
  // compare-and-swap; a window that is not idle is left alone). It takes the
  // scheduler (0xCCD50778) from the locator as its owner, keeps the pid, the
  // framework's value for the pid, the percent step of the time limit and the host
  // that receives the messages, and schedules itself every second. A missing
  // scheduler throws oru::GetInterfaceException and a refused schedule
  // oru::CheckResultFailedException; the window then stays waiting and sends nothing.
  void start(oru::IServiceLocator* locator, uint32_t pid, tessel::IRootSecond* host, uint32_t timeoutSeconds);
  // Takes the window off the owner's schedule, then ends it: a waiting window stops
  // silently, a started one sends the stop message. Any other state is left as it is.
  void stop();
  // stop, for a window that is waiting or started only.
  void stopIfActive();

  State state() const { return static_cast<State>(m_state.load()); }
  const cApplicationAnalyzeProgress& progress() const { return m_progress; }

 private:
  void sendStart();
  void sendProgress();
  void sendStop();
  void post();

  std::atomic<uint32_t> m_state{kIdle};
  // Declared before the record: the record goes first when the window does.
  oru::ObjectPtr<oru::IScheduler> m_owner;
  uint32_t m_runCount = 0;
  uint32_t m_percentStep = 0;
  tessel::IRootSecond* m_host = nullptr;
  cApplicationAnalyzeProgress m_progress;

  friend class ApplicationAnalyzeWindowTestPeer;
};

}  // namespace solvik::vesk
