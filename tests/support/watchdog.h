// Fails the run and ends the process when a scope outlives its time limit: a deadlock
// in a multi-threaded test becomes a failure instead of a hang.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vesktest {

class Watchdog {
 public:
  Watchdog(std::chrono::seconds limit, const char* what);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex m_lock;
  std::condition_variable m_done;
  bool m_finished = false;
  std::thread m_thread;
};

}  // namespace vesktest
