/*
 * Implements the waiting paths of a reader/writer lock kept in one atomic word and, in checked
 * builds, a per-thread table of held locks. A waiting path starts with the caller's unit already
 * in the word, withdraws and adds it again around its tests, and returns with the unit still
 * there, which is the hold itself. In checked builds noteAcquire and noteRelease keep the table,
 * and a broken rule goes to report, which does not return.
 */
#include "solvik/common/helpers/spin_rw_lock.h"

#include "vesk_platform/win32.h"

#if VESK_CHECKED_BUILD
#include <cstdio>
#include <cstdlib>
#endif

namespace solvik {

// Read once at the start of each wait, so a change affects only later waits. Zero means yielding
// before the first retry.
uint32_t spinLockSpinCount = 0;

namespace {

// Only the upper 16 bits matter to a reader: 0x00000003 lets it in beside other readers,
// 0x00010003 makes it wait.
inline bool readerMayEnter(uint32_t word) { return (word >> 16) == 0; }
// The writer's own unit must be alone in the word; a reader or second writer that is merely
// announced makes the test fail.
inline bool writerMayEnter(uint32_t word) { return word == SpinRwLock::kWriter; }

}  // namespace

// Each failed test steps back (so a reader never blocks the writer it waits for, and a
// writer never blocks the one ahead of it), then announces itself again: first
// spinLockSpinCount busy tries, then tries each preceded by a yield.
void SpinRwLock::lockSharedContended() {
  const uint32_t spins = spinLockSpinCount;
  // Starts at 1 because one retry precedes the loop. With a spin count of 4, that retry and three
  // in the loop make four announcements, and the fourth test is the first one of the endless loop,
  // before any yield.
  uint32_t tries = 1;
  if (spins == 0) {
    m_word.fetch_sub(kReader, std::memory_order_seq_cst);
    // The yield falls between withdrawing and announcing, so this reader's unit does not hold up a
    // writer meanwhile.
    Sleep(0);
    m_word.fetch_add(kReader, std::memory_order_seq_cst);
  } else {
    m_word.fetch_sub(kReader, std::memory_order_seq_cst);
    m_word.fetch_add(kReader, std::memory_order_seq_cst);
    for (; tries < spins; ++tries) {
      if (readerMayEnter(m_word.load(std::memory_order_seq_cst))) return;
      m_word.fetch_sub(kReader, std::memory_order_seq_cst);
      m_word.fetch_add(kReader, std::memory_order_seq_cst);
    }
  }
  for (;;) {
    if (readerMayEnter(m_word.load(std::memory_order_seq_cst))) return;
    m_word.fetch_sub(kReader, std::memory_order_seq_cst);
    Sleep(0);
    m_word.fetch_add(kReader, std::memory_order_seq_cst);
  }
}

// Takes the same course with the writer's unit. While that unit is announced, readers fail their
// test, and two writers announced together both fail until one steps back.
void SpinRwLock::lockExclusiveContended() {
  const uint32_t spins = spinLockSpinCount;
  uint32_t tries = 1;
  if (spins == 0) {
    m_word.fetch_sub(kWriter, std::memory_order_seq_cst);
    Sleep(0);
    m_word.fetch_add(kWriter, std::memory_order_seq_cst);
  } else {
    m_word.fetch_sub(kWriter, std::memory_order_seq_cst);
    m_word.fetch_add(kWriter, std::memory_order_seq_cst);
    for (; tries < spins; ++tries) {
      if (writerMayEnter(m_word.load(std::memory_order_seq_cst))) return;
      m_word.fetch_sub(kWriter, std::memory_order_seq_cst);
      m_word.fetch_add(kWriter, std::memory_order_seq_cst);
    }
  }
  for (;;) {
    if (writerMayEnter(m_word.load(std::memory_order_seq_cst))) return;
    m_word.fetch_sub(kWriter, std::memory_order_seq_cst);
    Sleep(0);
    m_word.fetch_add(kWriter, std::memory_order_seq_cst);
  }
}

#if VESK_CHECKED_BUILD

namespace {

// The words this thread holds. Holds are shallow (a tree, then one item at a time), so a
// small fixed table keeps the lock paths free of allocation.
constexpr uint32_t kMaxHeld = 64;

struct HeldLock {
  const SpinRwLock* lock;
  bool exclusive;
};

struct HeldLocks {
  HeldLock entries[kMaxHeld];
  uint32_t count = 0;

