// The settings store on a large policy generated from a seed: the effective-rule lookup
// of the question paths (a fresh rule-list snapshot per probed pair), and a settings load
// and write-back while readers keep taking snapshots.
//
// Size: VESK_BENCH_SCALE=full runs 10,000 applications, 2,000 resources and 100,000
// rules; unset (as in CI's short run) or any other value, a tenth of that.
//   VESK_BENCH_SCALE=full vesk_bench --benchmark_filter=SettingsStore
//
// Counters of the load and write-back runs (times of one call, means over the runs):
//   load_ms        setConfig: building the new settings and swapping them in
//   write_ms       getConfig: writing the settings back into a fresh record
//   hold_us        how long readers could not take a snapshot during a swap: from the
//                  last reader call that got the old settings to the first that got
//                  the new ones (an upper bound on the exclusive hold); hold_max_us
//                  the longest of them
//   reader_p99_us  the readers' snapshot calls: 99th percentile (3% buckets) and
//   reader_max_us  longest wait, the machine's scheduling included (a reader preempted
//                  inside the lock's critical section stalls the others)
//   swap_wait_us   the longest reader call that waited for a swap (the first call of
//                  each reader that got the new settings)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "config/store/CSolvikConfig.h"
#include "platform/tessel/control.h"
#include "settings_generator.h"

namespace {

using solvik::vesk::CApplicationPtr;
using solvik::vesk::CResourcePtr;
using solvik::vesk::CSolvikConfig;
using solvik::vesk::CVeskSettings;

constexpr uint64_t kSeed = 0x5E771265;
constexpr uint32_t kReaders = 4;

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A fresh stand-in machine with the settings records and a loaded store. The per-item
// load lines (levels 400 and 500) are dropped before they are formatted.
struct StoreMachine {
  explicit StoreMachine(bool keepRecord) {
    veskbench::freshMachine();
    veskbench::registerSettingsRecordTypes();
    tesselsim::setTraceThreshold(300);
    generated = veskbench::generateSettings(veskbench::settingsScaleFromEnvironment(), kSeed);
    store = std::make_unique<CSolvikConfig>();
    store->setConfig(*generated.record);
    if (!keepRecord) generated.record.reset();
  }
  // Everything built goes back to the heap before the next benchmark resets the root.
  ~StoreMachine() {
    store.reset();
    generated.record.reset();
    tessel::SetRoot(nullptr);
  }
  StoreMachine(const StoreMachine&) = delete;
  StoreMachine& operator=(const StoreMachine&) = delete;

