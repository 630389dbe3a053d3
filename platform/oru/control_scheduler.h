// Control face of the framework scheduler stand-in (0xCCD50778). No timers: the test
// drives it, and every Run happens on the thread that calls tick() or advance(), so a
// test chooses the scheduler's thread by where it calls them (an actor, say).
//
// After orusim::reset(): registered in the locator, nothing scheduled, nothing
// recorded, the virtual clock at 0.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/oru/control.h"
#include "vesk_platform/oru_scheduler.h"

namespace orusim {

class Scheduler final : public Counted<oru::IScheduler> {
 public:
  oru::result_t QueryInterface(oru::iid_t iid, void** out) override;
  oru::result_t Place3() override { return oru::eNotImplemented; }
  oru::result_t Place4() override { return oru::eNotImplemented; }
  oru::result_t ScheduleTask(oru::IThreadPoolTask* task, uint32_t periodMs) override;
  oru::result_t Place6() override { return oru::eNotImplemented; }
  // Removes every schedule of the task (0x8000004C when it had none). Called from
  // inside the task's own Run it does not wait for that Run.
  oru::result_t RemoveTask(oru::IThreadPoolTask* task) override;

  // One Run of every scheduled task, in scheduling order, whatever its period; the
  // number of runs.
  uint32_t tick();
  // Moves the virtual clock on by `ms` and runs each task once for every one of its
  // periods that came round (a period of 0 runs once per call); the number of runs.
  uint32_t advance(uint32_t ms);

  size_t scheduledCount() const;
  struct Call {
    enum Kind { kSchedule, kRemove } kind;
    oru::IThreadPoolTask* task;
    uint32_t periodMs;  // 0 for a removal
    oru::result_t result;
  };
  std::vector<Call> calls() const;
  void failNextSchedule(oru::result_t code);
  // A RemoveTask call that found its task's Run in progress and waits for it: how many
  // such calls began, and a bounded wait for the n-th (false when it did not come).
  uint32_t blockedRemovals() const;
  [[nodiscard]] bool waitForBlockedRemovals(uint32_t atLeast, std::chrono::milliseconds patience);

  // Forgets the schedules without touching the tasks, which may be gone.
  void reset();

 private:
  struct Entry {
    oru::IThreadPoolTask* task = nullptr;
    uint32_t periodMs = 0;
    uint64_t dueMs = 0;
    uint32_t running = 0;
    std::thread::id runner;
    bool removed = false;
  };
  using EntryPtr = std::shared_ptr<Entry>;

  // Runs the entry's task once unless it was removed meanwhile; false then.
  bool runEntry(const EntryPtr& entry);

  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<EntryPtr> m_entries;
  std::vector<Call> m_calls;
  uint64_t m_nowMs = 0;
  oru::result_t m_failSchedule = 0;
  uint32_t m_blockedRemovals = 0;
};

Scheduler& scheduler();

}  // namespace orusim
