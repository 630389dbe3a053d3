#include "core/process_access_resolver.h"

#include <list>

#include "config/store/CSolvikConfig.h"
#include "core/process_tree_interfaces.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {
namespace {

// The paths whose first id is the protected-applications group.
constexpr uint32_t kProtectedApplicationsId = 0x3FFFFFFF;

// Both caches start with 11 buckets and grow past one entry per bucket.
template <class Map>
Map makeCache() {
  Map map(11);
  map.max_load_factor(1.0f);
  return map;
}

// The access of one application over the given path list, from one store's snapshots.
ApplicationAccessPtr computeFromStore(const CSolvikConfig& store, ResourcePathsPtr paths, uint32_t appId,
                                      const AccessComputeOptions& options, ApplicationAccessInfo& info) {
  CSolvikConfig::ResourceTreePtr resources = store.getResourceTree();
  if (!resources) return nullptr;
  AccessResolveContext context(store.getApplicationTree(), store.getRules(), std::move(paths));
  return computeApplicationAccess(context, appId, options, *resources, info);
}

// The launch-chain merge of one mask for one resource: each ancestor's entry, oldest
// first, may raise decisions and add log bits, flags and a second resource; an ancestor
// without a usable entry adds the shared empty record.
struct ChainMerge {
  AccessMask mask;
  uint32_t flags = 0;
  uint32_t resId2 = 0;
  bool raised = false;
};

template <class Ancestors>
ChainMerge mergeAlongChain(AccessMask mask, const Ancestors& chain, uint32_t resId) {
  ChainMerge merge{mask};
  if (deniesEverything(merge.mask)) return merge;
  for (const auto& ancestor : chain) {
    ProcessAccessEntryPtr entry;
    if (!ancestor.access)
      tessel::Trace(tessel::GetRoot(), 700, "vesk\tGetProcessAccess: process not found, pid = %I64X",
                    ancestor.uniquePid);
    else
      entry = ancestor.access->find(resId);
    // An entry from a rule with flag bit 3 stays with the ancestor.
    if (entry && (entry->flags & kAccessNotInherited)) entry.reset();
    if (!entry) entry = ProcessAccessEntryPtr(defaultProcessAccess);
    if (entry) {
      merge.flags |= entry->flags;
      if (entry->resId2) merge.resId2 = entry->resId2;
      const AccessMask merged = MergeDriverAccessMask(merge.mask, entry->driverMask);
      if (raisesSomeDecision(merge.mask, merged)) merge.raised = true;
      merge.mask = merged;
    }
    if (deniesEverything(merge.mask)) break;
  }
  return merge;
}

// One word of the cached set's entry for the resource; the caller holds the cache's
// lock shared.
template <class Cache, class Entry>
bool readCachedWord(const Cache& cache, typename Cache::key_type key, uint32_t resId, uint32_t Entry::*word,
                    uint32_t& value) {
  auto it = cache.find(key);
  return it != cache.end() && it->second && it->second->readWord(resId, word, value);
}

ProcessAccessEntryPtr processEntry(uint64_t uniquePid, uint32_t resId, uint32_t resId2, AccessMask mask,
                                   uint32_t ruleIndex, uint32_t flags) {
  ProcessAccessEntryPtr entry = makeProcessAccessEntry();
  entry->uniquePid = uniquePid;
  entry->resId = resId;
  entry->resId2 = resId2;
  entry->driverMask = mask;
  entry->ruleIndex = ruleIndex;
  entry->flags = flags;
  return entry;
}

}  // namespace

ProcessAccessResolver::ProcessAccessResolver()
    : m_applicationCache(makeCache<ApplicationCache>()),
      m_processCache(makeCache<ProcessCache>()),
      m_resourcePaths(std::make_shared<ResourcePathList>()) {}

ProcessAccessResolver::~ProcessAccessResolver() = default;

// ---- settings ----