  veskbench::GeneratedSettings generated;
  std::unique_ptr<CSolvikConfig> store;
};

// ---- effective-rule lookup ----

enum class Probe { kFirstPairHit, kFarHit, kMiss };

struct ProbeItems {
  CApplicationPtr application;
  CResourcePtr resource;
};

// Built once per run by Setup, before any of the run's threads start, and freed by
// Teardown after they all ended.
std::unique_ptr<StoreMachine> g_lookupMachine;
std::vector<ProbeItems> g_probeItems;
uint32_t g_probedPairs = 0;
std::string g_lookupError;

// The pairs of one kind as items of the loaded trees, each checked to give the answer
// its kind stands for.
void buildLookup(Probe probe) {
  g_lookupError.clear();
  g_probeItems.clear();
  try {
    g_lookupMachine = std::make_unique<StoreMachine>(false);
  } catch (const std::exception& e) {
    g_lookupError = e.what();
    return;
  }
  // A consistent generated policy loads without a line at the kept levels.
  if (const auto lines = tesselsim::traceLines(); !lines.empty()) {
    g_lookupError = "the load logged: " + lines.front().text;
    return;
  }
  const veskbench::GeneratedSettings& g = g_lookupMachine->generated;
  const std::vector<veskbench::ProbePair>& pairs =
      probe == Probe::kFirstPairHit ? g.firstPairHits : probe == Probe::kFarHit ? g.farHits : g.misses;
  g_probedPairs = probe == Probe::kFirstPairHit ? 1 : probe == Probe::kFarHit ? g.farHitProbes : g.missProbes;
  const CSolvikConfig& store = *g_lookupMachine->store;
  auto applications = store.getApplicationTree();
  auto resources = store.getResourceTree();
  for (const veskbench::ProbePair& pair : pairs) {
    ProbeItems items{applications->getItem(pair.appId), resources->getItem(pair.resId)};
    bool own = false;
    uint32_t access = 0;
    const bool found = store.findRuleAccess(items.application, items.resource, &own, &access);
    const bool wantFound = probe != Probe::kMiss;
    const bool wantOwn = probe == Probe::kFirstPairHit;
    if (!items.application || !items.resource || found != wantFound || own != wantOwn) {
      g_lookupError = "probe pair " + std::to_string(pair.appId) + "/" + std::to_string(pair.resId) +
                      " does not give the answer of its kind";
      break;
    }
    g_probeItems.push_back(std::move(items));
  }
  if (g_probeItems.empty() && g_lookupError.empty()) g_lookupError = "no probe pairs generated";
}

void freeLookup(const benchmark::State&) {
  g_probeItems.clear();
  g_lookupMachine.reset();
}

void runLookup(benchmark::State& state) {
  if (!g_lookupError.empty()) return state.SkipWithError(g_lookupError.c_str());
  // Threads start apart in the pair list, so they do not all share one item's count.
  size_t i = static_cast<size_t>(state.thread_index()) * 7;
  const CSolvikConfig& store = *g_lookupMachine->store;
  for (auto _ : state) {
    const ProbeItems& items = g_probeItems[i % g_probeItems.size()];
    bool own = false;
    uint32_t access = 0;
    benchmark::DoNotOptimize(store.findRuleAccess(items.application, items.resource, &own, &access));
    ++i;
  }
  // Pairs probed per call (the same in every thread).
  state.counters["pairs"] = benchmark::Counter(g_probedPairs, benchmark::Counter::kAvgThreads);
}

// With 8 threads the time shown is the wall time per call of all threads together (the
// library divides by every thread's iterations): a thread's own call takes 8 times it.
void BM_SettingsStoreFindRuleAccessFirstPairHit(benchmark::State& state) { runLookup(state); }
void BM_SettingsStoreFindRuleAccessFarHit(benchmark::State& state) { runLookup(state); }
void BM_SettingsStoreFindRuleAccessMiss(benchmark::State& state) { runLookup(state); }
BENCHMARK(BM_SettingsStoreFindRuleAccessFirstPairHit)
    ->Setup([](const benchmark::State&) { buildLookup(Probe::kFirstPairHit); })
    ->Teardown(freeLookup)
    ->UseRealTime()
    ->Threads(1)
    ->Threads(8);
BENCHMARK(BM_SettingsStoreFindRuleAccessFarHit)
    ->Setup([](const benchmark::State&) { buildLookup(Probe::kFarHit); })
    ->Teardown(freeLookup)
    ->UseRealTime()
    ->Threads(1)
    ->Threads(8);
BENCHMARK(BM_SettingsStoreFindRuleAccessMiss)
    ->Setup([](const benchmark::State&) { buildLookup(Probe::kMiss); })
    ->Teardown(freeLookup)
    ->UseRealTime()
    ->Threads(1)
    ->Threads(8);

// ---- load and write-back under readers ----

// Waits in nanoseconds, in buckets 1/64 of a power of two wide (below 64 ns exact).
class WaitHistogram {
 public:
  void add(uint64_t ns) {
    ++m_counts[bucketOf(ns)];
    ++m_total;
    if (ns > m_max) m_max = ns;
  }
  void merge(const WaitHistogram& other) {
    for (size_t b = 0; b < kBuckets; ++b) m_counts[b] += other.m_counts[b];
    m_total += other.m_total;
    m_max = std::max(m_max, other.m_max);
  }
  // The upper edge of the bucket that holds the quantile (never below the truth).
  uint64_t quantile(double q) const {
    if (!m_total) return 0;
    const uint64_t rank = static_cast<uint64_t>(q * static_cast<double>(m_total - 1));
    uint64_t seen = 0;
    for (size_t b = 0; b < kBuckets; ++b) {
      seen += m_counts[b];
      if (seen > rank) return std::min(upperEdge(b), m_max);
    }
    return m_max;
  }
  uint64_t max() const { return m_max; }
  uint64_t total() const { return m_total; }

