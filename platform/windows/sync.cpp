// Kernel objects and waits: events, semaphores, critical sections, CloseHandle.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/windows/handles.h"
#include "platform/windows/machine.h"

namespace winsim::detail {
namespace {

// The lock guards the map and also the state of events and semaphores. Waiters test that state
// under the same lock, so a change cannot slip in between a waiter's test and its sleep.
struct HandleTable {
  std::mutex lock;
  std::condition_variable changed;
  std::map<HANDLE, std::shared_ptr<HandleObject>> objects;
  // Values run 0x1000, 0x1004, 0x1008 and are not handed out again after a close, so a stale
  // handle stays unknown and does not name a newer object.
  uintptr_t next = 0x1000;
};

HandleTable& table() {
  static HandleTable* t = new HandleTable;
  return *t;
}

class Event : public HandleObject {
 public:
  Event(bool manual, bool signalled) : m_manual(manual), m_signalled(signalled) {}
  const char* kind() const override { return "event"; }
  bool waitable() const override { return true; }
  // Tests and consumes in one step, with the table lock held. An auto-reset event lets a single
  // waiter through and clears itself; a manual one stays set until ResetEvent.
  bool tryAcquire() override {
    if (!m_signalled) return false;
    if (!m_manual) m_signalled = false;
    return true;
  }
  void set(bool on) { m_signalled = on; }

 private:
  bool m_manual;
  bool m_signalled;
};

class Semaphore : public HandleObject {
 public:
  Semaphore(LONG count, LONG maximum) : m_count(count), m_maximum(maximum) {}
  const char* kind() const override { return "semaphore"; }
  bool waitable() const override { return true; }
  // Takes one unit when there is one; the caller holds the table lock.
  bool tryAcquire() override {
    if (m_count <= 0) return false;
    --m_count;
    return true;
  }
  // All or nothing: with a count of 2 and a maximum of 3, releasing 2 is refused, and both the
  // count and `previous` are left as they were.
  bool release(LONG n, LONG* previous) {
    if (n <= 0 || m_count + n > m_maximum) return false;
    if (previous) *previous = m_count;
    m_count += n;
    return true;
  }

 private:
  LONG m_count;
  LONG m_maximum;
};

}  // namespace

// The table becomes an owner of the object and remains one until CloseHandle removes the entry.
HANDLE registerHandle(std::shared_ptr<HandleObject> object) {
  auto& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  HANDLE h = reinterpret_cast<HANDLE>(t.next);
  t.next += 4;
  t.objects[h] = std::move(object);
  return h;
}

// The returned pointer shares ownership, so the object stays alive for its user even when the
// handle is closed in the meantime.
std::shared_ptr<HandleObject> lookupHandle(HANDLE handle) {
  auto& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.objects.find(handle);
  return it == t.objects.end() ? nullptr : it->second;
}

uint32_t countHandles(const char* kind) {
  auto& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  uint32_t n = 0;
  // Building a string makes this compare the text of the kinds and not their addresses.
  for (auto& [handle, object] : t.objects)
    if (std::string(object->kind()) == kind) ++n;
  return n;
}

// Takes the table lock, so callers must have released it. All objects share one condition
// variable, so every waiter is woken and tests its own object again.
void notifyWaiters() {
  std::lock_guard<std::mutex> g(table().lock);
  table().changed.notify_all();
}

}  // namespace winsim::detail

namespace winsim {

using namespace detail;

uint32_t openHandleCount() {
  std::lock_guard<std::mutex> g(table().lock);
  return static_cast<uint32_t>(table().objects.size());
}

// A null handle stands for any handle. A second injection for the same handle replaces the first.
void injectWait(HANDLE handle, DWORD result, DWORD lastError) {
  std::lock_guard<std::mutex> g(machine().lock);
  machine().injectedWaits[handle] = result;
  machine().injectedWaitErrors[handle] = lastError;
}

void failSemaphoreCreation(uint32_t nth, DWORD error) {
  std::lock_guard<std::mutex> g(machine().lock);
  machine().semaphoreFailAt = nth;
  machine().semaphoreFailError = error;
}

void failEventCreation(uint32_t nth, DWORD error) {
  std::lock_guard<std::mutex> g(machine().lock);
  machine().eventFailAt = nth;
  machine().eventFailError = error;
}

}  // namespace winsim

namespace {

// An injected wait result for this handle, if any; consumed by the wait.
bool takeInjectedWait(HANDLE handle, DWORD& result) {
  auto& m = winsim::detail::machine();
  std::lock_guard<std::mutex> g(m.lock);
  // The entry for this very handle is tried first, then the one under null that fits any wait.
  for (HANDLE key : {handle, static_cast<HANDLE>(nullptr)}) {
    auto it = m.injectedWaits.find(key);
    if (it == m.injectedWaits.end()) continue;
    result = it->second;
    DWORD error = m.injectedWaitErrors[key];
    m.injectedWaits.erase(it);
    m.injectedWaitErrors.erase(key);
    // The stored error is applied only to a failed wait; other results leave the last error alone.
    if (result == WAIT_FAILED) SetLastError(error);
    return true;
  }
  return false;
}

// Recursive because the thread that owns a critical section may enter it again.
struct CriticalSectionImpl {
  std::recursive_mutex mutex;
};

}  // namespace

