// A Win32 path turned into its native form with the volume prefix already cached: the
// path every file resource of the driver rules takes.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "platform/product/control_files.h"
#include "utils/windows/helpers/file_path_converter.h"

namespace {

void BM_ConvertFilePathToNativeCached(benchmark::State& state) {
  veskbench::freshMachine();
  solvik::vesk::FilePathConverter converter(&orusim::locator(), &productsim::environmentExpander());
  const oru::wstring_t path(u"C:\\Program Files\\Vendor\\Product\\bin\\application.exe");
  oru::wstring_t native;
  if (!converter.ConvertFilePathToNative(path, native)) {
    state.SkipWithError("the prefix could not be converted");
    return;
  }
  for (auto _ : state) {
    bool ok = converter.ConvertFilePathToNative(path, native);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(native.data());
  }
  if (productsim::fileNameMapper().prefixToNativeCalls().size() != 1)
    state.SkipWithError("the cache was not used");
}
BENCHMARK(BM_ConvertFilePathToNativeCached);

}  // namespace
