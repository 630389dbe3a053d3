#include "config/store/AnswersCache.h"

#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"
#include "vesk_platform/win32.h"

namespace solvik::vesk {
namespace {

constexpr uint64_t kFileTimeUnitsPerMs = 10000;

uint64_t now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// In 64 bits throughout: T x 10000 passes 32 bits from T = 429497 ms on. A sum past the
// end of the clock stays just below "never", so that only a time-out of 0 means never.
uint64_t expiryFor(uint32_t timeoutMs) {
  if (timeoutMs == 0) return AnswersCache::kNeverExpires;
  uint64_t span = uint64_t(timeoutMs) * kFileTimeUnitsPerMs;
  uint64_t start = now();
  if (start >= AnswersCache::kNeverExpires - span) return AnswersCache::kNeverExpires - 1;
  return start + span;
}

}  // namespace

void AnswersCache::addAnswer(uint32_t pid, uint32_t resId, uint32_t answer, int32_t action, uint32_t timeoutMs) {
  tessel::Trace(tessel::GetRoot(), 400, "vesk\tadd answer: pid=%d, res=%d, answer=%08X, timeout=%d, action=%d", pid,
                resId, answer, timeoutMs, action);
  // Outside the lock: the clock read need not hold up the readers.
  const uint64_t expiry = expiryFor(timeoutMs);
  SpinRwLock::ExclusiveHolder hold(m_lock);
  Entry& entry = m_answers[pid][resId][action];
  entry.answer = answer;
  entry.expiry = expiry;
}

bool AnswersCache::getAnswer(uint32_t pid, uint32_t resId, uint32_t& answer, int32_t action) const {
  tessel::IRoot* root = tessel::GetRoot();
  SpinRwLock::SharedHolder hold(m_lock);
  auto process = m_answers.find(pid);
  if (process == m_answers.end()) {
    tessel::Trace(root, 350, "vesk\tget answer: not found process with pid=%d.", pid);
    return false;
  }
  auto resource = process->second.find(resId);
  if (resource == process->second.end()) {
    tessel::Trace(root, 350, "vesk\tget answer: not found res=%d.", resId);
    return false;
  }
  auto found = resource->second.find(action);
  if (found == resource->second.end()) {
    tessel::Trace(root, 350, "vesk\tget answer: not found action=%d", action);
    return false;
  }
  const Entry& entry = found->second;
  if (entry.expiry != kNeverExpires && now() > entry.expiry) {
    tessel::Trace(root, 400, "vesk\tget answer: expired, pid=%d, res=%d, answer=%08X, action=%d", pid, resId,
                  entry.answer, action);
    return false;
  }
  answer = entry.answer;
  tessel::Trace(root, 400, "vesk\tget answer: pid=%d, res=%d, answer=%08X, action=%d", pid, resId, entry.answer,
                action);
  return true;
}

void AnswersCache::eraseAnswers(uint32_t pid) {
  tessel::IRoot* root = tessel::GetRoot();
  SpinRwLock::ExclusiveHolder hold(m_lock);
  auto process = m_answers.find(pid);
  if (process == m_answers.end()) {
    tessel::Trace(root, 350, "vesk\tfailed to erase answers for pid=%d, not found.", pid);
    return;
  }
  tessel::Trace(root, 400, "vesk\terase answers for pid=%d.", pid);
  m_answers.erase(process);
}

}  // namespace solvik::vesk
