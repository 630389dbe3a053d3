// Events for tests that run several threads: a one-shot event, a start line and a
// progress count. Every wait is bounded by kPatience and answers false when the event
// did not come, so a broken lock or a lost wake-up fails the test instead of hanging it;
// none of them waits for time to pass.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace locktest {

inline constexpr auto kPatience = std::chrono::seconds(20);

// Set once; every wait after that returns at once.
class Event {
 public:
  void set() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_set = true;
    }
    m_changed.notify_all();
  }
  bool isSet() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_set;
  }
  [[nodiscard]] bool wait() {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, kPatience, [this] { return m_set; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_set = false;
};

// The threads of a stress run start their rounds together: each arrives and waits for
// the others. A thread that finds the line still closed after kPatience goes on, and
// arrive() says so (the run is then reported as failed, not left hanging).
class StartLine {
 public:
  explicit StartLine(uint32_t threads) : m_expected(threads) {}

  [[nodiscard]] bool arrive() {
    std::unique_lock<std::mutex> hold(m_lock);
    if (++m_arrived == m_expected) m_changed.notify_all();
    return m_changed.wait_for(hold, kPatience, [this] { return m_arrived >= m_expected; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  const uint32_t m_expected;
  uint32_t m_arrived = 0;
};

// A count that one thread raises and another waits on: "the readers have read twice
// more since this load" is an event, not a pause.
class Progress {
 public:
  void add() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      ++m_count;
    }
    m_changed.notify_all();
  }
  uint64_t count() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_count;
  }
  [[nodiscard]] bool waitFor(uint64_t atLeast) {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, kPatience, [&] { return m_count >= atLeast; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  uint64_t m_count = 0;
};

}  // namespace locktest
