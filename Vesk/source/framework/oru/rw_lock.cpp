#include "solvik/common/oru/rw_lock.h"

#include "solvik/common/oru/result_codes.h"

namespace oru {
namespace {

constexpr LONG kSemaphoreMaximum = 0x7FFFFFFF;

// A failed call whose last error maps to success (none set) must still read as a
// failure.
result_t failureFromWin32(DWORD error) {
  const result_t code = ResultFromWin32Error(error);
  return code == sOk ? ePlatformUnspecified : code;
}

result_t waitResult(DWORD wait) {
  if (wait == WAIT_ABANDONED) return eWaitAbandoned;
  return failureFromWin32(GetLastError());
}

}  // namespace

RwLock::RwLock() { InitializeCriticalSection(&m_cs); }

RwLock::~RwLock() {
  if (m_readerSemaphore) CloseHandle(m_readerSemaphore);
  if (m_writerSemaphore) CloseHandle(m_writerSemaphore);
  DeleteCriticalSection(&m_cs);
}

result_t RwLock::init() {
  m_waitingReaders = 0;
  m_waitingWriters = 0;
  m_state = 0;
  m_owner.store(kNoOwner, std::memory_order_relaxed);
  m_readerSemaphore = CreateSemaphoreW(nullptr, 0, kSemaphoreMaximum, nullptr);
  if (!m_readerSemaphore) return failureFromWin32(GetLastError());
  m_writerSemaphore = CreateSemaphoreW(nullptr, 0, kSemaphoreMaximum, nullptr);
  if (!m_writerSemaphore) {
    const DWORD error = GetLastError();
    CloseHandle(m_readerSemaphore);
    m_readerSemaphore = nullptr;
    return failureFromWin32(error);
  }
  return sOk;
}

result_t RwLock::lock() {
  const uint32_t self = GetCurrentThreadId();
  bool taken = false;
  EnterCriticalSection(&m_cs);
  if (m_state == 0) {
    m_state = -1;
    taken = true;
    m_owner.store(self, std::memory_order_relaxed);
  } else {
    ++m_waitingWriters;
    // Held by readers with no writer ahead of us: we are the one they will hand it to.
    if (m_state > 0 && m_waitingWriters == 1) m_owner.store(self, std::memory_order_relaxed);
  }
  LeaveCriticalSection(&m_cs);
  if (taken) return sOk;

  const DWORD wait = WaitForSingleObject(m_writerSemaphore, INFINITE);
  if (wait == WAIT_OBJECT_0) {
    // The releaser has already set the state to -1 for us.
    m_owner.store(self, std::memory_order_relaxed);
    return sOk;
  }
  const result_t code = waitResult(wait);
  EnterCriticalSection(&m_cs);
  abandonWait(m_waitingWriters);
  // Do not leave our name on a lock we never got.
  if (m_state != -1 && m_owner.load(std::memory_order_relaxed) == self)
    m_owner.store(kNoOwner, std::memory_order_relaxed);
  LeaveCriticalSection(&m_cs);
  return code;
}

result_t RwLock::lock_shared() {
  bool taken = false;
  EnterCriticalSection(&m_cs);
  if (m_waitingWriters > 0) {
    ++m_waitingReaders;  // writers go first
  } else if (m_state >= 0) {
    ++m_state;
    taken = true;
  } else {
    ++m_waitingReaders;
  }
  LeaveCriticalSection(&m_cs);
  if (taken) return sOk;

  const DWORD wait = WaitForSingleObject(m_readerSemaphore, INFINITE);
  if (wait == WAIT_OBJECT_0) return sOk;  // the releaser counted us in the state
  const result_t code = waitResult(wait);
  EnterCriticalSection(&m_cs);
  abandonWait(m_waitingReaders);
  LeaveCriticalSection(&m_cs);
  return code;
}

result_t RwLock::unlock() {
  HANDLE wake = nullptr;
  LONG wakeCount = 0;
  EnterCriticalSection(&m_cs);
  if (m_state == -1) {
    m_state = 0;
    m_owner.store(kNoOwner, std::memory_order_relaxed);
  } else if (m_state > 0) {
    --m_state;
  }
  if (m_state == 0) {
    if (m_waitingWriters > 0) {
      --m_waitingWriters;
      m_state = -1;
      wake = m_writerSemaphore;
      wakeCount = 1;
    } else if (m_waitingReaders > 0) {
      m_state = m_waitingReaders;
      wakeCount = m_waitingReaders;
      m_waitingReaders = 0;
      wake = m_readerSemaphore;
    }
  }
  LeaveCriticalSection(&m_cs);
  // Outside the critical section, so the woken threads do not run into it at once.
  if (wake) ReleaseSemaphore(wake, wakeCount, nullptr);
  return sOk;
}

RwLock::Counts RwLock::counts() {
  EnterCriticalSection(&m_cs);
  Counts c{m_waitingReaders, m_waitingWriters, m_state, m_owner.load(std::memory_order_relaxed)};
  LeaveCriticalSection(&m_cs);
  return c;
}

void RwLock::abandonWait(int32_t& waitingCount) {
  if (waitingCount > 0) --waitingCount;
}

}  // namespace oru
