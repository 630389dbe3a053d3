// Path normalisation per driver path: a fresh FilePathInfo for each path, as the
// driver-load and command-line checks make one.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "platform/windows/files_control.h"
#include "utils/windows/helpers/driver_buffers.h"
#include "utils/windows/helpers/file_path_info.h"
#include "utils/windows/helpers/registry_paths.h"

namespace {

void BM_NormalizePlainPath(benchmark::State& state) {
  veskbench::freshMachine();
  for (auto _ : state) {
    solvik::vesk::FilePathInfo info(nullptr, u"\\??\\c:\\windows\\system32\\drivers\\..\\beep.sys");
    benchmark::DoNotOptimize(info.getNormalizedPath());
  }
}
BENCHMARK(BM_NormalizePlainPath);

void BM_NormalizeWithContextAndVariables(benchmark::State& state) {
  veskbench::freshMachine();
  winsim::files::addFile(u"C:\\Program Files\\Vendor\\tool.exe");
  winsim::files::setShortName(u"C:\\Program Files", u"PROGRA~1");
  auto context = solvik::vesk::makeDriverFileContext();
  for (auto _ : state) {
    solvik::vesk::FilePathInfo info(&context, u"%SystemDrive%\\PROGRA~1\\Vendor\\\\.\\tool.exe");
    benchmark::DoNotOptimize(info.getNormalizedPath());
  }
}
BENCHMARK(BM_NormalizeWithContextAndVariables);

void BM_UserRegPathToKernel(benchmark::State& state) {
  veskbench::freshMachine();
  oru::wstring_t out;
  for (auto _ : state) {
    solvik::vesk::UserRegPath2Kernel(u"hklm\\system\\currentcontrolset\\services\\beep", out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_UserRegPathToKernel);

}  // namespace
