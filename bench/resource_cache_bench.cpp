// The driver side's reads for one process's rule load: for each of 200 resources the
// user's cached items, and for a privilege the driver operations (as the rule filter
// asks them), with the machine idle and while another user's cache is rebuilt on a
// second thread over and over.
//
// The load: 100 file resources (an environment variable and a volume prefix to
// convert), 40 registry keys (each with a 32-bit view), 20 devices and 40 privileges of
// types 1 to 40, one process access entry each.
//
// Counters:
//   resources     resources asked per load (200)
//   items         items the load got from the cache (160: one per non-privilege resource)
//   operations    driver operations the load got for its privileges
//   updates       rebuilds of the other user's cache completed while the load ran
//   update_ms     time of one such rebuild (conversions and swap), mean
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "config/resources/CResourceTree.h"
#include "config/store/CSolvikConfig.h"
#include "core/privilege_operation_table.h"
#include "core/resource_info_cache.h"
#include "host/settings_json.h"
#include "platform/product/control_files.h"
#include "platform/tessel/control.h"
#include "platform/windows/process_control.h"
#include "settings_generator.h"
#include "utils/windows/helpers/file_path_converter.h"
#include "utils/windows/helpers/impersonation.h"
#include "utils/windows/helpers/token_holder.h"

namespace {

using solvik::vesk::CResourcePtr;
using solvik::vesk::CResourceTree;
using solvik::vesk::CSolvikConfig;
using solvik::vesk::FilePathConverter;
using solvik::vesk::PrivilegeOperationList;
using solvik::vesk::PrivilegeOperationTable;
using solvik::vesk::ResourceInfoCache;
using solvik::vesk::ResourceItem;

const std::u16string kReaderSid = u"S-1-5-21-9-2001";
const std::u16string kWriterSid = u"S-1-5-21-9-2002";
constexpr DWORD kReaderPid = 2001;
constexpr DWORD kWriterPid = 2002;
const ResourceInfoCache::UserKey kReaderKey = {1, 5, 0, 0, 0, 0, 0, 5, 21, 0xD1, 0x07};
const ResourceInfoCache::UserKey kWriterKey = {1, 5, 0, 0, 0, 0, 0, 5, 21, 0xD2, 0x07};

std::string policyText() {
  std::string resources;
  auto add = [&](const std::string& node) { resources += (resources.empty() ? "" : ",\n") + node; };
  std::string privileges;
  for (int t = 1; t <= 40; ++t)
    privileges += (t > 1 ? ", " : "") + std::string(R"({ "name": "Privilege )") + std::to_string(t) +
                  R"(", "privilege": )" + std::to_string(t) + " }";
  add(R"({ "name": "QXPrivileges", "children": [ )" + privileges + " ] }");
  for (int i = 0; i < 100; ++i)
    add(R"({ "name": "file)" + std::to_string(i) + R"(", "file": { "Path": "%ProgramFiles%\\Vendor)" +
        std::to_string(i) + R"(\\bin\\app.exe" } })");
  for (int i = 0; i < 40; ++i)
    add(R"({ "name": "key)" + std::to_string(i) + R"(", "regkey": { "KeyPath": "HKLM\\Software\\Vendor)" +
        std::to_string(i) + R"(", "KeyValue": "Run" } })");
  for (int i = 0; i < 20; ++i)
    add(R"({ "name": "device)" + std::to_string(i) + R"(", "device": { "ClassGUID": "{guid-)" + std::to_string(i) +
        R"(}", "TypeName": "USB" } })");
  return R"({ "resourceRoot": { "name": "Resources" }, "resources": [ )" + resources + " ] }";
}

// Runs on the calling thread as the user of `pid`; false when the identity cannot be had.
template <class F>
bool asUser(DWORD pid, F&& body) {
  solvik::vesk::TokenHolder holder;
  if (!solvik::vesk::ImpersonateProcessByPid(pid, holder)) return false;
  body();
  solvik::vesk::RevertImpersonation(holder);
  return true;
}

