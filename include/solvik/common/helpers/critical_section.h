// A Windows critical section as a lock object: initialised with its owner and deleted
// with it, also when the owner's constructor throws after it. Like every critical
// section it lets the owning thread in again; code here never relies on that, so the
// annotations treat it as a plain exclusive lock.
#pragma once

#include "solvik/common/helpers/thread_annotations.h"
#include "vesk_platform/win32.h"

namespace solvik {

class VESK_CAPABILITY("mutex") CriticalSection {
 public:
  CriticalSection() { InitializeCriticalSection(&m_cs); }
  ~CriticalSection() { DeleteCriticalSection(&m_cs); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void enter() VESK_ACQUIRE() { EnterCriticalSection(&m_cs); }
  void leave() VESK_RELEASE() { LeaveCriticalSection(&m_cs); }

  // Holds the section for its scope, released also by an exception.
  class VESK_SCOPED_CAPABILITY ExclusiveHolder {
   public:
    explicit ExclusiveHolder(CriticalSection& lock) VESK_ACQUIRE(lock) : m_lock(lock) { m_lock.enter(); }
    ~ExclusiveHolder() VESK_RELEASE() { m_lock.leave(); }
    ExclusiveHolder(const ExclusiveHolder&) = delete;
    ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;

   private:
    CriticalSection& m_lock;
  };

 private:
  CRITICAL_SECTION m_cs;
};

}  // namespace solvik
