// The application-tree paths of every process start and access decision: an
// application by id, its trust level, the launch-chain application of a chain, and the
// settings load and write-back, on a tree of 10,000 applications (four trust groups with
// 25 sub-groups each, and 100 launch chains).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench_support.h"
#include "config/apps/CApplicationTree.h"
#include "config/records/cAppRecordItem.h"
#include "config/records/cApplication.h"
#include "platform/tessel/control.h"
#include "solvik/common/tessel/descriptors.h"

namespace {

using solvik::vesk::cApplication;
using solvik::vesk::cAppRecordItem;
using solvik::vesk::CApplicationPtr;
using solvik::vesk::CApplicationTree;

constexpr uint32_t kApps = 10000;
constexpr uint32_t kSubGroups = 25;  // per trust group
constexpr uint32_t kChains = 100;
constexpr uint32_t kRoot = 0x80000001;
constexpr uint32_t kTrustIds[4] = {0x80000003, 0x80000005, 0x80000006, 0x80000007};
const char16_t* const kTrustNames[4] = {u"QXAppTrusted", u"QXAppRestrictedLow", u"QXAppRestrictedHi",
                                        u"QXAppUntrusted"};
constexpr uint32_t kChainBase = 0x20000000 + kApps + 1;

const tessel::FieldDescriptor kNoFields[] = {{0, nullptr, tessel::kFieldListEnd, 0, 0, 0, 0, nullptr, 0}};
const tessel::FieldTypeOps* const kAppOps = tessel::RecordTypeOps<cApplication>::kCell;
const tessel::FieldTypeOps* const kItemOps = tessel::RecordTypeOps<cAppRecordItem>::kCell;
const tessel::FieldTypeDescriptor kAppDescriptor{cApplication::kIID, "cApplication", sizeof(cApplication), kNoFields,
                                                 &kAppOps};
const tessel::FieldTypeDescriptor kItemDescriptor{cAppRecordItem::kIID, "cAppRecordItem", sizeof(cAppRecordItem),
                                                  kNoFields, &kItemOps};

std::u16string widen(uint32_t n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

void fill(cApplication& r, uint32_t id, uint32_t parentId, const std::u16string& name, uint64_t flags = 0) {
  r.id = id;
  r.parentId = parentId;
  r.flags = flags;
  r.hash = 0x1000000000ull + id;
  r.m_sName.assign(name.c_str());
}

// Each level is made apart and then copied into its parent, so no add has to search.
void buildRecords(cApplication& root) {
  fill(root, kRoot, kRoot, u"Applications");
  uint32_t nextApp = 1;
  uint32_t nextGroup = 0x80000100;
  const uint32_t perGroup = kApps / (4 * kSubGroups);
  for (uint32_t level = 0; level < 4; ++level) {
    cApplication trust;
    fill(trust, kTrustIds[level], kRoot, kTrustNames[level]);
    for (uint32_t g = 0; g < kSubGroups; ++g) {
      cApplication sub;
      fill(sub, nextGroup++, trust.id, u"Vendor " + widen(g));
      for (uint32_t a = 0; a < perGroup; ++a, ++nextApp) {
        cApplication app;
        fill(app, nextApp, sub.id, u"C:\\Program Files\\Vendor " + widen(g) + u"\\app" + widen(nextApp) + u".exe");
        app.groupPath.assign((std::u16string(kTrustNames[level]) + u"/Vendor " + widen(g)).c_str());
        cApplication::appendChildRecord(sub, app);
      }
      cApplication::appendChildRecord(trust, sub);
    }
    if (level == 1) {
      for (uint32_t c = 0; c < kChains; ++c) {
        cApplication chain;
        fill(chain, kChainBase + c, trust.id, u"C:\\chain" + widen(c) + u".exe", 0x204001);
        chain.launchChain.push_back(1 + 2 * c);
        chain.launchChain.push_back(2 + 2 * c);
        cApplication::appendChildRecord(trust, chain);
      }
    }
    cApplication::appendChildRecord(root, trust);
  }
}

// A fresh machine with the record types and a quiet trace (the per-item lines of a load
// would otherwise be formatted and kept 10,000 times).
struct Machine {
  Machine() {
    veskbench::freshMachine();
    tesselsim::registerDescriptor(cApplication::kIID, &kAppDescriptor);
    tesselsim::registerDescriptor(cAppRecordItem::kIID, &kItemDescriptor);
    tesselsim::setTraceThreshold(300);
    records = std::make_unique<cApplication>();
    buildRecords(*records);
  }
  std::unique_ptr<CApplicationTree> loaded() const {
    auto tree = std::make_unique<CApplicationTree>();
    tree->load(*records);
    return tree;
  }
  std::unique_ptr<cApplication> records;
};

void BM_AppTreeGetItem(benchmark::State& state) {
  Machine machine;
  auto tree = machine.loaded();
  uint32_t id = 1;
  for (auto _ : state) {
    CApplicationPtr item = tree->getItem(id);
    benchmark::DoNotOptimize(item.get());
    id = id % kApps + 1;
  }
}
BENCHMARK(BM_AppTreeGetItem);

void BM_AppTreeGetRestrictionGroup(benchmark::State& state) {
  Machine machine;
  auto tree = machine.loaded();
  uint32_t id = 1;
  for (auto _ : state) {
    int32_t level = -1;
    tree->getRestrictionGroup(level, id);
    benchmark::DoNotOptimize(level);
    id = id % kApps + 1;
  }
}
BENCHMARK(BM_AppTreeGetRestrictionGroup);

// The last listed chain: the whole list is compared.
void BM_AppTreeFindLaunchChainApp(benchmark::State& state) {
  Machine machine;
  auto tree = machine.loaded();
  oru::vector_t<uint32_t> chain;
  chain.push_back(1 + 2 * (kChains - 1));
  chain.push_back(2 + 2 * (kChains - 1));
  if (!tree->findLaunchChainApp(chain)) return state.SkipWithError("chain not found");
  for (auto _ : state) {
    CApplicationPtr item = tree->findLaunchChainApp(chain);
    benchmark::DoNotOptimize(item.get());
  }
}
BENCHMARK(BM_AppTreeFindLaunchChainApp);

void BM_AppTreeLoadAndConvert(benchmark::State& state) {
  Machine machine;
  for (auto _ : state) {
    auto tree = machine.loaded();
    cApplication back;
    CApplicationTree::SharedHolder hold(*tree);
    benchmark::DoNotOptimize(tree->convert(back));
  }
  state.SetItemsProcessed(state.iterations() * kApps);
}
BENCHMARK(BM_AppTreeLoadAndConvert)->Unit(benchmark::kMillisecond);

}  // namespace
