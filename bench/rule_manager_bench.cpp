// The rule manager's per-event getters, as the driver-event tasks call them: a
// process's access mask for a resource (the tree's unique id, then the resolver's two
// lookups), its process container (one field of its record, no copy of the rest), and
// the resource behind one of its driver rule ids (the active map, then the pending one).
//
// A core with 300 running processes started through the rule manager, each with a
// cached access of 20 resources, 20 active driver rule ids and every third one in a
// process container. Per thread a fixed seeded probe list: 90% known pids with one of
// their resources or rule ids, 10% pids that never ran (these cost the not-found path;
// the rule-id miss also goes to the framework trace, whose stand-in drops it by level
// before formatting). Each case at 1 and 8 threads.
//
// Counters: Time is the wall time per lookup of all threads together (the inverse of the
// throughput); items_per_second lookups per second over all threads; hit_rate the share
// of lookups that found something (0.9).
// Full run: vesk_bench --benchmark_filter=RuleManager --benchmark_min_time=1
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench_support.h"
#include "core/CVeskCore.h"
#include "core/CVeskRuleManager.h"
#include "core/access_entry.h"
#include "core/categorize_context.h"
#include "core/drv_rule_id_map.h"
#include "core/process_access_resolver.h"

namespace {

using solvik::vesk::CVeskCore;
using solvik::vesk::CVeskRuleManager;

constexpr uint32_t kProcesses = 300;
constexpr uint32_t kResourcesPerProcess = 20;
constexpr uint32_t kProbesPerThread = 4096;
constexpr uint32_t kMaxThreads = 8;
constexpr uint32_t kSeed = 0x5EED;

struct Probe {
  uint32_t pid;
  uint32_t resId;
  uint64_t ruleId;
};

struct Machine {
  std::unique_ptr<CVeskCore> core;
  std::vector<std::vector<Probe>> probes;  // per thread
};

std::unique_ptr<Machine> g_machine;

uint32_t pidOf(uint32_t i) { return 1000 + 4 * i; }
uint32_t resourceOf(uint32_t i, uint32_t r) { return 5000 + (i * 7 + r * 13) % 1000; }
uint64_t ruleIdOf(uint32_t i, uint32_t r) { return 0xFFFF800000000000ull + i * 64 + r; }

void build(const benchmark::State&) {
  veskbench::freshMachine();
  tesselsim::setTraceThreshold(200);
  auto machine = std::make_unique<Machine>();
  machine->core = std::make_unique<CVeskCore>(&orusim::locator(), nullptr);
  CVeskRuleManager& rules = machine->core->getRuleManager();
  for (uint32_t i = 0; i < kProcesses; ++i) {
    solvik::vesk::ProcessCategorizeContext ctx(&orusim::locator(), nullptr, pidOf(i), i % 3 ? 0 : 700 + i, false, {});
    ctx.m_uniquePid = 0x100000000ull + i;
    ctx.m_imagePath = u"C:\\Windows\\System32\\notepad.exe";
    for (uint8_t byte : {1, 5, 0, 0, 0, 0, 0, 5, 21, 0, 0, 0}) ctx.m_sid.push_back(byte);
    rules.addProcess(ctx);
    auto set = std::make_shared<solvik::vesk::ProcessAccessSet>();
    for (uint32_t r = 0; r < kResourcesPerProcess; ++r) {
      auto entry = solvik::vesk::makeProcessAccessEntry();
      entry->uniquePid = ctx.m_uniquePid;
      entry->resId = resourceOf(i, r);
      entry->driverMask = 0x3013;
      set->insert(std::move(entry));
      rules.drvRuleIdMap()->recordPending(pidOf(i), ruleIdOf(i, r), resourceOf(i, r));
    }
    rules.drvRuleIdMap()->activatePending(pidOf(i));
    rules.accessResolver()->storeProcessAccess(ctx.m_uniquePid, std::move(set));
  }
  std::mt19937 random(kSeed);
  for (uint32_t t = 0; t < kMaxThreads; ++t) {
    std::vector<Probe> probes;
    probes.reserve(kProbesPerThread);
    for (uint32_t p = 0; p < kProbesPerThread; ++p) {
      const uint32_t i = random() % kProcesses;
      const uint32_t r = random() % kResourcesPerProcess;
      const bool known = random() % 10 != 0;
      probes.push_back({known ? pidOf(i) : pidOf(i) + 2, resourceOf(i, r), ruleIdOf(i, r)});
    }
    machine->probes.push_back(std::move(probes));
  }
  g_machine = std::move(machine);
}

void teardown(const benchmark::State&) { g_machine.reset(); }

template <class Lookup>
void run(benchmark::State& state, Lookup lookup) {
  const std::vector<Probe>& probes = g_machine->probes[static_cast<size_t>(state.thread_index()) % kMaxThreads];
  CVeskRuleManager& rules = g_machine->core->getRuleManager();
  uint32_t i = 0;
  uint64_t hits = 0;
  for (auto _ : state) {
    hits += lookup(rules, probes[i]) ? 1 : 0;
    i = (i + 1) % kProbesPerThread;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_rate"] = benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kAvgThreads);
}

void BM_RuleManagerAccessMask(benchmark::State& state) {
  run(state, [](CVeskRuleManager& rules, const Probe& probe) {
    uint32_t mask = 0;
    const bool found = rules.getAccessMask(probe.pid, probe.resId, mask);
    benchmark::DoNotOptimize(mask);
    return found;
  });
}

void BM_RuleManagerProcessContainer(benchmark::State& state) {
  // A known pid counts as found even outside a container: 0 is its answer too.
  run(state, [](CVeskRuleManager& rules, const Probe& probe) {
    const uint32_t container = rules.getProcessContainer(probe.pid);
    benchmark::DoNotOptimize(container);
    return probe.pid % 4 == 0;
  });
}

void BM_RuleManagerResourceByRuleId(benchmark::State& state) {
  run(state, [](CVeskRuleManager& rules, const Probe& probe) {
    return rules.getResourceIdByDrvRuleId(probe.pid, probe.ruleId) != 0;
  });
}

BENCHMARK(BM_RuleManagerAccessMask)->Setup(build)->Teardown(teardown)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_RuleManagerProcessContainer)->Setup(build)->Teardown(teardown)->UseRealTime()->Threads(1)->Threads(8);
BENCHMARK(BM_RuleManagerResourceByRuleId)->Setup(build)->Teardown(teardown)->UseRealTime()->Threads(1)->Threads(8);

}  // namespace
