// The acquisition and release adapters of the framework locks: scoped holders call
// them, and a failure code becomes CheckResultFailedException with the adapters' own
// source and line.
#pragma once

#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/rw_lock.h"

namespace oru {

template <class Lock>
struct lock_traits;

template <>
struct lock_traits<RwLock> {
  static constexpr const char* kSource = "oru/system/sync/lock_traits";
  static constexpr int32_t kAcquireLine = 58;
  static constexpr int32_t kReleaseLine = 63;

  static void lock(RwLock& l) { check(l.lock(), kAcquireLine); }
  static void lock_shared(RwLock& l) { check(l.lock_shared(), kAcquireLine); }
  static void unlock(RwLock& l) { check(l.unlock(), kReleaseLine); }
  static void unlock_shared(RwLock& l) { check(l.unlock(), kReleaseLine); }

 private:
  static void check(result_t code, int32_t line) {
    if (code != 0) throw CheckResultFailedException(kSource, line, code);
  }
};

// Scoped holders over lock_traits. The release of RwLock never fails, so a holder's
// destructor never throws.
template <class Lock>
class ExclusiveLockHolder {
 public:
  explicit ExclusiveLockHolder(Lock& lock) : lock_(lock) { lock_traits<Lock>::lock(lock_); }
  ~ExclusiveLockHolder() { lock_traits<Lock>::unlock(lock_); }
  ExclusiveLockHolder(const ExclusiveLockHolder&) = delete;
  ExclusiveLockHolder& operator=(const ExclusiveLockHolder&) = delete;

 private:
  Lock& lock_;
};

template <class Lock>
class SharedLockHolder {
 public:
  explicit SharedLockHolder(Lock& lock) : lock_(lock) { lock_traits<Lock>::lock_shared(lock_); }
  ~SharedLockHolder() { lock_traits<Lock>::unlock_shared(lock_); }
  SharedLockHolder(const SharedLockHolder&) = delete;
  SharedLockHolder& operator=(const SharedLockHolder&) = delete;

 private:
  Lock& lock_;
};

}  // namespace oru
