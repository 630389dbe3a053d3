// Whether a 64-bit word shared between threads is read and written as one access. Asked
// of the target rather than of std::atomic: clang 14 calls 64-bit atomics on i386 only
// sometimes lock-free, as a bare uint64_t there is 4-aligned, yet std::atomic aligns it to
// 8 and both compilers then use cmpxchg8b.
#pragma once

#include <atomic>
#include <cstdint>

namespace solvik {

inline constexpr bool kAtomicU64IsOneAccess =
    alignof(std::atomic<uint64_t>) == 8 && __atomic_always_lock_free(sizeof(uint64_t), 0);

}  // namespace solvik
