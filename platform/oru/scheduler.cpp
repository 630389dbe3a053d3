#include <algorithm>

#include "platform/oru/control_scheduler.h"
#include "platform/windows/wtext.h"

namespace orusim {

oru::result_t Scheduler::QueryInterface(oru::iid_t iid, void** out) {
  if (!out) return 0x80000046;
  if (iid != 0 && iid != oru::IScheduler::iid) return oru::eNoInterface;
  AddRef();
  *out = static_cast<oru::IScheduler*>(this);
  return oru::sOk;
}

oru::result_t Scheduler::ScheduleTask(oru::IThreadPoolTask* task, uint32_t periodMs) {
  oru::result_t result = oru::sOk;
  {
    std::lock_guard<std::mutex> g(m_lock);
    if (!task) {
      result = 0x80000046;
    } else if (m_failSchedule) {
      result = m_failSchedule;
      m_failSchedule = 0;
    } else {
      auto entry = std::make_shared<Entry>();
      entry->task = task;
      entry->periodMs = periodMs;
      entry->dueMs = m_nowMs + periodMs;
      m_entries.push_back(std::move(entry));
    }
    if (m_calls.size() < winsim::detail::kRecordLimit) m_calls.push_back({Call::kSchedule, task, periodMs, result});
  }
  if (result == oru::sOk) task->AddRef();
  return result;
}

oru::result_t Scheduler::RemoveTask(oru::IThreadPoolTask* task) {
  std::vector<EntryPtr> removed;
  std::unique_lock<std::mutex> g(m_lock);
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    if ((*it)->task == task) {
      (*it)->removed = true;
      removed.push_back(*it);
      it = m_entries.erase(it);
    } else {
      ++it;
    }
  }
  const oru::result_t result = removed.empty() ? 0x8000004C : oru::sOk;
  if (m_calls.size() < winsim::detail::kRecordLimit) m_calls.push_back({Call::kRemove, task, 0, result});
  const auto self = std::this_thread::get_id();
  auto busy = [&] {
    return std::any_of(removed.begin(), removed.end(),
                       [&](const EntryPtr& e) { return e->running > 0 && e->runner != self; });
  };
  if (busy()) {
    ++m_blockedRemovals;
    m_changed.notify_all();
    m_changed.wait(g, [&] { return !busy(); });
  }
  g.unlock();
  for (size_t i = 0; i < removed.size(); ++i) task->Release();
  return result;
}

bool Scheduler::runEntry(const EntryPtr& entry) {
  {
    std::lock_guard<std::mutex> g(m_lock);
    if (entry->removed) return false;
    ++entry->running;
    entry->runner = std::this_thread::get_id();
  }
  // A reference of the run's own: a Run that removes its task keeps it alive.
  entry->task->AddRef();
  entry->task->Run();
  entry->task->Release();
  {
    std::lock_guard<std::mutex> g(m_lock);
    --entry->running;
  }
  m_changed.notify_all();
  return true;
}

uint32_t Scheduler::tick() {
  std::vector<EntryPtr> entries;
  {
    std::lock_guard<std::mutex> g(m_lock);
    entries = m_entries;
  }
  uint32_t runs = 0;
  for (const auto& entry : entries) runs += runEntry(entry) ? 1 : 0;
  return runs;
}

uint32_t Scheduler::advance(uint32_t ms) {
  std::vector<EntryPtr> entries;
  uint64_t now;
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_nowMs += ms;
    now = m_nowMs;
    entries = m_entries;
  }
  uint32_t runs = 0;
  for (const auto& entry : entries) {
    for (;;) {
      {
        std::lock_guard<std::mutex> g(m_lock);
        if (entry->dueMs > now) break;
        entry->dueMs = entry->periodMs ? entry->dueMs + entry->periodMs : now + 1;
      }
      if (!runEntry(entry)) break;
      ++runs;
    }
  }
  return runs;
}

size_t Scheduler::scheduledCount() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_entries.size();
}

std::vector<Scheduler::Call> Scheduler::calls() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_calls;
}

void Scheduler::failNextSchedule(oru::result_t code) {
  std::lock_guard<std::mutex> g(m_lock);
  m_failSchedule = code;
}

uint32_t Scheduler::blockedRemovals() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_blockedRemovals;
}

bool Scheduler::waitForBlockedRemovals(uint32_t atLeast, std::chrono::milliseconds patience) {
  std::unique_lock<std::mutex> g(m_lock);
  return m_changed.wait_for(g, patience, [&] { return m_blockedRemovals >= atLeast; });
}

void Scheduler::reset() {
  std::lock_guard<std::mutex> g(m_lock);
  for (auto& entry : m_entries) entry->removed = true;
  m_entries.clear();
  m_calls.clear();
  m_nowMs = 0;
  m_failSchedule = 0;
  m_blockedRemovals = 0;
}

Scheduler& scheduler() {
  static Scheduler* s = new Scheduler;
  return *s;
}

}  // namespace orusim
