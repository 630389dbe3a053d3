// Allocations of the calling thread, through every allocator the system and the
// stand-ins use: global new (replaced in this test executable to count), the process
// heap, the framework root's heap and the component framework's allocator. A per-event
// path that allocates nothing leaves the count as it was.
#pragma once

#include <cstdint>

namespace rulestest {

// global new on this thread + the three heaps' allocations (all threads; the counting
// tests run one thread).
uint64_t allocationCount();

}  // namespace rulestest
