// The component framework's blocking reader/writer lock: a critical section guards the
// counts, and waiters sleep on a reader or a writer semaphore. Writers go first: while a
// writer waits, new readers wait too. Not re-entrant.
//
// The owner constructs it, then calls init() and throws CheckResultFailedException with
// a failure code; the scoped holders (SharedHolder, ExclusiveHolder, defined beside
// lock_traits in lock_traits.h) go through lock_traits, which throw on failure.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "vesk_platform/oru_interfaces.h"
#include "vesk_platform/win32.h"

namespace oru {

class RwLock {
 public:
  static constexpr uint32_t kNoOwner = 0xFFFFFFFFu;

  // Initialises the critical section only; init() makes the semaphores.
  RwLock();
  // Closes the semaphores (failures ignored) and deletes the critical section.
  ~RwLock();
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;

  // Zeroes the counts and the state, clears the owner, then creates the reader and the
  // writer semaphore. A failed creation gives the mapped Windows error and leaves no
  // semaphore open.
  result_t init();

  // Exclusive; 0, 0x80010106 for an abandoned wait, or the mapped error of a failed one.
  result_t lock();
  result_t lock_shared();
  // Releases either kind; always 0.
  result_t unlock();

  // Read together under the critical section, for diagnostics and tests.
  struct Counts {
    int32_t waitingReaders;
    int32_t waitingWriters;
    int32_t state;  // 0 free, n > 0 readers, -1 a writer
    uint32_t owner;
    friend bool operator==(const Counts&, const Counts&) = default;
  };
  Counts counts();
  HANDLE readerSemaphore() const { return m_readerSemaphore; }
  HANDLE writerSemaphore() const { return m_writerSemaphore; }

  // Scoped holders through lock_traits (lock_traits.h).
  class SharedHolder;
  class ExclusiveHolder;

 private:
  friend struct RwLockLayout;

  // Handing a woken writer or the woken readers the lock is the releaser's job; a
  // waiter whose wait failed gives its waiting count back here.
  void abandonWait(int32_t& waitingCount);

  CRITICAL_SECTION m_cs;
  HANDLE m_readerSemaphore = nullptr;
  HANDLE m_writerSemaphore = nullptr;
  int32_t m_waitingReaders = 0;
  int32_t m_waitingWriters = 0;
  int32_t m_state = 0;
  // Written by a woken writer outside the critical section.
  std::atomic<uint32_t> m_owner{kNoOwner};
};

struct RwLockLayout {
  static_assert(sizeof(CRITICAL_SECTION) == 24);
  static_assert(sizeof(std::atomic<uint32_t>) == 4);
  static_assert(offsetof(RwLock, m_cs) == 0);
  static_assert(offsetof(RwLock, m_readerSemaphore) == 24);
  static_assert(offsetof(RwLock, m_writerSemaphore) == 28);
  static_assert(offsetof(RwLock, m_waitingReaders) == 32);
  static_assert(offsetof(RwLock, m_waitingWriters) == 36);
  static_assert(offsetof(RwLock, m_state) == 40);
  static_assert(offsetof(RwLock, m_owner) == 44);
  static_assert(sizeof(RwLock) == 48);
};

}  // namespace oru
