// The per-message cost of tracing through the root's trace function: a line above the
// threshold (dropped before formatting) and a kept one.
#include <benchmark/benchmark.h>

#include "bench_support.h"

namespace {

tessel::ImportCell<tessel::TraceFn> g_trace{tessel::kModuleTrace, tessel::kFnTrace, 2};

void traceLine(uint32_t level, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  g_trace.get()(tessel::GetRoot(), level, format, ap);
  va_end(ap);
}

void BM_RootTraceDropped(benchmark::State& state) {
  veskbench::freshMachine();
  tesselsim::setTraceThreshold(300);
  for (auto _ : state) traceLine(600, "vesk\tpid=%d, path=%S", 4, u"C:\\Windows\\explorer.exe");
  benchmark::DoNotOptimize(tesselsim::traceFormatted());
}
BENCHMARK(BM_RootTraceDropped);

void BM_RootTraceKept(benchmark::State& state) {
  veskbench::freshMachine();
  uint64_t n = 0;
  for (auto _ : state) {
    traceLine(300, "vesk\tpid=%d, path=%S", 4, u"C:\\Windows\\explorer.exe");
    if (++n % 4096 == 0) tesselsim::clearTrace();
  }
  tesselsim::clearTrace();
}
BENCHMARK(BM_RootTraceKept);

}  // namespace
