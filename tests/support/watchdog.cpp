#include "support/watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace vesktest {

Watchdog::Watchdog(std::chrono::seconds limit, const char* what) {
  thread_ = std::thread([this, limit, what] {
    std::unique_lock<std::mutex> hold(lock_);
    if (!done_.wait_for(hold, limit, [this] { return finished_; })) {
      std::fprintf(stderr, "watchdog: %s did not finish within %lld s (deadlock?)\n", what,
                   static_cast<long long>(limit.count()));
      std::fflush(stderr);
      std::_Exit(3);
    }
  });
}

Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    finished_ = true;
  }
  done_.notify_all();
  thread_.join();
}

}  // namespace vesktest
