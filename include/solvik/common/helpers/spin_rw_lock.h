// The spin reader/writer lock embedded in every tree, node, rule list and cache: one
// 32-bit word, readers in the low half, writers in the high half, each counting the
// threads that hold the lock or are trying to take it. Taking it spins and yields
// (Sleep(0)); it never waits on a kernel object and never fails. Writers go first: an
// announced writer turns new readers away.
//
// Not re-entrant: a thread never asks again for a word it holds (code inside a hold
// calls the no-lock variants). In checked builds (VESK_CHECKED_BUILD) every thread keeps
// the words it holds, and a nested acquisition, or a release of a word the thread does
// not hold, is reported through the nesting handler before the word is touched.
#pragma once

#include <atomic>
#include <cstdint>

namespace solvik {

// Busy tries before each further try is preceded by a yield: 4000 on a machine with
// more than one processor, 0 on a single one. Written once at start-up, before any lock
// is used (tests set it between cases).
extern uint32_t spinLockSpinCount;

class SpinRwLock {
 public:
  static constexpr uint32_t kReader = 0x00000001u;
  static constexpr uint32_t kWriter = 0x00010000u;

  SpinRwLock() = default;
  SpinRwLock(const SpinRwLock&) = delete;
  SpinRwLock& operator=(const SpinRwLock&) = delete;

  void lockShared() {
#if VESK_CHECKED_BUILD
    noteAcquire(false);
#endif
    uint32_t now = m_word.fetch_add(kReader, std::memory_order_seq_cst) + kReader;
    if ((now >> 16) != 0) lockSharedContended();
  }

  void unlockShared() {
#if VESK_CHECKED_BUILD
    noteRelease(false);
#endif
    m_word.fetch_sub(kReader, std::memory_order_seq_cst);
  }

  void lockExclusive() {
#if VESK_CHECKED_BUILD
    noteAcquire(true);
#endif
    // Our own announcement is in the word: free means exactly one writer, no reader.
    uint32_t now = m_word.fetch_add(kWriter, std::memory_order_seq_cst) + kWriter;
    if (now != kWriter) lockExclusiveContended();
  }

  void unlockExclusive() {
#if VESK_CHECKED_BUILD
    noteRelease(true);
#endif
    m_word.fetch_sub(kWriter, std::memory_order_seq_cst);
  }

  // The whole word, for diagnostics and tests.
  uint32_t value() const { return m_word.load(std::memory_order_seq_cst); }
  // The word itself: tests play a thread on it (an announced writer, readers).
  std::atomic<uint32_t>& word() { return m_word; }

#if VESK_CHECKED_BUILD
  // Whether the calling thread holds this lock (in either mode); lets no-lock variants
  // check that their caller took it.
  bool heldByCurrentThread() const;
  bool heldExclusiveByCurrentThread() const;
#endif

  // Holders keep the lock's address and release on leaving the scope, also by an
  // exception.
  class SharedHolder {
   public:
    explicit SharedHolder(SpinRwLock& lock) : m_lock(lock) { m_lock.lockShared(); }
    ~SharedHolder() { m_lock.unlockShared(); }
    SharedHolder(const SharedHolder&) = delete;
    SharedHolder& operator=(const SharedHolder&) = delete;

   private:
    SpinRwLock& m_lock;
  };

  class ExclusiveHolder {
   public:
    explicit ExclusiveHolder(SpinRwLock& lock) : m_lock(lock) { m_lock.lockExclusive(); }
    ~ExclusiveHolder() { m_lock.unlockExclusive(); }
    ExclusiveHolder(const ExclusiveHolder&) = delete;
    ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;

   private:
    SpinRwLock& m_lock;
  };

 private:
  // Entered with our announcement in the word and a first failed test behind us.
  void lockSharedContended();
  void lockExclusiveContended();

#if VESK_CHECKED_BUILD
  void noteAcquire(bool exclusive);
  void noteRelease(bool exclusive);
#endif

  std::atomic<uint32_t> m_word{0};
};

static_assert(sizeof(SpinRwLock) == 4, "the spin lock is one 32-bit word");
static_assert(alignof(SpinRwLock) == 4, "the spin lock word is 4-aligned");
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the lock word needs lock-free atomics");

#if VESK_CHECKED_BUILD
// Called on a nested acquisition or a foreign release, before the word is changed, with
// a one-line description. A handler may throw (the lock call then leaves the word
// untouched); if it returns, the process aborts, since going on would hang or corrupt
// the count. The default prints the description to stderr and aborts.
using LockNestingHandler = void (*)(const char* what, const SpinRwLock* lock);
// Installs a handler (null: the default) and returns the previous one.
LockNestingHandler setLockNestingHandler(LockNestingHandler handler);
// Reports so far, process-wide (tests assert that none occurred).
uint32_t lockNestingReports();
// Number of spin locks the calling thread holds.
uint32_t spinLocksHeldByCurrentThread();
#endif

}  // namespace solvik
