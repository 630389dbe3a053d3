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
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "config/records/cResource.h"
#include "config/records/data/DeviceInfo.h"
#include "config/records/data/RegKeyInfo.h"
#include "config/records/data/cPrivilege.h"
#include "config/records/data/cResourceData.h"
#include "config/resources/CResourceTree.h"
#include "config/store/CSolvikConfig.h"
#include "core/privilege_operation_table.h"
#include "core/resource_info_cache.h"
#include "platform/product/control_files.h"
#include "platform/tessel/control.h"
#include "platform/windows/process_control.h"
#include "settings_generator.h"
#include "utils/windows/helpers/file_path_converter.h"
#include "utils/windows/helpers/impersonation.h"
#include "utils/windows/helpers/token_holder.h"

namespace {

using solvik::vesk::cPrivilege;
using solvik::vesk::cResource;
using solvik::vesk::cResourceData;
using solvik::vesk::CResourcePtr;
using solvik::vesk::CResourceTree;
using solvik::vesk::CSolvikConfig;
using solvik::vesk::CVeskSettings;
using solvik::vesk::DeviceInfo;
using solvik::vesk::FilePathConverter;
using solvik::vesk::PrivilegeOperationList;
using solvik::vesk::PrivilegeOperationTable;
using solvik::vesk::RegKeyInfo;
using solvik::vesk::ResourceInfoCache;
using solvik::vesk::ResourceItem;

const std::u16string kReaderSid = u"S-1-5-21-9-2001";
const std::u16string kWriterSid = u"S-1-5-21-9-2002";
constexpr DWORD kReaderPid = 2001;
constexpr DWORD kWriterPid = 2002;
const ResourceInfoCache::UserKey kReaderKey = {1, 5, 0, 0, 0, 0, 0, 5, 21, 0xD1, 0x07};
const ResourceInfoCache::UserKey kWriterKey = {1, 5, 0, 0, 0, 0, 0, 5, 21, 0xD2, 0x07};

void check(tessel::result_t r, const char* what) {
  if (r) throw std::runtime_error(std::string("the root heap refused the ") + what);
}

std::u16string widen(int n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// Appends a resource below `parent` (whose children were reserved) and gives it back.
cResource& addResource(cResource& parent, uint32_t id, const std::u16string& name, const tessel::IRecord* data) {
  cResource child;
  child.id = id;
  child.parentId = parent.id;
  check(child.name.assign(name.c_str()), "resource name");
  if (data) check(child.data.assign(data), "resource data");
  check(parent.appendChild(child), "resource");
  return parent.children.back();
}

// The root with QXPrivileges (types 1 to 40), then the files, keys and devices.
std::unique_ptr<CVeskSettings> makeSettings() {
  auto settings = std::make_unique<CVeskSettings>();
  cResource& root = settings->resourceRoot;
  root.id = root.parentId = 1;
  check(root.name.assign(u"Resources"), "resource name");
  check(root.children.reserve(161), "resources");
  uint32_t id = 2;
  cResource& privileges = addResource(root, id++, u"QXPrivileges", nullptr);
  check(privileges.children.reserve(40), "resources");
  for (int type = 1; type <= 40; ++type) {
    cPrivilege data(type);
    addResource(privileges, id++, u"Privilege " + widen(type), &data);
  }
  for (int i = 0; i < 100; ++i) {
    cResourceData data;
    check(data.Path.assign((u"%ProgramFiles%\\Vendor" + widen(i) + u"\\bin\\app.exe").c_str()), "path");
    addResource(root, id++, u"file" + widen(i), &data);
  }
  for (int i = 0; i < 40; ++i) {
    RegKeyInfo data;
    check(data.KeyPath.assign((u"HKLM\\Software\\Vendor" + widen(i)).c_str()), "key path");
    check(data.KeyValue.assign(u"Run"), "value name");
    addResource(root, id++, u"key" + widen(i), &data);
  }
  for (int i = 0; i < 20; ++i) {
    DeviceInfo data;
    check(data.ClassGUID.assign((u"{guid-" + widen(i) + u"}").c_str()), "class");
    check(data.TypeName.assign(u"USB"), "type name");
    addResource(root, id++, u"device" + widen(i), &data);
  }
  return settings;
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
    store->setConfig(*makeSettings());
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
  std::unique_ptr<CacheMachine> machine;
  try {
    machine = std::make_unique<CacheMachine>();
  } catch (const std::exception& e) {
    return state.SkipWithError(e.what());
  }
  CacheMachine& m = *machine;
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
