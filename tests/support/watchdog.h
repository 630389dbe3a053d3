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
  std::mutex lock_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace vesktest
