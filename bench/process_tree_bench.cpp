// The process-tree lookups of every driver event: the unique id of a pid (then the
// access resolver's two lookups), a flag test by pid, and a record copy by unique id.
// Trees of 100 and 1,000 live processes under the System process, each started below a
// random earlier one (seeded), plus 10% exited processes kept by live descendants.
// Arguments: processes. Counters: items per second (lookups); "dup" runs look up a pid
// that two live processes share, where the tree's order decides between them.
// Full run: vesk_bench --benchmark_filter=ProcessTree --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench_support.h"
#include "core/process_tree.h"

namespace {

using solvik::vesk::ProcessInfo;
using solvik::vesk::ProcessTree;

struct Forest {
  ProcessTree tree;
  std::vector<uint32_t> pids;
  std::vector<uint64_t> uids;
};

Forest& forest(uint32_t processes) {
  static std::map<uint32_t, std::unique_ptr<Forest>> made;
  auto& slot = made[processes];
  if (slot) return *slot;
  veskbench::freshMachine();
  tesselsim::setTraceThreshold(0);
  slot = std::make_unique<Forest>();
  Forest& f = *slot;
  std::mt19937 rng(processes);
  ProcessInfo system;
  system.pid = 4;
  system.uniquePid = 1;
  f.tree.AddProcess(system);
  f.pids.push_back(4);
  f.uids.push_back(1);
  for (uint32_t i = 0; i < processes; ++i) {
    ProcessInfo info;
    info.pid = 1000 + 4 * i;
    info.uniquePid = 0x100000000ull + i;
    info.parentPid = f.pids[rng() % f.pids.size()];
    info.appId = 1 + rng() % 50;
    f.tree.AddProcess(info);
    f.pids.push_back(info.pid);
    f.uids.push_back(info.uniquePid);
  }
  // Exited processes that stay: each had a live child started below it first.
  for (uint32_t i = 0; i < processes / 10; ++i) {
    ProcessInfo parent, child;
    parent.pid = 900000 + 8 * i;
    parent.uniquePid = 0x200000000ull + 2 * i;
    parent.parentPid = f.pids[rng() % f.pids.size()];
    child.pid = parent.pid + 4;
    child.uniquePid = parent.uniquePid + 1;
    child.parentPid = parent.pid;
    f.tree.AddProcess(parent);
    f.tree.AddProcess(child);
    f.tree.ProcessExited(parent.pid);
  }
  // A lost exit: a second live process with a pid already taken, deep in the tree.
  ProcessInfo twin;
  twin.pid = f.pids[processes / 2];
  twin.uniquePid = 0x300000000ull;
  twin.parentPid = f.pids[processes - 1];
  f.tree.AddProcess(twin);
  return f;
}

void BM_ProcessTreeUniquePidByPid(benchmark::State& state) {
  Forest& f = forest(static_cast<uint32_t>(state.range(0)));
  uint32_t i = static_cast<uint32_t>(state.thread_index()) * 7919;
  for (auto _ : state) {
    uint64_t uid = 0;
    benchmark::DoNotOptimize(f.tree.GetUniquePid(f.pids[i++ % f.pids.size()], &uid));
    benchmark::DoNotOptimize(uid);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProcessTreeUniquePidByPid)->Arg(100)->Arg(1000)->Threads(1)->Threads(8);

void BM_ProcessTreeUniquePidOfATwinPid(benchmark::State& state) {
  Forest& f = forest(static_cast<uint32_t>(state.range(0)));
  const uint32_t pid = f.pids[state.range(0) / 2];
  for (auto _ : state) {
    uint64_t uid = 0;
    benchmark::DoNotOptimize(f.tree.GetUniquePid(pid, &uid));
    benchmark::DoNotOptimize(uid);
  }
  state.SetLabel("dup");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProcessTreeUniquePidOfATwinPid)->Arg(100)->Arg(1000);

void BM_ProcessTreeTestFlag(benchmark::State& state) {
  Forest& f = forest(static_cast<uint32_t>(state.range(0)));
  uint32_t i = 0;
  for (auto _ : state) {
    bool value = false;
    benchmark::DoNotOptimize(f.tree.TestFlag(f.pids[i++ % f.pids.size()], 1, &value));
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProcessTreeTestFlag)->Arg(100)->Arg(1000);

void BM_ProcessTreeInfoByUniquePid(benchmark::State& state) {
  Forest& f = forest(static_cast<uint32_t>(state.range(0)));
  uint32_t i = static_cast<uint32_t>(state.thread_index()) * 7919;
  ProcessInfo info;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.tree.GetInfoByUniquePid(f.uids[i++ % f.uids.size()], &info));
    benchmark::DoNotOptimize(info.pid);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProcessTreeInfoByUniquePid)->Arg(100)->Arg(1000)->Threads(1)->Threads(8);

}  // namespace