// A fresh machine with two users, the policy in a store, both caches of the reader
// filled and the operation table rebuilt.
struct CacheMachine {
  CacheMachine() {
    veskbench::freshMachine();
    veskbench::registerSettingsRecordTypes();
    tesselsim::setTraceThreshold(300);  // the per-item conversion lines are not formatted
    winsim::addUser(kReaderSid, u"reader");
    winsim::addUser(kWriterSid, u"writer");
    winsim::addProcess({kReaderPid, u"reader.exe", u"C:\\reader.exe", 1, kReaderSid});
    winsim::addProcess({kWriterPid, u"writer.exe", u"C:\\writer.exe", 1, kWriterSid});
    store = std::make_shared<CSolvikConfig>();
    store->setConfig(*veskjson::loadText(policyText()));
    converter = std::make_unique<FilePathConverter>(&orusim::locator(), &productsim::environmentExpander());
    cache = std::make_unique<ResourceInfoCache>(*converter);

    auto tree = store->getResourceTree();
    {
      CResourceTree::SharedHolder hold(*tree);
      tree->collectChildren(tree->begin().node(), true, resources);
    }
    for (const CResourcePtr& r : resources)
      if (r->data()) load.push_back(r->id());
    std::vector<CResourcePtr> privileges;
    tree->getPrivilegeResources(privileges);
    table.rebuild(privileges);
    ok = asUser(kReaderPid, [&] { cache->update(resources, kReaderKey); });
  }
  ~CacheMachine() {
    cache.reset();
    converter.reset();
    resources.clear();
    store.reset();
    tessel::SetRoot(nullptr);
  }
  CacheMachine(const CacheMachine&) = delete;
  CacheMachine& operator=(const CacheMachine&) = delete;

  std::shared_ptr<CSolvikConfig> store;
  std::unique_ptr<FilePathConverter> converter;
  std::unique_ptr<ResourceInfoCache> cache;
  PrivilegeOperationTable table;
  std::vector<CResourcePtr> resources;
  std::vector<uint32_t> load;  // the ids of the process's access entries
  bool ok = false;
};

void runLoad(benchmark::State& state, bool withWriter) {
  CacheMachine m;
  if (!m.ok || m.load.size() != 200) return state.SkipWithError("the machine could not be set up");

  std::atomic<bool> stop{false};
  std::atomic<uint64_t> updates{0};
  std::atomic<int64_t> updateNs{0};
  std::thread writer;
  if (withWriter) {
    writer = std::thread([&] {
      asUser(kWriterPid, [&] {
        while (!stop.load(std::memory_order_relaxed)) {
          auto begin = std::chrono::steady_clock::now();
          m.cache->update(m.resources, kWriterKey);
          updateNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - begin)
                          .count();
          ++updates;
        }
      });
    });
    // Timed from the writer's second rebuild on, so that every load overlaps one.
    while (updates.load() == 0) std::this_thread::yield();
  }

  uint64_t items = 0;
  uint64_t operations = 0;
  std::vector<ResourceItem> found;
  PrivilegeOperationList pairs;
  for (auto _ : state) {
    items = operations = 0;
    for (uint32_t resId : m.load) {
      found.clear();
      if (m.cache->getResourceItems(kReaderKey, resId, found)) {
        items += found.size();
        continue;
      }
      pairs.clear();
      if (m.table.getPrivilegeOperations(resId, pairs)) operations += pairs.size();
    }
    benchmark::DoNotOptimize(items);
  }
  stop = true;
  if (writer.joinable()) writer.join();

  state.counters["resources"] = static_cast<double>(m.load.size());
  state.counters["items"] = static_cast<double>(items);
  state.counters["operations"] = static_cast<double>(operations);
  if (withWriter) {
    state.counters["updates"] = static_cast<double>(updates.load());
    if (updates.load())
      state.counters["update_ms"] = static_cast<double>(updateNs.load()) / 1e6 / static_cast<double>(updates.load());
  }
  if (items != 160) state.SkipWithError("the load did not find one item per non-privilege resource");
}

void BM_ResourceCacheLoad200Idle(benchmark::State& state) { runLoad(state, false); }
void BM_ResourceCacheLoad200DuringOtherUsersUpdate(benchmark::State& state) { runLoad(state, true); }
BENCHMARK(BM_ResourceCacheLoad200Idle)->UseRealTime();
BENCHMARK(BM_ResourceCacheLoad200DuringOtherUsersUpdate)->UseRealTime();

}  // namespace
