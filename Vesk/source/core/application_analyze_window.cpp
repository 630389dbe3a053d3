/*
 * Counts scheduler runs while a process start is being analysed and turns them into start,
 * progress and stop messages to the host. start arms the window and schedules it, Run advances it,
 * and stop or the destructor ends it. One progress record is refilled for each message, and
 * m_state decides whether a call sends at all.
 */
#include "core/application_analyze_window.h"

#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {
namespace {

constexpr const char kSource[] = "Vesk/source/core/application_analyze_window";

// The start message goes out on this run while waiting.
constexpr uint32_t kRunsBeforeStart = 3;

constinit tessel::ImportCell<tessel::ProcessValueFn> g_processValue(tessel::kModuleTime, tessel::kFnProcessValue);

}  // namespace

// A limit of 30 seconds gives 100000 / 30001 = 3; one of 300 seconds gives 0, raised to 1. The
// added 1 keeps the divisor above zero for a limit of 0.
uint32_t analyzePercentStep(uint32_t timeoutSeconds) {
  const uint64_t step = 100000u / (uint64_t{timeoutSeconds} * 1000u + 1u);
  return step > 1 ? static_cast<uint32_t>(step) : 1u;
}

// The scheduler's reference does not keep the window alive, so it must be off the schedule before
// its memory goes.
ApplicationAnalyzeWindow::~ApplicationAnalyzeWindow() { stopIfActive(); }

oru::result_t ApplicationAnalyzeWindow::QueryInterface(oru::iid_t iid, void** out) {
  if (!out) return oru::eInvalidArgument;
  if (iid == 0 || iid == oru::IThreadPoolTask::iid) {
    *out = static_cast<oru::IThreadPoolTask*>(this);
    return oru::sOk;
  }
  *out = nullptr;
  return oru::eNoInterface;
}

oru::result_t ApplicationAnalyzeWindow::Run() {
  switch (m_state.load()) {
    case kWaiting:
      // Runs one and two only count, run three sends the start, and run four is the first to send
      // progress.
      if (++m_runCount == kRunsBeforeStart) {
        m_state.exchange(kStarted);
        sendStart();
      }
      break;
    case kStarted:
      sendProgress();
      break;
    default:
      break;
  }
  return oru::sOk;
}

void ApplicationAnalyzeWindow::start(oru::IServiceLocator* locator, uint32_t pid, tessel::IRootSecond* host,
                                     uint32_t timeoutSeconds) {
  uint32_t expected = kIdle;
  if (!m_state.compare_exchange_strong(expected, kWaiting)) return;
  m_owner = oru::GetInterface<oru::IScheduler>(locator);
  // Sign-extends the pid: 0x80000000 becomes 0xFFFFFFFF80000000.
  m_progress.m_pid = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(pid)));
  tessel::ProcessValueFn processValue = g_processValue.get();
  m_progress.m_processValue = processValue ? processValue(pid) : 0;
  m_percentStep = analyzePercentStep(timeoutSeconds);
  m_host = host;
  // Comes last because Run, on the scheduler's thread, uses the fields set above.
  const oru::result_t rc = m_owner->ScheduleTask(this, kAnalyzeWindowPeriodMs);
  if (oru::failed(rc)) throw oru::CheckResultFailedException(kSource, __LINE__, rc);
}

void ApplicationAnalyzeWindow::stop() {
  // First off the schedule: this returns only after a Run in progress has returned.
  if (m_owner) m_owner->RemoveTask(this);
  uint32_t expected = kWaiting;
  if (m_state.compare_exchange_strong(expected, kStopped)) return;
  // A failed exchange stores the actual state in expected, so it is set again before the second
  // try.
  expected = kStarted;
  if (m_state.compare_exchange_strong(expected, kStopped)) sendStop();
}

void ApplicationAnalyzeWindow::stopIfActive() {
  const uint32_t state = m_state.load();
  if (state == kWaiting || state == kStarted) stop();
}

void ApplicationAnalyzeWindow::sendStart() {
  m_progress.m_percent = 0;
  m_progress.m_state = kAnalyzeProgressStart;
  post();
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tApplicationAnalyzeWindow: start for pid=%I64X", m_progress.m_pid);
}

void ApplicationAnalyzeWindow::sendProgress() {
  // With a step of 3 the 34th progress message says 102; sendStop then sets 100.
  m_progress.m_percent += m_percentStep;
  m_progress.m_state = kAnalyzeProgressRunning;
  post();
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tApplicationAnalyzeWindow: progress is %d for pid=%I64X",
                m_progress.m_percent, m_progress.m_pid);
}

void ApplicationAnalyzeWindow::sendStop() {
  m_progress.m_percent = 100;
  m_progress.m_state = kAnalyzeProgressStop;
  post();
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tApplicationAnalyzeWindow: stop for pid=%I64X", m_progress.m_pid);
}

void ApplicationAnalyzeWindow::post() {
  if (!m_host) return;
  // The host reads the record during the call; its answer changes nothing here.
  m_host->SendMessage(kApplicationAnalyzeProgressMessage, cApplicationAnalyzeProgress::kIID, nullptr,
                      static_cast<tessel::IRecord*>(&m_progress), 0xFFFFFFFFu);
}

}  // namespace solvik::vesk
