#include "alloc_probe.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Plain words in static thread storage: reading them never allocates.
thread_local bool t_counting = false;
thread_local uint64_t t_count = 0;
thread_local uint64_t t_failAt = 0;
thread_local bool t_failed = false;

// Whether the allocation is made on behalf of the platform stand-ins: their bookkeeping
// is not the system's, and a real platform never throws through its C functions.
bool madeByStandIns() {
  void* frames[64];
  const int count = backtrace(frames, 64);
  for (int i = 1; i < count; ++i) {
    Dl_info info;
    if (dladdr(frames[i], &info) && info.dli_fname && std::strstr(info.dli_fname, "libvesk_platform")) return true;
  }
  return false;
}

void* allocate(std::size_t bytes) {
  if (t_counting) {
    ++t_count;
    if (t_failAt != 0 && t_count == t_failAt) {
      // Passed on to the next allocation of the system's own code.
      if (madeByStandIns()) {
        ++t_failAt;
      } else {
        t_failed = true;
        throw std::bad_alloc();
      }
    }
  }
  void* block = std::malloc(bytes ? bytes : 1);
  if (!block) throw std::bad_alloc();
  return block;
}

}  // namespace

void* operator new(std::size_t bytes) { return allocate(bytes); }
void* operator new[](std::size_t bytes) { return allocate(bytes); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace storetest {

AllocProbe::AllocProbe(uint64_t failAt) {
  // The unwinder loads on its first use; that must not happen inside a counted call.
  if (failAt) {
    void* frame[1];
    backtrace(frame, 1);
  }
  t_count = 0;
  t_failAt = failAt;
  t_failed = false;
  t_counting = true;
}

AllocProbe::~AllocProbe() {
  t_counting = false;
  t_failAt = 0;
}

uint64_t AllocProbe::count() const { return t_count; }
bool AllocProbe::failed() const { return t_failed; }

}  // namespace storetest