ProcessAccessResolver::Settings ProcessAccessResolver::settings() const {
  SpinRwLock::SharedHolder hold(m_settingsLock);
  return {m_store, m_resourcePaths};
}

void ProcessAccessResolver::installSettings(std::shared_ptr<CSolvikConfig> store, bool resetApplications) {
  ResourcePathsPtr paths = buildResourcePaths({store ? store->getResourceTree() : nullptr, 0, true});
  {
    SpinRwLock::ExclusiveHolder hold(m_settingsLock);
    m_store.swap(store);
    m_resourcePaths.swap(paths);
    if (resetApplications) clearApplicationCache();
  }
  // The old store and list go here, outside the lock.
}

void ProcessAccessResolver::setSettingsAndReset(std::shared_ptr<CSolvikConfig> store) {
  installSettings(std::move(store), true);
}

void ProcessAccessResolver::setSettings(std::shared_ptr<CSolvikConfig> store) {
  installSettings(std::move(store), false);
}

// ---- application cache ----

ApplicationAccessPtr ProcessAccessResolver::computeAccess(uint32_t appId, const AccessComputeOptions& options,
                                                          ApplicationAccessInfo& info) {
  Settings now = settings();
  if (!now.store) return nullptr;
  return computeFromStore(*now.store, now.paths, appId, options, info);
}

ApplicationAccessPtr ProcessAccessResolver::computeAccessWith(const ApplicationAccessPtr& first,
                                                              const ApplicationAccessPtr& second, uint32_t appId) {
  const ApplicationAccessSet none;
  return combineAccessSets(first ? *first : none, second ? *second : none, appId);
}

void ProcessAccessResolver::storeApplicationAccess(uint32_t appId, ApplicationAccessPtr access) {
  {
    SpinRwLock::ExclusiveHolder hold(m_applicationLock);
    m_applicationCache[appId].swap(access);
  }
}

void ProcessAccessResolver::eraseApplicationAccess(uint32_t appId) {
  ApplicationAccessPtr old;
  {
    SpinRwLock::ExclusiveHolder hold(m_applicationLock);
    auto it = m_applicationCache.find(appId);
    if (it == m_applicationCache.end()) return;
    old.swap(it->second);
    m_applicationCache.erase(it);
  }
}

void ProcessAccessResolver::clearApplicationAccess() { clearApplicationCache(); }

void ProcessAccessResolver::clearApplicationCache() {
  ApplicationCache old = makeCache<ApplicationCache>();
  {
    SpinRwLock::ExclusiveHolder hold(m_applicationLock);
    m_applicationCache.swap(old);
  }
}

ApplicationAccessPtr ProcessAccessResolver::cachedApplicationAccess(uint32_t appId) const {
  SpinRwLock::SharedHolder hold(m_applicationLock);
  auto it = m_applicationCache.find(appId);
  return it == m_applicationCache.end() ? nullptr : it->second;
}

void ProcessAccessResolver::addToCachedApplicationAccess(uint32_t appId, const ApplicationAccessSet& fresh) {
  ApplicationAccessSet::SharedHolder source(fresh);
  SpinRwLock::ExclusiveHolder hold(m_applicationLock);
  auto it = m_applicationCache.find(appId);
  if (it != m_applicationCache.end() && it->second) it->second->insertMissingFrom(fresh);
}

// ---- process cache ----

void ProcessAccessResolver::storeProcessAccess(uint64_t uniquePid, ProcessAccessPtr access) {
  {
    SpinRwLock::ExclusiveHolder hold(m_processLock);
    m_processCache[uniquePid].swap(access);
  }
}

ProcessAccessPtr ProcessAccessResolver::findProcessAccess(uint64_t uniquePid) {
  SpinRwLock::SharedHolder hold(m_processLock);
  auto it = m_processCache.find(uniquePid);
  return it == m_processCache.end() ? nullptr : it->second;
}

