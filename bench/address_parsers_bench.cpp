// The firewall's address parsers and the IPv6 formatter beside glibc's inet_pton and
// inet_ntop on the same texts, timed in one run: each iteration runs the whole corpus
// through ours, then through glibc's, each batch timed on its own.
//
// Counters (per text, means over the run):
//   ours_ns    our parser or formatter
//   glibc_ns   inet_pton / inet_ntop (the mask row: split at the last "/", inet_pton of
//              the address, strtoul of the prefix)
//   ratio      ours_ns / glibc_ns
// The mask row parses the wide text the component has, through the framework's narrow
// conversion, as cIpMask::parse does.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "firewall/windows/addresses/cIpMask.h"
#include "firewall/windows/addresses/ip_formatters.h"
#include "firewall/windows/addresses/ip_parsers.h"

namespace {

using namespace solvik::windows::firewall;

constexpr size_t kTexts = 256;

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::vector<std::string> v4Texts() {
  std::mt19937 random(4);
  std::vector<std::string> texts;
  for (size_t i = 0; i < kTexts; ++i) {
    in_addr a{uint32_t(random())};
    char text[INET_ADDRSTRLEN];
    texts.push_back(inet_ntop(AF_INET, &a, text, sizeof text));
  }
  return texts;
}

// Addresses with runs of zero groups, so that most texts carry "::".
std::vector<std::array<uint8_t, 16>> v6Addresses() {
  std::mt19937 random(6);
  std::vector<std::array<uint8_t, 16>> addresses;
  for (size_t i = 0; i < kTexts; ++i) {
    std::array<uint8_t, 16> network{};
    const uint32_t zeroFrom = random() % 8, zeroTo = zeroFrom + random() % 5;
    for (uint32_t w = 0; w < 8; ++w) {
      const uint16_t value = (w >= zeroFrom && w < zeroTo) ? 0 : uint16_t(random());
      network[2 * w] = uint8_t(value >> 8);
      network[2 * w + 1] = uint8_t(value);
    }
    addresses.push_back(network);
  }
  return addresses;
}

std::vector<std::string> v6Texts() {
  std::vector<std::string> texts;
  for (const auto& network : v6Addresses()) {
    char text[INET6_ADDRSTRLEN];
    texts.push_back(inet_ntop(AF_INET6, network.data(), text, sizeof text));
  }
  return texts;
}

std::vector<std::string> maskTexts() {
  std::vector<std::string> texts;
  const auto v4 = v4Texts(), v6 = v6Texts();
  for (size_t i = 0; i < kTexts; ++i)
    texts.push_back(i % 2 ? v4[i] + "/" + std::to_string(i % 33) : v6[i] + "/" + std::to_string(i % 129));
  return texts;
}

// Runs both batches once per iteration and reports their per-text times and ratio.
template <class Ours, class Glibc>
void compare(benchmark::State& state, size_t texts, Ours ours, Glibc glibc) {
  int64_t oursNs = 0, glibcNs = 0;
  for (auto _ : state) {
    int64_t t0 = nowNs();
    ours();
    int64_t t1 = nowNs();
    glibc();
    int64_t t2 = nowNs();
    oursNs += t1 - t0;
    glibcNs += t2 - t1;
  }
  const double runs = double(state.iterations()) * double(texts);
  state.counters["ours_ns"] = double(oursNs) / runs;
  state.counters["glibc_ns"] = double(glibcNs) / runs;
  state.counters["ratio"] = glibcNs ? double(oursNs) / double(glibcNs) : 0.0;
}

void BM_ParseIpV4String(benchmark::State& state) {
  const auto texts = v4Texts();
  compare(
      state, texts.size(),
      [&] {
        for (const std::string& t : texts) {
          uint32_t v;
          benchmark::DoNotOptimize(ParseIpV4String(t.c_str(), &v));
          benchmark::DoNotOptimize(v);
        }
      },
      [&] {
        for (const std::string& t : texts) {
          in_addr a;
          benchmark::DoNotOptimize(inet_pton(AF_INET, t.c_str(), &a));
          benchmark::DoNotOptimize(a);
        }
      });
}
BENCHMARK(BM_ParseIpV4String);

void BM_ParseIpV6String(benchmark::State& state) {
  const auto texts = v6Texts();
  compare(
      state, texts.size(),
      [&] {
        for (const std::string& t : texts) {
          uint8_t bytes[16];
          char zone[kZoneBytes];
          benchmark::DoNotOptimize(ParseIpV6String(t.c_str(), bytes, zone));
          benchmark::DoNotOptimize(bytes);
        }
      },
      [&] {
        for (const std::string& t : texts) {
          uint8_t bytes[16];
          benchmark::DoNotOptimize(inet_pton(AF_INET6, t.c_str(), bytes));
          benchmark::DoNotOptimize(bytes);
        }
      });
}
BENCHMARK(BM_ParseIpV6String);

void BM_IpMaskParse(benchmark::State& state) {
  veskbench::freshMachine();
  const auto texts = maskTexts();
  std::vector<std::u16string> wide;
  for (const std::string& t : texts) wide.emplace_back(t.begin(), t.end());
  cIpMask mask;
  compare(
      state, texts.size(),
      [&] {
        for (const std::u16string& t : wide) benchmark::DoNotOptimize(mask.parse(t.c_str()));
      },
      [&] {
        for (const std::string& t : texts) {
          char address[64];
          const size_t slash = t.rfind('/');
          std::memcpy(address, t.data(), slash);
          address[slash] = 0;
          uint8_t bytes[16];
          const bool v6 = std::strchr(address, ':') != nullptr;
          benchmark::DoNotOptimize(inet_pton(v6 ? AF_INET6 : AF_INET, address, bytes));
          benchmark::DoNotOptimize(std::strtoul(t.c_str() + slash + 1, nullptr, 10));
        }
      });
}
BENCHMARK(BM_IpMaskParse);

void BM_FormatIpV6Address(benchmark::State& state) {
  const auto networks = v6Addresses();
  std::vector<std::array<uint8_t, 16>> ours;
  for (const auto& n : networks) {
    std::array<uint8_t, 16> b;
    for (int i = 0; i < 16; ++i) b[i] = n[15 - i];
    ours.push_back(b);
  }
  compare(
      state, networks.size(),
      [&] {
        for (const auto& b : ours) {
          char text[kLongestAddressText];
          benchmark::DoNotOptimize(FormatIpV6Address(b.data(), text, sizeof text));
          benchmark::DoNotOptimize(text);
        }
      },
      [&] {
        for (const auto& n : networks) {
          char text[INET6_ADDRSTRLEN];
          benchmark::DoNotOptimize(inet_ntop(AF_INET6, n.data(), text, sizeof text));
          benchmark::DoNotOptimize(text);
        }
      });
}
BENCHMARK(BM_FormatIpV6Address);

}  // namespace