 private:
  static constexpr unsigned kSubBits = 6;
  static constexpr uint64_t kSub = 1u << kSubBits;
  static constexpr size_t kBuckets = kSub + (64 - kSubBits) * kSub;

  static size_t bucketOf(uint64_t v) {
    if (v < kSub) return static_cast<size_t>(v);
    const unsigned e = 63u - static_cast<unsigned>(__builtin_clzll(v));  // kSubBits and up
    const uint64_t sub = (v >> (e - kSubBits)) & (kSub - 1);
    return static_cast<size_t>(kSub + (e - kSubBits) * kSub + sub);
  }
  static uint64_t upperEdge(size_t b) {
    if (b < kSub) return b;
    const unsigned e = static_cast<unsigned>((b - kSub) / kSub) + kSubBits;
    const uint64_t sub = (b - kSub) % kSub;
    return ((kSub + sub + 1) << (e - kSubBits)) - 1;
  }

  std::array<uint64_t, kBuckets> m_counts{};
  uint64_t m_total = 0;
  uint64_t m_max = 0;
};

// Readers that take the three snapshots in turn, as a decision does, timing every call.
// A swap shows as the first call that returns a new object: the window from the end of
// the reader's call before it to its end holds the whole exclusive hold.
class Readers {
 public:
  struct Window {
    int64_t from;
    int64_t to;
    int64_t wait;  // the duration of the call that ended the window
  };

  Readers(const CSolvikConfig& store, uint32_t count) : m_logs(count) {
    m_threads.reserve(count);
    for (uint32_t r = 0; r < count; ++r) m_threads.emplace_back([this, &store, r] { run(store, m_logs[r]); });
  }
  ~Readers() { stop(); }
  Readers(const Readers&) = delete;
  Readers& operator=(const Readers&) = delete;

  void stop() {
    m_stop.store(true, std::memory_order_relaxed);
    for (std::thread& t : m_threads)
      if (t.joinable()) t.join();
  }

  // After stop: every reader's waits together.
  WaitHistogram waits() const {
    WaitHistogram all;
    for (const Log& log : m_logs) all.merge(log.waits);
    return all;
  }
  // After stop: the longest call that ended a window.
  int64_t longestSwapWait() const {
    int64_t longest = 0;
    for (const Log& log : m_logs)
      for (const Window& w : log.windows) longest = std::max(longest, w.wait);
    return longest;
  }
  // After stop: per swap seen by every reader, the intersection of their windows.
  std::vector<int64_t> holds() const {
    size_t swaps = m_logs.empty() ? 0 : m_logs[0].windows.size();
    for (const Log& log : m_logs) swaps = std::min(swaps, log.windows.size());
    std::vector<int64_t> out;
    for (size_t s = 0; s < swaps; ++s) {
      int64_t from = INT64_MIN;
      int64_t to = INT64_MAX;
      for (const Log& log : m_logs) {
        from = std::max(from, log.windows[s].from);
        to = std::min(to, log.windows[s].to);
      }
      out.push_back(std::max<int64_t>(0, to - from));
    }
    return out;
  }

 private:
  struct Log {
    WaitHistogram waits;
    std::vector<Window> windows;
  };

  void run(const CSolvikConfig& store, Log& log) {
    const void* last[3] = {};
    unsigned changed = 0;  // kinds seen new since the current swap was first seen
    int64_t previousEnd = nowNs();
    for (unsigned kind = 0; !m_stop.load(std::memory_order_relaxed); kind = (kind + 1) % 3) {
      const void* got = nullptr;
      const int64_t start = nowNs();
      int64_t end;
      // The copy is dropped after the clock is read: a release is not a wait. The
      // benchmark keeps the old settings alive, so no reader frees them.
      if (kind == 0) {
        auto snapshot = store.getApplicationTree();
        end = nowNs();
        got = snapshot.get();
      } else if (kind == 1) {
        auto snapshot = store.getResourceTree();
        end = nowNs();
        got = snapshot.get();
      } else {
        auto snapshot = store.getRules();
        end = nowNs();
        got = snapshot.get();
      }
      log.waits.add(static_cast<uint64_t>(end - start));
      if (last[kind] && got != last[kind]) {
        if (!changed) log.windows.push_back({previousEnd, end, end - start});
        changed |= 1u << kind;
        if (changed == 7) changed = 0;
      }
      last[kind] = got;
      previousEnd = end;
    }
  }

