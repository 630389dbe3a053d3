// Counts the calling thread's allocations through the global operator new, and fails the
// n-th of them with std::bad_alloc, for the tests of this area (the executable replaces
// the global operator new). Other threads are never counted or failed. An n-th allocation
// made inside the platform stand-ins is not failed: the failure passes to the next one
// made by the system itself.
#pragma once

#include <cstdint>

namespace storetest {

class AllocProbe {
 public:
  // Counting starts at 0 on this thread; `failAt` (1 = the next allocation) fails one
  // allocation, 0 none.
  explicit AllocProbe(uint64_t failAt = 0);
  ~AllocProbe();
  AllocProbe(const AllocProbe&) = delete;
  AllocProbe& operator=(const AllocProbe&) = delete;

  uint64_t count() const;
  // Whether an allocation was failed.
  bool failed() const;
};

}  // namespace storetest
