// The lock paths every driver event's decision goes through: a shared hold of a free
// spin lock, an exclusive one, the framework lock through its adapters, and readers
// while a writer takes the lock in bursts.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "bench_support.h"
#include "solvik/common/helpers/spin_rw_lock.h"
#include "solvik/common/oru/lock_traits.h"
#include "solvik/common/oru/rw_lock.h"

namespace {

using solvik::SpinRwLock;
using Traits = oru::lock_traits<oru::RwLock>;

void BM_SpinSharedUncontended(benchmark::State& state) {
  SpinRwLock lock;
  for (auto _ : state) {
    SpinRwLock::SharedHolder hold(lock);
    benchmark::DoNotOptimize(&lock);
  }
}
BENCHMARK(BM_SpinSharedUncontended);

void BM_SpinExclusiveUncontended(benchmark::State& state) {
  SpinRwLock lock;
  for (auto _ : state) {
    SpinRwLock::ExclusiveHolder hold(lock);
    benchmark::DoNotOptimize(&lock);
  }
}
BENCHMARK(BM_SpinExclusiveUncontended);

void BM_RwLockSharedUncontended(benchmark::State& state) {
  veskbench::freshMachine();
  oru::RwLock lock;
  if (lock.init() != 0) return state.SkipWithError("init failed");
  for (auto _ : state) {
    Traits::lock_shared(lock);
    Traits::unlock_shared(lock);
  }
}
BENCHMARK(BM_RwLockSharedUncontended);

void BM_RwLockExclusiveUncontended(benchmark::State& state) {
  veskbench::freshMachine();
  oru::RwLock lock;
  if (lock.init() != 0) return state.SkipWithError("init failed");
  for (auto _ : state) {
    Traits::lock(lock);
    Traits::unlock(lock);
  }
}
BENCHMARK(BM_RwLockExclusiveUncontended);

// A writer thread takes the lock in bursts (a run of short exclusive holds, then a
// pause) for as long as the timed readers run; each iteration is one reader's shared
// hold, so the time per iteration includes waiting out the bursts.
template <class Lock, class Shared, class Exclusive>
void readersDuringWriterBurst(benchmark::State& state, Lock& lock, Shared shared, Exclusive exclusive) {
  static std::atomic<bool> stop;
  static std::atomic<uint64_t> writes;
  static std::thread writer;
  if (state.thread_index() == 0) {
    stop = false;
    writes = 0;
    writer = std::thread([&lock, exclusive] {
      while (!stop.load(std::memory_order_relaxed)) {
        for (int i = 0; i < 64 && !stop.load(std::memory_order_relaxed); ++i) {
          exclusive(lock);
          writes.fetch_add(1, std::memory_order_relaxed);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  for (auto _ : state) shared(lock);
  if (state.thread_index() == 0) {
    stop = true;
    writer.join();
    state.counters["writes"] = static_cast<double>(writes.load());
  }
}

SpinRwLock g_spinLock;

void BM_SpinReadersDuringWriterBurst(benchmark::State& state) {
  if (state.thread_index() == 0) solvik::spinLockSpinCount = 4000;
  readersDuringWriterBurst(
      state, g_spinLock, [](SpinRwLock& l) { SpinRwLock::SharedHolder hold(l); },
      [](SpinRwLock& l) {
        SpinRwLock::ExclusiveHolder hold(l);
        benchmark::ClobberMemory();
      });
}
BENCHMARK(BM_SpinReadersDuringWriterBurst)->Threads(4)->UseRealTime();

oru::RwLock& sharedRwLock() {
  static oru::RwLock* lock = [] {
    auto* l = new oru::RwLock;
    l->init();
    return l;
  }();
  return *lock;
}

void BM_RwLockReadersDuringWriterBurst(benchmark::State& state) {
  readersDuringWriterBurst(
      state, sharedRwLock(),
      [](oru::RwLock& l) {
        Traits::lock_shared(l);
        Traits::unlock_shared(l);
      },
      [](oru::RwLock& l) {
        Traits::lock(l);
        benchmark::ClobberMemory();
        Traits::unlock(l);
      });
}
BENCHMARK(BM_RwLockReadersDuringWriterBurst)->Threads(4)->UseRealTime();

}  // namespace
