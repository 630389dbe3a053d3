/*
 * A second thread waits for the destructor's flag and ends the process if the limit passes first;
 * the predicate keeps early wakeups from counting.
 */
#include "support/watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace vesktest {

Watchdog::Watchdog(std::chrono::seconds limit, const char* what) {
  m_thread = std::thread([this, limit, what] {
    std::unique_lock<std::mutex> hold(m_lock);
    if (!m_done.wait_for(hold, limit, [this] { return m_finished; })) {
      std::fprintf(stderr, "watchdog: %s did not finish within %lld s (deadlock?)\n", what,
                   static_cast<long long>(limit.count()));
      std::fflush(stderr);
      // Skips destructors and exit handlers, which could block on the deadlock.
      std::_Exit(3);
    }
  });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_finished = true;
  }
  m_done.notify_all();
  m_thread.join();
}

}  // namespace vesktest
