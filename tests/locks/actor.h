// Deterministic interleavings for lock tests: an Actor is one thread that runs the steps
// posted to it in order; the test posts a step, then either waits for it or checks that
// it is still blocked (locks/lock_waits.h tells when a spin-lock waiter is blocked). An
// actor still blocked when it is destroyed aborts the run, so a broken lock fails the
// test instead of hanging it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "locks/events.h"
#include "vesk_platform/win32.h"

namespace locktest {

template <class T>
bool isReady(const std::future<T>& f) {
  return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

template <class T>
bool finishes(std::future<T>& f) {
  return f.wait_for(kPatience) == std::future_status::ready;
}

class Actor {
 public:
  Actor() : m_thread([this] { loop(); }) { m_threadId = post([] { return GetCurrentThreadId(); }).get(); }
  ~Actor() {
    std::unique_lock<std::mutex> g(m_lock);
    m_stop = true;
    m_changed.notify_all();
    if (!m_changed.wait_for(g, kPatience, [this] { return m_exited; })) {
      std::fprintf(stderr, "lock test: an actor thread is still blocked at the end of the test\n");
      std::abort();
    }
    g.unlock();
    m_thread.join();
  }
  Actor(const Actor&) = delete;
  Actor& operator=(const Actor&) = delete;

  template <class F>
  auto post(F step) -> std::future<decltype(step())> {
    using R = decltype(step());
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(step));
    auto result = task->get_future();
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_steps.push_back([task] { (*task)(); });
    }
    m_changed.notify_all();
    return result;
  }

  DWORD threadId() const { return m_threadId; }

 private:
  void loop() {
    for (;;) {
      std::function<void()> step;
      {
        std::unique_lock<std::mutex> g(m_lock);
        m_changed.wait(g, [this] { return m_stop || !m_steps.empty(); });
        if (m_steps.empty()) {
          m_exited = true;
          m_changed.notify_all();
          return;
        }
        step = std::move(m_steps.front());
        m_steps.pop_front();
      }
      step();
    }
  }

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<std::function<void()>> m_steps;
  bool m_stop = false;
  bool m_exited = false;
  DWORD m_threadId = 0;
  std::thread m_thread;
};

}  // namespace locktest
