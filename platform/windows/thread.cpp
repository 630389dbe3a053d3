// Per-thread state of the simulated Windows: thread ids and the last error.
#include <atomic>

#include "platform/windows/machine.h"

namespace {
// The first thread that asks gets 0x100, the next 0x104, and so on.
std::atomic<DWORD> nextThreadId{0x100};
// Zero means no id has been handed out yet; GetCurrentThreadId assigns one on the thread's first
// call and keeps it.
thread_local DWORD threadId = 0;
thread_local DWORD lastError = 0;
}  // namespace

extern "C" {

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

DWORD GetCurrentThreadId() {
  if (threadId == 0) threadId = nextThreadId.fetch_add(4);
  return threadId;
}

DWORD GetCurrentProcessId() { return 0x1000; }

// Returns the new value, as InterlockedDecrement does; InterlockedExchangeAdd returns the old one.
LONG InterlockedIncrement(LONG volatile* target) {
  return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
LONG InterlockedDecrement(LONG volatile* target) {
  return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  // A failed exchange overwrites expected with the value found, so both outcomes return the
  // previous value. With comparand 5, a target of 5 returns 5 and is replaced; a target of 7
  // returns 7 and stays.
  LONG expected = comparand;
  __atomic_compare_exchange_n(target, &expected, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return expected;
}
LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}

}  // extern "C"