  std::atomic<bool> m_stop{false};
  std::vector<Log> m_logs;
  std::vector<std::thread> m_threads;
};

void readerCounters(benchmark::State& state, const Readers& readers) {
  const WaitHistogram waits = readers.waits();
  state.counters["reader_p99_us"] = static_cast<double>(waits.quantile(0.99)) / 1e3;
  state.counters["reader_max_us"] = static_cast<double>(waits.max()) / 1e3;
}

struct Snapshots {
  CSolvikConfig::ApplicationTreePtr applications;
  CSolvikConfig::ResourceTreePtr resources;
  CSolvikConfig::RulesPtr rules;
  CSolvikConfig::DefaultRulesPtr defaultRules;
};

// The set-up's failure as the run's error; null when there is none.
std::unique_ptr<StoreMachine> makeMachine(benchmark::State& state, bool keepRecord) {
  try {
    return std::make_unique<StoreMachine>(keepRecord);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

void BM_SettingsStoreSetConfig(benchmark::State& state) {
  std::unique_ptr<StoreMachine> machine = makeMachine(state, true);
  if (!machine) return;
  CSolvikConfig& store = *machine->store;
  double loadSeconds = 0;
  {
    Readers readers(store, kReaders);
    for (auto _ : state) {
      // The old settings end here, after the timed call, and not in a reader.
      Snapshots old{store.getApplicationTree(), store.getResourceTree(), store.getRules(), store.getDefaultRules()};
      const int64_t start = nowNs();
      store.setConfig(*machine->generated.record);
      const double seconds = static_cast<double>(nowNs() - start) / 1e9;
      state.SetIterationTime(seconds);
      loadSeconds += seconds;
    }
    readers.stop();
    const std::vector<int64_t> holds = readers.holds();
    double sum = 0;
    int64_t longest = 0;
    for (int64_t h : holds) {
      sum += static_cast<double>(h);
      longest = std::max(longest, h);
    }
    state.counters["load_ms"] = loadSeconds * 1e3 / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["hold_us"] = holds.empty() ? 0 : sum / static_cast<double>(holds.size()) / 1e3;
    state.counters["hold_max_us"] = static_cast<double>(longest) / 1e3;
    state.counters["swaps_seen"] = static_cast<double>(holds.size());
    state.counters["swap_wait_us"] = static_cast<double>(readers.longestSwapWait()) / 1e3;
    readerCounters(state, readers);
  }
}
BENCHMARK(BM_SettingsStoreSetConfig)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SettingsStoreGetConfig(benchmark::State& state) {
  std::unique_ptr<StoreMachine> machine = makeMachine(state, false);
  if (!machine) return;
  CSolvikConfig& store = *machine->store;
  double writeSeconds = 0;
  bool failed = false;
  {
    Readers readers(store, kReaders);
    for (auto _ : state) {
      // The record is made and ended outside the timed call.
      auto back = std::make_unique<CVeskSettings>();
      const int64_t start = nowNs();
      const tessel::result_t r = store.getConfig(*back);
      const double seconds = static_cast<double>(nowNs() - start) / 1e9;
      state.SetIterationTime(seconds);
      writeSeconds += seconds;
      failed = failed || r != 0 || back->rules.size() == 0;
    }
    readers.stop();
    state.counters["write_ms"] =
        writeSeconds * 1e3 / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    readerCounters(state, readers);
  }
  if (failed) state.SkipWithError("getConfig failed or wrote no rules");
}
BENCHMARK(BM_SettingsStoreGetConfig)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
