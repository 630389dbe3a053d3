// Rule lookups as the access decisions run them: one pair at a time, many pairs
// under one shared hold, and the update of an existing pair, over a list of a few
// thousand application rules.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench_support.h"
#include "config/rules/CAppRules.h"

namespace {

using solvik::vesk::CAppRules;
using solvik::vesk::cAppRule;
using solvik::vesk::cAppRuleVector;

constexpr uint32_t kApps = 64;
constexpr uint32_t kResourcesPerApp = 48;  // 3072 application rules

std::unique_ptr<CAppRules> makeRules() {
  veskbench::freshMachine();
  cAppRuleVector settings;
  uint32_t id = 1;
  for (uint32_t app = 1; app <= kApps; ++app) {
    for (uint32_t res = 1; res <= kResourcesPerApp; ++res) {
      cAppRule r;
      r.id = id++;
      r.type = 3;
      r.appId = app;
      r.resId = res * 7;
      r.access = res & 3;
      if (settings.push_back(r) != 0) return nullptr;
    }
  }
  tesselsim::setTraceThreshold(400);  // the per-rule load lines are not what is measured
  auto rules = std::make_unique<CAppRules>(settings);
  solvik::vesk::clearRuleRecords(settings);
  return rules;
}

void BM_FindRule(benchmark::State& state) {
  auto rules = makeRules();
  if (!rules) return state.SkipWithError("set-up failed");
  uint32_t i = 0;
  for (auto _ : state) {
    uint32_t app = 1 + i % kApps;
    uint32_t res = 7 * (1 + (i / kApps) % (kResourcesPerApp + 1));  // one in 49 misses
    benchmark::DoNotOptimize(rules->findRule(app, res));
    ++i;
  }
}
BENCHMARK(BM_FindRule);

// The access computation's inner loop: one application against a resource chain.
void BM_FindRuleNoLockChain(benchmark::State& state) {
  auto rules = makeRules();
  if (!rules) return state.SkipWithError("set-up failed");
  uint32_t app = 1;
  for (auto _ : state) {
    CAppRules::SharedHolder hold(*rules);
    for (uint32_t res = 1; res <= 8; ++res) benchmark::DoNotOptimize(rules->findRuleNoLock(app, res * 7));
    app = app % kApps + 1;
  }
}
BENCHMARK(BM_FindRuleNoLockChain);

void BM_SetRuleExistingPair(benchmark::State& state) {
  auto rules = makeRules();
  if (!rules) return state.SkipWithError("set-up failed");
  uint32_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rules->setRule(3, 1 + i % kApps, 7, i & 3, false, false));
    ++i;
  }
}
BENCHMARK(BM_SetRuleExistingPair);

}  // namespace
