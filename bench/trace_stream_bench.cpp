// Baselines of the two logging paths: a tessel::Trace line (kept, and at a level the
// sink drops before formatting) and a failed-call record at a level the tracer has off
// (one tracer call, no formatting) and at one it keeps.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "solvik/common/oru/trace_stream.h"
#include "solvik/common/tessel/trace.h"

namespace {

constexpr char kPrefix[] = "vesk\t[solvik::vesk::CVeskCore::resolveRuleListAsync] ";
constexpr char kExpression[] = "rc = m_threadPool->AddTask(task, 0) call failed";

void BM_TesselTraceKept(benchmark::State& state) {
  veskbench::freshMachine();
  uint64_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tessel::Trace(tessel::GetRoot(), 300, "vesk\tpid=%d, path=%S", 4, u"C:\\Windows\\explorer.exe"));
    if (++n % 4096 == 0) tesselsim::clearTrace();
  }
  tesselsim::clearTrace();
}
BENCHMARK(BM_TesselTraceKept);

void BM_TesselTraceDropped(benchmark::State& state) {
  veskbench::freshMachine();
  tesselsim::setTraceThreshold(300);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        tessel::Trace(tessel::GetRoot(), 700, "vesk\tpid=%d, path=%S", 4, u"C:\\Windows\\explorer.exe"));
}
BENCHMARK(BM_TesselTraceDropped);

void BM_FailedCallRecordOffLevel(benchmark::State& state) {
  veskbench::freshMachine();
  orusim::tracer().setLevelEnabled(500, false);
  for (auto _ : state) {
    oru::TraceLine line(&orusim::tracer(), 500);
    line.stream().WriteFailedCall(kPrefix, kExpression, 0x80000040);
    line.Commit();
  }
}
BENCHMARK(BM_FailedCallRecordOffLevel);

void BM_FailedCallRecordKept(benchmark::State& state) {
  veskbench::freshMachine();
  uint64_t n = 0;
  for (auto _ : state) {
    oru::TraceLine line(&orusim::tracer(), 500);
    line.stream().WriteFailedCall(kPrefix, kExpression, 0x80000040);
    line.Commit();
    if (++n % 4096 == 0) orusim::tracer().clearRecords();
  }
  orusim::tracer().clearRecords();
}
BENCHMARK(BM_FailedCallRecordKept);

}  // namespace