void ProcessAccessResolver::listProcessAccess(std::vector<std::pair<uint64_t, ProcessAccessPtr>>& out) {
  out.clear();
  SpinRwLock::SharedHolder hold(m_processLock);
  out.reserve(m_processCache.size());
  for (const auto& [uniquePid, access] : m_processCache) out.emplace_back(uniquePid, access);
}

void ProcessAccessResolver::eraseProcessAccess(uint64_t uniquePid) {
  ProcessAccessPtr old;
  {
    SpinRwLock::ExclusiveHolder hold(m_processLock);
    auto it = m_processCache.find(uniquePid);
    if (it == m_processCache.end()) return;
    old.swap(it->second);
    m_processCache.erase(it);
  }
}

void ProcessAccessResolver::addToCachedProcessAccess(uint64_t uniquePid, const ProcessAccessSet& fresh) {
  ProcessAccessSet::SharedHolder source(fresh);
  SpinRwLock::ExclusiveHolder hold(m_processLock);
  auto it = m_processCache.find(uniquePid);
  if (it != m_processCache.end() && it->second) it->second->insertMissingFrom(fresh);
}

// ---- queries ----

bool ProcessAccessResolver::getApplicationMask(uint32_t appId, uint32_t resId, uint32_t* out) {
  uint32_t mask = 0;
  bool found;
  {
    SpinRwLock::SharedHolder hold(m_applicationLock);
    found = readCachedWord(m_applicationCache, appId, resId, &AccessEntry::mask, mask);
  }
  if (out) *out = found ? mask : 0;
  return found;
}

bool ProcessAccessResolver::findApplicationEntry(uint32_t appId, uint32_t resId, AccessEntryPtr* out) {
  AccessEntryPtr entry;
  {
    SpinRwLock::SharedHolder hold(m_applicationLock);
    auto it = m_applicationCache.find(appId);
    if (it != m_applicationCache.end() && it->second) entry = it->second->find(resId);
  }
  if (!entry) return false;
  if (out) *out = std::move(entry);
  return true;
}

bool ProcessAccessResolver::getProcessMask(uint64_t uniquePid, uint32_t resId, uint32_t* out) {
  uint32_t mask = 0;
  bool found;
  {
    // Both lookups under the shared locks, in the insertion order (cache, then set);
    // the set is read in place, without a copy of its pointer.
    SpinRwLock::SharedHolder hold(m_processLock);
    found = readCachedWord(m_processCache, uniquePid, resId, &ProcessAccessEntry::driverMask, mask);
  }
  if (out) *out = found ? mask : 0;
  return found;
}

// ---- process access ----

ProcessAccessPtr ProcessAccessResolver::getProcessAccess(uint32_t appId, uint64_t uniquePid,
                                                         IProcessLaunchChain* launchChain,
                                                         const ProcessAccessOptions& options,
                                                         ProcessAccessInfo& info) {
  Settings now = settings();
  ApplicationAccessPtr application;
  if (!options.forceRecompute) application = cachedApplicationAccess(appId);
  if (!application) {
    if (!now.store) return nullptr;
    ApplicationAccessInfo computed{info.custom, info.trustGroupId};
    application = computeFromStore(*now.store, now.paths, appId, {1, options.containerType, 0}, computed);
    if (!application) return nullptr;
    info.custom = computed.custom;
    info.trustGroupId = computed.trustGroupId;
    storeApplicationAccess(appId, application);
    info.appComputed = 1;
  }
  return processAccessOf(*application, *now.paths, uniquePid, options.useLaunchChain != 0, launchChain, info);
}

