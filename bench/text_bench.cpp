// The conversions between the settings' UTF-8 names and Windows' UTF-16, on a path of
// 100 UTF-16 units with a few non-ASCII characters in it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "utils/CVeskUtils.h"

namespace {

using solvik::vesk::CVeskUtils;

std::u16string benchPath() {
  std::u16string path = u"C:\\Program Files\\J\u00F6rg M\u00FCller\\Anwendung\\";
  while (path.size() < 96) path += u"x";
  path += u".exe";
  return path;  // 100 units
}

void BM_Utf8ToWidePath(benchmark::State& state) {
  veskbench::freshMachine();
  const oru::basic_string_t<char> utf8 = CVeskUtils::wstringToUtf8(benchPath());
  for (auto _ : state) {
    oru::basic_string_t<char16_t> wide = CVeskUtils::utf8ToWide(utf8);
    benchmark::DoNotOptimize(wide.data());
  }
}
BENCHMARK(BM_Utf8ToWidePath);

void BM_WideToUtf8Path(benchmark::State& state) {
  veskbench::freshMachine();
  const std::u16string wide = benchPath();
  for (auto _ : state) {
    oru::basic_string_t<char> utf8 = CVeskUtils::wideToUtf8(wide.c_str());
    benchmark::DoNotOptimize(utf8.data());
  }
}
BENCHMARK(BM_WideToUtf8Path);

}  // namespace
