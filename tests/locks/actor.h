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
  Actor() : thread_([this] { loop(); }) { threadId_ = post([] { return GetCurrentThreadId(); }).get(); }
  ~Actor() {
    std::unique_lock<std::mutex> g(lock_);
    stop_ = true;
    changed_.notify_all();
    if (!changed_.wait_for(g, kPatience, [this] { return exited_; })) {
      std::fprintf(stderr, "lock test: an actor thread is still blocked at the end of the test\n");
      std::abort();
    }
    g.unlock();
    thread_.join();
  }
  Actor(const Actor&) = delete;
  Actor& operator=(const Actor&) = delete;

  template <class F>
  auto post(F step) -> std::future<decltype(step())> {
    using R = decltype(step());
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(step));
    auto result = task->get_future();
    {
      std::lock_guard<std::mutex> g(lock_);
      steps_.push_back([task] { (*task)(); });
    }
    changed_.notify_all();
    return result;
  }

  DWORD threadId() const { return threadId_; }

 private:
  void loop() {
    for (;;) {
      std::function<void()> step;
      {
        std::unique_lock<std::mutex> g(lock_);
        changed_.wait(g, [this] { return stop_ || !steps_.empty(); });
        if (steps_.empty()) {
          exited_ = true;
          changed_.notify_all();
          return;
        }
        step = std::move(steps_.front());
        steps_.pop_front();
      }
      step();
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> steps_;
  bool stop_ = false;
  bool exited_ = false;
  DWORD threadId_ = 0;
  std::thread thread_;
};

}  // namespace locktest