bool ProcessAccessResolver::launchChainOf(uint64_t uniquePid, IProcessLaunchChain* launchChain,
                                          std::vector<Ancestor>& chain) const {
  std::list<LaunchChainEntry> records;
  if (launchChain) launchChain->GetLaunchChain(uniquePid, &records);
  if (records.empty()) {
    tessel::Trace(tessel::GetRoot(), 400, "vesk\tProcess is already dead, pid = %I64X", uniquePid);
    return false;
  }
  // From the nearest ancestor-or-self that does not inherit from its own parent down to
  // the process, which is dropped at the end.
  chain.clear();
  for (const LaunchChainEntry& record : records) {
    if (!record.info.restrictedByParent) chain.clear();
    chain.push_back({record.uniquePid, nullptr});
  }
  chain.pop_back();
  if (chain.empty()) return true;
  // Each ancestor's set once per call: every resource then sees the same ancestors.
  SpinRwLock::SharedHolder hold(m_processLock);
  for (Ancestor& ancestor : chain) {
    auto it = m_processCache.find(ancestor.uniquePid);
    if (it != m_processCache.end()) ancestor.access = it->second;
  }
  return true;
}

ProcessAccessPtr ProcessAccessResolver::processAccessOf(const ApplicationAccessSet& application,
                                                        const ResourcePathList& paths, uint64_t uniquePid,
                                                        bool useLaunchChain, IProcessLaunchChain* launchChain,
                                                        ProcessAccessInfo& info) const {
  std::vector<Ancestor> chain;
  if (useLaunchChain && !launchChainOf(uniquePid, launchChain, chain)) return nullptr;
  auto access = std::make_shared<ProcessAccessSet>();
  bool raised = false;
  for (const ResourcePath& path : paths) {
    if (path.empty()) continue;
    const uint32_t resId = path.front();
    AccessEntryPtr own = application.find(resId);
    // The resource lies in the process's own container: the process itself is free.
    if (own && (own->flags & kAccessInOwnContainer)) continue;
    const ChainMerge merge = mergeAlongChain(own ? own->mask : 0, chain, resId);
    raised = raised || merge.raised;
    if (own) {
      if (definesSomething(merge.mask) || (own->flags & (kAccessInContainersGroup | kAccessSpecialKind)))
        access->insert(
            processEntry(uniquePid, resId, own->resId2, merge.mask, own->ruleIndex, own->flags | merge.flags));
    } else if (definesSomething(merge.mask) || (merge.flags & kAccessSpecialKind)) {
      access->insert(processEntry(uniquePid, resId, merge.resId2, merge.mask, 0, merge.flags));
    } else if (path.size() > 2 && resId == kProtectedApplicationsId) {
      info.protectedGroupUnmatched = 1;
    }
  }
  info.raisedByLaunchChain = raised ? 1 : 0;
  return access;
}

// ---- single resources ----

ApplicationAccessPtr ProcessAccessResolver::getApplicationAccess(uint32_t appId, uint32_t resId,
                                                                 uint8_t specialKindAlways,
                                                                 ApplicationAccessInfo& info,
                                                                 ResourcePathsPtr& paths) {
  Settings now = settings();
  paths = buildResourcePaths({now.store ? now.store->getResourceTree() : nullptr, resId, false});
  if (!now.store) return nullptr;
  ApplicationAccessPtr result = computeFromStore(*now.store, paths, appId, {1, 0, specialKindAlways}, info);
  if (result && !result->empty()) addToCachedApplicationAccess(appId, *result);
  return result;
}

void ProcessAccessResolver::updateProcessAccess(uint64_t uniquePid, uint32_t appId, uint32_t resId,
                                                IProcessLaunchChain* launchChain) {
  ApplicationAccessInfo applicationInfo;
  ResourcePathsPtr paths;
  ApplicationAccessPtr application = getApplicationAccess(appId, resId, 0, applicationInfo, paths);
  if (!application || application->empty()) return;
  ProcessAccessInfo processInfo;
  ProcessAccessPtr fresh = processAccessOf(*application, *paths, uniquePid, true, launchChain, processInfo);
  if (fresh && !fresh->empty()) addToCachedProcessAccess(uniquePid, *fresh);
}

}  // namespace solvik::vesk
