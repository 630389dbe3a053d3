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
class RwLock::ExclusiveHolder {
 public:
  explicit ExclusiveHolder(RwLock& lock) : m_lock(lock) { lock_traits<RwLock>::lock(m_lock); }
  ~ExclusiveHolder() { lock_traits<RwLock>::unlock(m_lock); }
  ExclusiveHolder(const ExclusiveHolder&) = delete;
  ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;

 private:
  RwLock& m_lock;
};

class RwLock::SharedHolder {
 public:
  explicit SharedHolder(RwLock& lock) : m_lock(lock) { lock_traits<RwLock>::lock_shared(m_lock); }
  ~SharedHolder() { lock_traits<RwLock>::unlock_shared(m_lock); }
  SharedHolder(const SharedHolder&) = delete;
  SharedHolder& operator=(const SharedHolder&) = delete;

 private:
  RwLock& m_lock;
};

}  // namespace oru
