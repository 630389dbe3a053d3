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

RwLock::RwLock() { InitializeCriticalSection(&cs_); }

RwLock::~RwLock() {
  if (readerSemaphore_) CloseHandle(readerSemaphore_);
  if (writerSemaphore_) CloseHandle(writerSemaphore_);
  DeleteCriticalSection(&cs_);
}

result_t RwLock::init() {
  waitingReaders_ = 0;
  waitingWriters_ = 0;
  state_ = 0;
  owner_.store(kNoOwner, std::memory_order_relaxed);
  readerSemaphore_ = CreateSemaphoreW(nullptr, 0, kSemaphoreMaximum, nullptr);
  if (!readerSemaphore_) return failureFromWin32(GetLastError());
  writerSemaphore_ = CreateSemaphoreW(nullptr, 0, kSemaphoreMaximum, nullptr);
  if (!writerSemaphore_) {
    const DWORD error = GetLastError();
    CloseHandle(readerSemaphore_);
    readerSemaphore_ = nullptr;
    return failureFromWin32(error);
  }
  return sOk;
}

result_t RwLock::lock() {
  const uint32_t self = GetCurrentThreadId();
  bool taken = false;
  EnterCriticalSection(&cs_);
  if (state_ == 0) {
    state_ = -1;
    taken = true;
    owner_.store(self, std::memory_order_relaxed);
  } else {
    ++waitingWriters_;
    // Held by readers with no writer ahead of us: we are the one they will hand it to.
    if (state_ > 0 && waitingWriters_ == 1) owner_.store(self, std::memory_order_relaxed);
  }
  LeaveCriticalSection(&cs_);
  if (taken) return sOk;

  const DWORD wait = WaitForSingleObject(writerSemaphore_, INFINITE);
  if (wait == WAIT_OBJECT_0) {
    // The releaser has already set the state to -1 for us.
    owner_.store(self, std::memory_order_relaxed);
    return sOk;
  }
  const result_t code = waitResult(wait);
  EnterCriticalSection(&cs_);
  abandonWait(waitingWriters_);
  // Do not leave our name on a lock we never got.
  if (state_ != -1 && owner_.load(std::memory_order_relaxed) == self) owner_.store(kNoOwner, std::memory_order_relaxed);
  LeaveCriticalSection(&cs_);
  return code;
}

result_t RwLock::lock_shared() {
  bool taken = false;
  EnterCriticalSection(&cs_);
  if (waitingWriters_ > 0) {
    ++waitingReaders_;  // writers go first
  } else if (state_ >= 0) {
    ++state_;
    taken = true;
  } else {
    ++waitingReaders_;
  }
  LeaveCriticalSection(&cs_);
  if (taken) return sOk;

  const DWORD wait = WaitForSingleObject(readerSemaphore_, INFINITE);
  if (wait == WAIT_OBJECT_0) return sOk;  // the releaser counted us in the state
  const result_t code = waitResult(wait);
  EnterCriticalSection(&cs_);
  abandonWait(waitingReaders_);
  LeaveCriticalSection(&cs_);
  return code;
}

result_t RwLock::unlock() {
  HANDLE wake = nullptr;
  LONG wakeCount = 0;
  EnterCriticalSection(&cs_);
  if (state_ == -1) {
    state_ = 0;
    owner_.store(kNoOwner, std::memory_order_relaxed);
  } else if (state_ > 0) {
    --state_;
  }
  if (state_ == 0) {
    if (waitingWriters_ > 0) {
      --waitingWriters_;
      state_ = -1;
      wake = writerSemaphore_;
      wakeCount = 1;
    } else if (waitingReaders_ > 0) {
      state_ = waitingReaders_;
      wakeCount = waitingReaders_;
      waitingReaders_ = 0;
      wake = readerSemaphore_;
    }
  }
  LeaveCriticalSection(&cs_);
  // Outside the critical section, so the woken threads do not run into it at once.
  if (wake) ReleaseSemaphore(wake, wakeCount, nullptr);
  return sOk;
}

RwLock::Counts RwLock::counts() {
  EnterCriticalSection(&cs_);
  Counts c{waitingReaders_, waitingWriters_, state_, owner_.load(std::memory_order_relaxed)};
  LeaveCriticalSection(&cs_);
  return c;
}

void RwLock::abandonWait(int32_t& waitingCount) {
  if (waitingCount > 0) --waitingCount;
}

}  // namespace oru
