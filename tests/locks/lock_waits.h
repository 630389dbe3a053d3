// What the spin locks' waiters do, as events. A thread that fails to take a spin lock
// steps back (its announcement leaves the word) and yields through Sleep(0), then tries
// again; the simulated Windows calls the sleep hook inside that yield. LockWaits counts
// each thread's yields, wakes the test on every one, can note the watched lock's word
// at each yield, and can park a thread inside its next yield until the test lets it
// go. A yield of a thread whose lock the test holds is proof that the thread is
// waiting for it: no test here waits for time to pass.
//
// Declare it after the actors it watches: it is destroyed first and lets every parked
// thread go before the actors are stopped.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "locks/actor.h"
#include "locks/events.h"
#include "platform/windows/control.h"
#include "solvik/common/helpers/spin_rw_lock.h"

namespace locktest {

class LockWaits {
 public:
  explicit LockWaits(const solvik::SpinRwLock* watched = nullptr) : m_state(std::make_shared<State>()) {
    m_state->watched = watched;
    // The hook owns the state: a thread may still run a copy of it after we are gone.
    winsim::setSleepHook([state = m_state](DWORD ms) {
      if (ms == 0) state->onYield(GetCurrentThreadId());
    });
  }
  ~LockWaits() {
    winsim::setSleepHook(nullptr);
    std::lock_guard<std::mutex> hold(m_state->lock);
    m_state->closing = true;
    m_state->parkAt.clear();
    m_state->changed.notify_all();
  }
  LockWaits(const LockWaits&) = delete;
  LockWaits& operator=(const LockWaits&) = delete;

  uint32_t yields(DWORD thread) {
    std::lock_guard<std::mutex> hold(m_state->lock);
    return m_state->yields[thread];
  }

  // Waits until `thread` has yielded `more` times after this call began: it keeps
  // trying for a lock it cannot have.
  [[nodiscard]] bool yieldsAgain(DWORD thread, uint32_t more = 1) {
    std::unique_lock<std::mutex> hold(m_state->lock);
    const uint32_t target = m_state->yields[thread] + more;
    return m_state->changed.wait_for(hold, kPatience, [&] { return m_state->yields[thread] >= target; });
  }

  // Posts `step` to `actor` and comes back once the step has either yielded in a spin
  // lock (it waits: the future is not ready) or finished without waiting (it is, and
  // the caller's check that it waits fails with a message instead of a time-out).
  template <class F>
  auto start(Actor& actor, F step) -> std::future<decltype(step())> {
    const DWORD thread = actor.threadId();
    auto finished = std::make_shared<bool>(false);
    uint32_t before;
    {
      std::lock_guard<std::mutex> hold(m_state->lock);
      before = m_state->yields[thread];
    }
    auto result = actor.post([state = m_state, finished, step = std::move(step)]() mutable {
      struct Note {
        State& state;
        bool& finished;
        ~Note() {
          std::lock_guard<std::mutex> hold(state.lock);
          finished = true;
          state.changed.notify_all();
        }
      } note{*state, *finished};
      return step();
    });
    bool done;
    {
      std::unique_lock<std::mutex> hold(m_state->lock);
      if (!m_state->changed.wait_for(hold, kPatience, [&] { return *finished || m_state->yields[thread] > before; }))
        std::fprintf(stderr, "lock test: a step neither waited for a lock nor finished\n");
      done = *finished;
    }
    // The step has returned; its result reaches the future a moment later.
    if (done) result.wait_for(kPatience);
    return result;
  }

  // The thread's next yield holds it inside Sleep(0), its announcement out of the
  // word, until unpark(). waitUntilParked() says when it is there.
  void parkAtNextYield(DWORD thread) {
    std::lock_guard<std::mutex> hold(m_state->lock);
    m_state->parkAt[thread] = true;
  }
  [[nodiscard]] bool waitUntilParked(DWORD thread) {
    std::unique_lock<std::mutex> hold(m_state->lock);
    return m_state->changed.wait_for(hold, kPatience, [&] { return m_state->parked[thread]; });
  }
  void unpark(DWORD thread) {
    std::lock_guard<std::mutex> hold(m_state->lock);
    m_state->parkAt.erase(thread);
    m_state->changed.notify_all();
  }

  // The watched lock's words seen inside the yields since the last call.
  std::vector<uint32_t> takeWords() {
    std::lock_guard<std::mutex> hold(m_state->lock);
    return std::exchange(m_state->words, {});
  }

 private:
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    const solvik::SpinRwLock* watched = nullptr;
    std::map<DWORD, uint32_t> yields;
    std::map<DWORD, bool> parkAt;
    std::map<DWORD, bool> parked;
    std::vector<uint32_t> words;
    bool closing = false;

    void onYield(DWORD thread) {
      std::unique_lock<std::mutex> hold(lock);
      ++yields[thread];
      if (watched) words.push_back(watched->value());
      changed.notify_all();
      if (closing || !parkAt.count(thread)) return;
      parked[thread] = true;
      changed.notify_all();
      // Bounded like every wait here: a test that forgot to let the thread go does
      // not hang; the thread goes on and the test's later checks see it.
      if (!changed.wait_for(hold, kPatience, [&] { return closing || !parkAt.count(thread); }))
        std::fprintf(stderr, "lock test: a parked thread was never let go\n");
      parkAt.erase(thread);
      parked[thread] = false;
    }
  };

  std::shared_ptr<State> m_state;
};

}  // namespace locktest