  int find(const SpinRwLock* lock) const {
    // At most one entry can match, because noteAcquire reports a second acquisition instead of
    // adding it.
    for (uint32_t i = count; i-- > 0;)
      if (entries[i].lock == lock) return static_cast<int>(i);
    return -1;
  }
};

// Each thread sees only its own holds, so the table needs no lock, and a release on a thread other
// than the acquiring one is reported.
thread_local HeldLocks t_held;

std::atomic<LockNestingHandler> g_handler{nullptr};
std::atomic<uint32_t> g_reports{0};

[[noreturn]] void report(const char* what, const SpinRwLock* lock) {
  // Counted before the handler runs, so a handler that leaves by an exception is counted too.
  g_reports.fetch_add(1, std::memory_order_relaxed);
  LockNestingHandler handler = g_handler.load(std::memory_order_acquire);
  // If the handler returns, the process aborts. Callers depend on this: noteRelease would
  // otherwise index the table with -1.
  if (handler) handler(what, lock);
  std::fprintf(stderr, "SpinRwLock %p: %s\n", static_cast<const void*>(lock), what);
  std::abort();
}

}  // namespace

void SpinRwLock::noteAcquire(bool exclusive) {
  // Shared inside shared is reported as well. In the other nestings the thread would wait forever
  // for its own unit to leave the word.
  int at = t_held.find(this);
  if (at >= 0) {
    bool heldExclusive = t_held.entries[at].exclusive;
    if (heldExclusive)
      report(exclusive ? "nested exclusive acquisition of a lock held exclusively by this thread"
                       : "nested shared acquisition of a lock held exclusively by this thread",
             this);
    else
      report(exclusive ? "nested exclusive acquisition of a lock held shared by this thread"
                       : "nested shared acquisition of a lock held shared by this thread",
             this);
  }
  // Checked before the write: 64 holds fill entries 0 to 63, and the next one is reported.
  if (t_held.count == kMaxHeld) report("too many spin locks held by one thread", this);
  t_held.entries[t_held.count++] = HeldLock{this, exclusive};
}

void SpinRwLock::noteRelease(bool exclusive) {
  int at = t_held.find(this);
  if (at < 0)
    report(exclusive ? "exclusive release of a lock this thread does not hold"
                     : "shared release of a lock this thread does not hold",
           this);
  if (t_held.entries[at].exclusive != exclusive)
    report(exclusive ? "exclusive release of a lock this thread holds shared"
                     : "shared release of a lock this thread holds exclusively",
           this);
  // Releases need not come in reverse order; keep the table dense.
  for (uint32_t i = static_cast<uint32_t>(at); i + 1 < t_held.count; ++i) t_held.entries[i] = t_held.entries[i + 1];
  // With A, B and C held and A released, B and C now stand at 0 and 1, and the lower count cuts
  // off the stale third entry.
  --t_held.count;
}

bool SpinRwLock::heldByCurrentThread() const { return t_held.find(this) >= 0; }

bool SpinRwLock::heldExclusiveByCurrentThread() const {
  int at = t_held.find(this);
  return at >= 0 && t_held.entries[at].exclusive;
}

// Returns the handler it replaces, so the caller can put it back later.
LockNestingHandler setLockNestingHandler(LockNestingHandler handler) {
  return g_handler.exchange(handler, std::memory_order_acq_rel);
}

uint32_t lockNestingReports() { return g_reports.load(std::memory_order_relaxed); }

uint32_t spinLocksHeldByCurrentThread() { return t_held.count; }

#endif  // VESK_CHECKED_BUILD

}  // namespace solvik
