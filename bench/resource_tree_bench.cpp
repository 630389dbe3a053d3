// The resource lookups behind every access decision: a privilege by its type below
// QXPrivileges, and the privilege between two process containers for a trust level, on
// a tree the size of the product's skeleton (every privilege type at the top, three
// container types with their destination levels, trust groups and privileges).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench_support.h"
#include "config/resources/CResourceTree.h"
#include "config/records/data/cPrivilege.h"
#include "config/records/cResource.h"
#include "platform/tessel/control.h"
#include "solvik/common/tessel/descriptors.h"

namespace {

using solvik::vesk::CResourceTree;
using solvik::vesk::cPrivilege;
using solvik::vesk::cResource;

constexpr uint32_t kTypes = 52;
constexpr uint32_t kContainerTypes = 3;

const tessel::FieldDescriptor kNoFields[] = {{0, nullptr, tessel::kFieldListEnd, 0, 0, 0, 0, nullptr, 0}};
const tessel::FieldTypeOps* const kResourceOps = tessel::RecordTypeOps<cResource>::kCell;
const tessel::FieldTypeOps* const kPrivilegeOps = tessel::RecordTypeOps<cPrivilege>::kCell;
const tessel::FieldTypeDescriptor kResourceDescriptor{cResource::kIID, "cResource", sizeof(cResource), kNoFields,
                                                      &kResourceOps};
const tessel::FieldTypeDescriptor kPrivilegeDescriptor{cPrivilege::kIID, "cPrivilege", sizeof(cPrivilege), kNoFields,
                                                       &kPrivilegeOps};

// Builds the record tree into the root record, placing each record by its parent id.
class Records {
 public:
  Records() {
    root.id = root.parentId = 1;
    root.name.assign(u"Root");
  }
  uint32_t add(uint32_t parentId, const std::u16string& name, uint32_t privilegeType = 0, uint32_t id = 0) {
    cResource child;
    child.id = id ? id : m_next++;
    child.parentId = parentId;
    child.name.assign(name.c_str());
    if (privilegeType) {
      cPrivilege data(privilegeType);
      child.data.assign(&data);
    }
    root.findById(parentId)->appendChild(child);
    return child.id;
  }
  void privileges(uint32_t parentId) {
    for (uint32_t t = 1; t <= kTypes; ++t) add(parentId, u"Privilege " + widen(t), t);
  }
  static std::u16string widen(uint32_t n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
  }

  cResource root;

 private:
  uint32_t m_next = 2;
};

// One destination level: the four trust groups (the trusted one with a few privileges)
// and QXPrivileges with every type.
void destinationLevel(Records& r, uint32_t level) {
  const uint32_t trusted = r.add(level, u"QXDestAppTrusted");
  for (uint32_t t = 1; t <= kTypes; t += 7) r.add(trusted, u"Trusted " + Records::widen(t), t);
  r.add(level, u"QXDestAppRestrictedLow");
  r.add(level, u"QXDestAppRestrictedHi");
  r.add(level, u"QXDestAppUntrusted");
  r.privileges(r.add(level, u"QXPrivileges"));
}

std::unique_ptr<CResourceTree> skeletonTree(Records& r) {
  r.privileges(r.add(1, u"QXPrivileges"));
  r.add(r.add(1, u"QXAuxPrivileges"), u"Whitelist untrusted", 49);
  const uint32_t containers = r.add(1, u"QXProcessContainers", 0, 5198);
  for (uint32_t s = 1; s <= kContainerTypes; ++s) {
    const uint32_t source = r.add(containers, u"Source " + Records::widen(s), s);
    for (uint32_t d = 1; d <= kContainerTypes; ++d) destinationLevel(r, r.add(source, u"Destination", d));
    destinationLevel(r, r.add(source, u"QXDestNoContainer"));
  }
  const uint32_t noContainer = r.add(containers, u"QXSourceNoContainer");
  destinationLevel(r, r.add(noContainer, u"QXDestNoContainer"));
  r.add(1, u"QXSystemData");
  auto tree = std::make_unique<CResourceTree>();
  tree->buildFromRecord(r.root);
  tree->setProcessContainers(tree->findByName(u"QXProcessContainers", true, tree->begin()));
  return tree;
}

struct Machine {
  Machine() {
    veskbench::freshMachine();
    tesselsim::registerDescriptor(cResource::kIID, &kResourceDescriptor);
    tesselsim::registerDescriptor(cPrivilege::kIID, &kPrivilegeDescriptor);
  }
  ~Machine() { tessel::SetRoot(nullptr); }
};

void BM_GetPrivilege(benchmark::State& state) {
  Machine machine;
  {
    Records records;
    auto tree = skeletonTree(records);
    uint32_t type = 0;
    int64_t found = 0;
    for (auto _ : state) {
      type = type % kTypes + 1;
      auto privilege = tree->getPrivilege(type);
      found += privilege ? 1 : 0;
      benchmark::DoNotOptimize(privilege);
    }
    // Every lookup has a hit; a lower share means the tree was not built as meant.
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
  }
}
BENCHMARK(BM_GetPrivilege);

void BM_GetInterAppAccessPrivilege(benchmark::State& state) {
  Machine machine;
  {
    Records records;
    auto tree = skeletonTree(records);
    uint32_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
      ++i;
      // Source and destination types 1 to 4 (4 has no container: the fallback levels),
      // trust levels 0 to 3, every privilege type.
      const uint32_t source = i % (kContainerTypes + 1) + 1;
      const uint32_t destination = (i / 4) % (kContainerTypes + 1) + 1;
      auto privilege = tree->getInterAppAccessPrivilege(source, destination, i % 4, i % kTypes + 1);
      found += privilege ? 1 : 0;
      benchmark::DoNotOptimize(privilege);
    }
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
  }
}
BENCHMARK(BM_GetInterAppAccessPrivilege);

}  // namespace
