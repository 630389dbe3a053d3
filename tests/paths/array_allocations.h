// Array allocations of this test program are counted and can be made to fail: the
// path routines hand out new[] buffers and must answer null or false, never throw or
// leak, when one cannot be had.
#pragma once

#include <cstdint>

namespace pathtest {

// Array blocks (new[]) alive now.
int64_t liveArrays();
// The n-th array allocation from now (1 = the next) fails; 0 turns it off.
void failArrayAllocation(uint32_t nth);
// Array allocations made since the program started.
uint64_t arrayAllocations();

}  // namespace pathtest
