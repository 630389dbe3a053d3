// What every application and every running process may do to each resource of the
// per-process driver rules: the application's access computed from the settings, and
// the process's access, the application's made stricter by the processes that
// launched it. The driver-event tasks read the cached process access on every event
// (getProcessMask); rule generation computes and stores it per process start; the
// firewall reads the process cache (findProcessAccess).
//
// Locking: three spin reader/writer locks, none re-entrant: one over the application
// cache, one over the process cache, one over the settings store and the full path
// list; every access set has its own. Computations copy what they need under the locks
// and run after releasing them, so a settings change during a computation does not
// disturb it. No operation holds both cache locks. Adding entries to a cached set takes
// the new set's lock shared, then the cache's exclusively, then the cached set's
// exclusively; the readers take a cache's lock, then a cached set's, both shared.
// Replaced and erased sets are released after the cache's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <boost/unordered_map.hpp>

#include "core/application_access.h"
#include "core/process_access_interfaces.h"
#include "core/resource_paths.h"
#include "solvik/common/helpers/spin_rw_lock.h"
#include "solvik/common/helpers/thread_annotations.h"

namespace solvik::vesk {

class ProcessAccessResolver final : public IAccessSettingsSink,
                                    public IApplicationAccessCache,
                                    public IProcessAccessCache,
                                    public IProcessAccessQuery {
 public:
  // Empty caches, no settings, an empty path list.
  ProcessAccessResolver();
  ~ProcessAccessResolver();
  ProcessAccessResolver(const ProcessAccessResolver&) = delete;
  ProcessAccessResolver& operator=(const ProcessAccessResolver&) = delete;

  // ---- IAccessSettingsSink ----
  // The new path list is built before the lock is taken; the store and the list are
  // swapped in together.
  void setSettingsAndReset(std::shared_ptr<CSolvikConfig> store) override;
  void setSettings(std::shared_ptr<CSolvikConfig> store) override;

  // ---- IApplicationAccessCache ----
  ApplicationAccessPtr computeAccess(uint32_t appId, const AccessComputeOptions& options,
                                     ApplicationAccessInfo& info) override;
  ApplicationAccessPtr computeAccessWith(const ApplicationAccessPtr& first, const ApplicationAccessPtr& second,
                                         uint32_t appId) override;
  void storeApplicationAccess(uint32_t appId, ApplicationAccessPtr access) override;
  void eraseApplicationAccess(uint32_t appId) override;
  void clearApplicationAccess() override;

  // ---- IProcessAccessCache ----
  // A null launch-chain face with useLaunchChain counts as a process the tree no
  // longer has.
  ProcessAccessPtr getProcessAccess(uint32_t appId, uint64_t uniquePid, IProcessLaunchChain* launchChain,
                                    const ProcessAccessOptions& options, ProcessAccessInfo& info) override;
  void storeProcessAccess(uint64_t uniquePid, ProcessAccessPtr access) override;
  ProcessAccessPtr findProcessAccess(uint64_t uniquePid) override;
  void listProcessAccess(std::vector<std::pair<uint64_t, ProcessAccessPtr>>& out) override;
  void eraseProcessAccess(uint64_t uniquePid) override;

  // ---- IProcessAccessQuery ----
  bool getApplicationMask(uint32_t appId, uint32_t resId, uint32_t* out) override;
  bool findApplicationEntry(uint32_t appId, uint32_t resId, AccessEntryPtr* out) override;
  bool getProcessMask(uint64_t uniquePid, uint32_t resId, uint32_t* out) override;

  // ---- for the rule manager ----

  // The access of one application to one resource (driver form, no container), over the
  // single path list of the resource, which `paths` receives. A non-empty result is also
  // added to the application's cached set, where that set lacks the resource. Null for
  // an unknown application or before any settings.
  ApplicationAccessPtr getApplicationAccess(uint32_t appId, uint32_t resId, uint8_t specialKindAlways,
                                            ApplicationAccessInfo& info, ResourcePathsPtr& paths);
  // Brings the process's cached access to one resource up to date: the application's
  // access to it, merged along the launch chain, is added to the process's cached set
  // where that set lacks the resource. Nothing when the process has no cached set.
  void updateProcessAccess(uint64_t uniquePid, uint32_t appId, uint32_t resId, IProcessLaunchChain* launchChain);

 private:
  using ApplicationCache = boost::unordered_map<uint32_t, ApplicationAccessPtr>;
  using ProcessCache = boost::unordered_map<uint64_t, ProcessAccessPtr>;

  struct Settings {
    std::shared_ptr<CSolvikConfig> store;
    ResourcePathsPtr paths;
  };
  // One launch-chain ancestor: its unique id and its cached access (null: not cached).
  struct Ancestor {
    uint64_t uniquePid;
    ProcessAccessPtr access;
  };

  // The store and the full path list, copied under the settings lock.
  Settings settings() const VESK_EXCLUDES(m_settingsLock);
  void installSettings(std::shared_ptr<CSolvikConfig> store, bool resetApplications) VESK_EXCLUDES(m_settingsLock);

  ApplicationAccessPtr cachedApplicationAccess(uint32_t appId) const VESK_EXCLUDES(m_applicationLock);
  // Empties the application cache; the old sets are released after its lock.
  void clearApplicationCache() VESK_EXCLUDES(m_applicationLock);

  // The ancestors whose restriction passes down to the process, oldest first, ending
  // with its parent, each with its cached access; false when the tree no longer has the
  // process.
  bool launchChainOf(uint64_t uniquePid, IProcessLaunchChain* launchChain, std::vector<Ancestor>& chain) const
      VESK_EXCLUDES(m_processLock);
  // The process access of `application` over `paths`, stricter along the chain when
  // asked; null when the chain is wanted and cannot be had.
  ProcessAccessPtr processAccessOf(const ApplicationAccessSet& application, const ResourcePathList& paths,
                                   uint64_t uniquePid, bool useLaunchChain, IProcessLaunchChain* launchChain,
                                   ProcessAccessInfo& info) const;

  // The entries of a new set added to the cached set of the key, where it lacks them.
  void addToCachedApplicationAccess(uint32_t appId, const ApplicationAccessSet& fresh)
      VESK_EXCLUDES(m_applicationLock);
  void addToCachedProcessAccess(uint64_t uniquePid, const ProcessAccessSet& fresh) VESK_EXCLUDES(m_processLock);

  mutable SpinRwLock m_applicationLock;
  ApplicationCache m_applicationCache VESK_GUARDED_BY(m_applicationLock);

  mutable SpinRwLock m_processLock;
  ProcessCache m_processCache VESK_GUARDED_BY(m_processLock);

  mutable SpinRwLock m_settingsLock;
  std::shared_ptr<CSolvikConfig> m_store VESK_GUARDED_BY(m_settingsLock);
  ResourcePathsPtr m_resourcePaths VESK_GUARDED_BY(m_settingsLock);
};

}  // namespace solvik::vesk