extern "C" {

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCWSTR) {
  {
    auto& m = winsim::detail::machine();
    std::lock_guard<std::mutex> g(m.lock);
    // Checked before anything is created, so an injected failure leaves no handle behind.
    if (winsim::detail::countDown(m.eventFailAt)) {
      SetLastError(m.eventFailError);
      return nullptr;
    }
  }
  return winsim::detail::registerHandle(
      std::make_shared<winsim::detail::Event>(manualReset != 0, initialState != 0));
}

BOOL SetEvent(HANDLE event) {
  auto e = winsim::detail::lookupAs<winsim::detail::Event>(event);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    // The change is made under the lock that waiters test with, and the block ends before
    // notifyWaiters takes that lock again.
    std::lock_guard<std::mutex> g(winsim::detail::table().lock);
    e->set(true);
  }
  winsim::detail::notifyWaiters();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto e = winsim::detail::lookupAs<winsim::detail::Event>(event);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(winsim::detail::table().lock);
  e->set(false);
  return TRUE;
}

HANDLE CreateSemaphoreW(SECURITY_ATTRIBUTES*, LONG initialCount, LONG maximumCount, LPCWSTR) {
  {
    auto& m = winsim::detail::machine();
    std::lock_guard<std::mutex> g(m.lock);
    if (winsim::detail::countDown(m.semaphoreFailAt)) {
      SetLastError(m.semaphoreFailError);
      return nullptr;
    }
  }
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return winsim::detail::registerHandle(std::make_shared<winsim::detail::Semaphore>(initialCount, maximumCount));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
  auto s = winsim::detail::lookupAs<winsim::detail::Semaphore>(semaphore);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool ok;
  {
    std::lock_guard<std::mutex> g(winsim::detail::table().lock);
    ok = s->release(releaseCount, previousCount);
  }
  if (!ok) {
    SetLastError(ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  winsim::detail::notifyWaiters();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  DWORD injected;
  // Comes before the handle is looked up, so a result can be injected even for a handle that does
  // not exist.
  if (takeInjectedWait(handle, injected)) return injected;
  auto object = winsim::detail::lookupHandle(handle);
  if (!object || !object->waitable()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  auto& t = winsim::detail::table();
  std::unique_lock<std::mutex> g(t.lock);
  // A true result has already consumed the signal or unit, so the wait must return success after
  // it.
  auto satisfied = [&] { return object->tryAcquire(); };
  if (milliseconds == INFINITE) {
    t.changed.wait(g, satisfied);
    return WAIT_OBJECT_0;
  }
  // The condition is tested before any sleep and once more at the timeout, so 0 milliseconds works
  // as a plain poll.
  if (t.changed.wait_for(g, std::chrono::milliseconds(milliseconds), satisfied)) return WAIT_OBJECT_0;
  return WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE handle) {
  auto& t = winsim::detail::table();
  std::shared_ptr<winsim::detail::HandleObject> object;
  {
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.objects.find(handle);
    if (it != t.objects.end()) {
      // Moved out so that the table's reference is dropped after the lock is released; an object's
      // destructor then does not run under it. A thread still waiting on the object holds its own
      // reference.
      object = std::move(it->second);
      t.objects.erase(it);
    }
  }
  if (!object) {
    winsim::reportFault("CloseHandle of an unknown or already closed handle");
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

void InitializeCriticalSection(CRITICAL_SECTION* cs) {
  *cs = CRITICAL_SECTION{};
  // Owned by the critical section until DeleteCriticalSection frees it.
  cs->impl = new CriticalSectionImpl;
}

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* cs, DWORD spinCount) {
  InitializeCriticalSection(cs);
  cs->SpinCount = spinCount;
  return TRUE;
}

void DeleteCriticalSection(CRITICAL_SECTION* cs) {
  delete static_cast<CriticalSectionImpl*>(cs->impl);
  cs->impl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* cs) {
  static_cast<CriticalSectionImpl*>(cs->impl)->mutex.lock();
  // The count and owner are changed only while the mutex is held, so they need no lock of their
  // own.
  ++cs->RecursionCount;
  cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) {
  if (!static_cast<CriticalSectionImpl*>(cs->impl)->mutex.try_lock()) return FALSE;
  ++cs->RecursionCount;
  cs->OwningThread = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId()));
  return TRUE;
}

void LeaveCriticalSection(CRITICAL_SECTION* cs) {
  // Has to come before the unlock, after which another thread may write these fields. After two
  // enters, the first leave takes the count from 2 to 1 and keeps the owner; the second clears it.
  if (--cs->RecursionCount == 0) cs->OwningThread = nullptr;
  static_cast<CriticalSectionImpl*>(cs->impl)->mutex.unlock();
}

}  // extern "C"
