// The per-event read of a process's access (ProcessAccessResolver::getProcessMask):
// one lookup in the process cache and one in the process's set, both under shared
// locks, nothing copied and no reference taken.
//
// Cases, each at 1 and 8 threads:
//   ProcessMask/1000     100 processes x 10 resources tracked
//   ProcessMask/100000   1,000 processes x 100 resources
// from seeded keys; per thread a fixed probe list of 90% hits, 5% misses on an unknown
// process and 5% on an unknown resource of a known one. Then
//   ProcessMaskOneProcess       every thread on the same process (its set's lock word
//                               shared by all readers)
//   ProcessMaskDuringStores     the 100,000 case while one writer thread replaces sets
//                               of the probed processes (storeProcessAccess) all along
//
// The sizes are fixed (both build in well under a second); CI's short run only shortens
// the timing. Counters:
//   Time           with several threads the wall time per lookup of all threads
//                  together (the library divides by every thread's lookups): the
//                  inverse of the throughput; one thread's own lookup takes that
//                  times the thread count
//   items_per_second  lookups per second over all threads
//   hit_rate       share of lookups that found a mask (should stay 0.9)
//   stores         sets replaced by the writer during the run
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "core/access_entry.h"
#include "core/process_access_resolver.h"

namespace {

using solvik::vesk::makeProcessAccessEntry;
using solvik::vesk::ProcessAccessPtr;
using solvik::vesk::ProcessAccessResolver;
using solvik::vesk::ProcessAccessSet;

constexpr uint32_t kSeed = 0xACCE55;
constexpr uint32_t kProbesPerThread = 4096;
constexpr uint32_t kMaxThreads = 8;

struct Probe {
  uint64_t uniquePid;
  uint32_t resId;
};

struct Tracked {
  uint64_t uniquePid;
  std::vector<uint32_t> resIds;
};

// The resolver with its tracked sets, the probe lists and, for the store case, a
// second set per process for the writer to swap in.
struct Machine {
  std::unique_ptr<ProcessAccessResolver> resolver;
  std::vector<Tracked> processes;
  std::vector<ProcessAccessPtr> originals;
  std::vector<ProcessAccessPtr> alternates;
  std::vector<std::vector<Probe>> probes;  // per thread
  uint64_t unknownPid = 0;
};

std::unique_ptr<Machine> g_machine;
std::atomic<bool> g_stopWriter{false};
std::atomic<uint64_t> g_stores{0};
std::thread g_writer;

ProcessAccessPtr makeSet(const Tracked& process, uint32_t maskSalt) {
  auto set = std::make_shared<ProcessAccessSet>();
  for (uint32_t resId : process.resIds) {
    auto entry = makeProcessAccessEntry();
    entry->uniquePid = process.uniquePid;
    entry->resId = resId;
    entry->driverMask = (resId ^ maskSalt) & 0x7777;
    set->insert(std::move(entry));
  }
  return set;
}

// `processCount` processes with `resourcesPerProcess` distinct resource ids each, drawn
// from a pool ten times that size; probes over all of them, or over the first only.
void build(uint32_t processCount, uint32_t resourcesPerProcess, bool oneProcess, bool alternates) {
  veskbench::freshMachine();
  auto machine = std::make_unique<Machine>();
  machine->resolver = std::make_unique<ProcessAccessResolver>();
  std::mt19937_64 random(kSeed);
  const uint32_t pool = resourcesPerProcess * 10;
  for (uint32_t p = 0; p < processCount; ++p) {
    Tracked process{random() | 1, {}};
    std::vector<bool> taken(pool, false);
    while (process.resIds.size() < resourcesPerProcess) {
      uint32_t resId = static_cast<uint32_t>(random() % pool);
      if (taken[resId]) continue;
      taken[resId] = true;
      process.resIds.push_back(1000 + resId);
    }
    ProcessAccessPtr set = makeSet(process, 0);
    machine->resolver->storeProcessAccess(process.uniquePid, set);
    if (alternates) {
      machine->originals.push_back(std::move(set));
      machine->alternates.push_back(makeSet(process, 0x1111));
    }
    machine->processes.push_back(std::move(process));
  }
  machine->unknownPid = 0;  // every tracked id is odd
  for (uint32_t t = 0; t < kMaxThreads; ++t) {
    std::vector<Probe> probes;
    probes.reserve(kProbesPerThread);
    for (uint32_t i = 0; i < kProbesPerThread; ++i) {
      const Tracked& process = machine->processes[oneProcess ? 0 : random() % processCount];
      const uint32_t roll = static_cast<uint32_t>(random() % 100);
      if (roll < 90)
        probes.push_back({process.uniquePid, process.resIds[random() % process.resIds.size()]});
      else if (roll < 95)
        probes.push_back({machine->unknownPid, process.resIds.front()});
      else
        probes.push_back({process.uniquePid, 1000 + pool + static_cast<uint32_t>(random() % pool)});  // no such resource
    }
    machine->probes.push_back(std::move(probes));
  }
  g_machine = std::move(machine);
}

// Replaces each probed process's set in turn, with its alternate and then its original
// again; both stay alive in the machine, so no set is freed during the run.
void startWriter() {
  g_stopWriter.store(false);
  g_stores.store(0);
  g_writer = std::thread([] {
    const Machine& m = *g_machine;
    for (uint32_t round = 0; !g_stopWriter.load(std::memory_order_relaxed); ++round) {
      for (size_t i = 0; i < m.processes.size() && !g_stopWriter.load(std::memory_order_relaxed); ++i) {
        m.resolver->storeProcessAccess(m.processes[i].uniquePid, (round & 1) ? m.originals[i] : m.alternates[i]);
        g_stores.fetch_add(1, std::memory_order_relaxed);
      }
    }
  });
}

void stopWriter() {
  g_stopWriter.store(true);
  if (g_writer.joinable()) g_writer.join();
}

void freeMachine(const benchmark::State&) {
  stopWriter();
  g_machine.reset();
}

void runLookups(benchmark::State& state) {
  const Machine& m = *g_machine;
  const std::vector<Probe>& probes = m.probes[static_cast<size_t>(state.thread_index()) % m.probes.size()];
  ProcessAccessResolver& resolver = *m.resolver;
  uint32_t i = 0;
  uint64_t hits = 0;
  for (auto _ : state) {
    const Probe& probe = probes[i];
    uint32_t mask;
    hits += resolver.getProcessMask(probe.uniquePid, probe.resId, &mask) ? 1 : 0;
    benchmark::DoNotOptimize(mask);
    i = (i + 1) % kProbesPerThread;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_rate"] = benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kAvgThreads);
}

void BM_ProcessMask(benchmark::State& state) { runLookups(state); }
BENCHMARK(BM_ProcessMask)
    ->Arg(1000)
    ->Setup([](const benchmark::State&) { build(100, 10, false, false); })
    ->Teardown(freeMachine)
    ->UseRealTime()
    ->Threads(1)
    ->Threads(8);
BENCHMARK(BM_ProcessMask)
    ->Arg(100000)
    ->Setup([](const benchmark::State&) { build(1000, 100, false, false); })
    ->Teardown(freeMachine)
    ->UseRealTime()
    ->Threads(1)
    ->Threads(8);

void BM_ProcessMaskOneProcess(benchmark::State& state) { runLookups(state); }
BENCHMARK(BM_ProcessMaskOneProcess)
    ->Setup([](const benchmark::State&) { build(1000, 100, true, false); })
    ->Teardown(freeMachine)
    ->UseRealTime()
    ->Threads(1)
    ->Threads(8);

void BM_ProcessMaskDuringStores(benchmark::State& state) {
  runLookups(state);
  if (state.thread_index() == 0) state.counters["stores"] = static_cast<double>(g_stores.load());
}
BENCHMARK(BM_ProcessMaskDuringStores)
    ->Setup([](const benchmark::State&) {
      build(1000, 100, false, true);
      startWriter();
    })
    ->Teardown(freeMachine)
    ->UseRealTime()
    ->Threads(1)
    ->Threads(8);

}  // namespace
