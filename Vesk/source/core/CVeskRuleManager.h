// The join between the settings and the running processes. The core holds one rule
// manager by value and builds it with itself. It owns the per-process bookkeeping
// (ProcessTree), the access computation (ProcessAccessResolver), the per-user resource
// caches and the privilege operations the driver rules are loaded from, the answers
// remembered per process, the map from driver rule ids back to resources, the dead
// applications, the per-process service cache and the helper that recognises
// potentially trusted processes; and it answers the small per-event questions of the
// driver side (a process's access mask, container, application, the resource behind a
// rule id).
//
// Locking. The rule manager has no lock over its members: every member is set once by
// the constructor and only read afterwards, so any thread may call anything. Each shared
// structure guards itself (the tree's locks, the resolver's, the rule id map's, the
// answers cache's, the service cache's); the cache lock serialises only the refreshes of
// the per-user caches and is always taken before any lock of those caches.
//
// The driver service is the core's, built after the rule manager: only its address is
// kept during construction, and nothing is called on it until the core is built.
#pragma once

#include <cstdint>
#include <memory>

#include "config/apps/CApplication.h"
#include "config/store/AnswersCache.h"
#include "core/privilege_operation_table.h"
#include "core/process_info.h"
#include "core/process_tree_interfaces.h"
#include "solvik/common/helpers/critical_section.h"
#include "solvik/common/oru/object.h"
#include "solvik/common/oru/tracer_holder.h"
#include "solvik/common/tessel/record.h"
#include "utils/windows/helpers/file_whitelist_status.h"
#include "vesk_platform/oru_interfaces.h"

namespace solvik::windows::vesk {
class CVeskDriverService;
}

namespace solvik::vesk {

class CSolvikConfig;
class CVeskCore;
class DeadApplicationList;
class DrvRuleIdMap;
class ProcessAccessResolver;
class ProcessCategorizeContext;
class ProcessServiceCache;
class ProcessTree;
class ResourceInfoCache;
class TrustedProcessHelper;
class UserKeySet;
struct VeskConfig;

class CVeskRuleManager final : public IProcessTreeListener {
 public:
  // Builds every member (see the members below for the order). The allocator, the
  // tracer and every other service come from the service locator the framework root
  // hands out, not from the core's. A refused service throws oru::GetInterfaceException
  // (the potentially-trusted helper's own failures throw its exceptions), a failed
  // allocation std::bad_alloc; the members built before are given back either way.
  explicit CVeskRuleManager(CVeskCore* core);
  ~CVeskRuleManager();
  CVeskRuleManager(const CVeskRuleManager&) = delete;
  CVeskRuleManager& operator=(const CVeskRuleManager&) = delete;

  // ---- IProcessTreeListener (the tree's purge, with no tree lock held) ----
  // Drops the process's cached access from the resolver; the pid is not used.
  void OnProcessRemoved(uint32_t pid, uint64_t uniquePid) override;
  // The application's last process is gone: it joins the dead applications, which are
  // then purged.
  void OnApplicationRemoved(uint32_t appId) override;

  // ---- processes ----

  // Registers a starting process: its record (application ids 0, restriction group -1,
  // flags 0 until its rules are generated) goes into the tree, then the process is
  // marked when it is one of the potentially trusted system processes.
  void addProcess(const ProcessCategorizeContext& ctx);
  // Removes an exited process: the reload notification (exited) first, while its access
  // is still cached; then the tree's exit (which may purge and call back); then its rule
  // ids, remembered answers and cached services.
  void onProcessExit(uint32_t pid);

  // ---- per-event getters: each writes only its own line, none allocates for an
  // unknown pid ----

  // A copy of the record; false with a level-350 line when the pid is unknown.
  bool getProcessInfoByPID(uint32_t pid, ProcessInfo& out);
  // The application whose rules govern the process (the launch-chain application when
  // it belongs to one). False with a level-350 line when the pid or the application is
  // unknown; `out` is then null when the process was found.
  bool getApplicationByPID(uint32_t pid, CApplicationPtr& out);
  // The process container of the process, 0 when it is in none or unknown.
  uint32_t getProcessContainer(uint32_t pid);
  // The driver-form access mask of the process (or of its parent) for the resource, as
  // the resolver cached it; false without touching the resolver when the pid is unknown.
  bool getAccessMask(uint32_t pid, uint32_t resId, uint32_t& mask);
  bool getParentAccessMask(uint32_t pid, uint32_t resId, uint32_t& mask);
  // The resource of the process's driver rule; 0 with a level-300 line when unknown.
  uint32_t getResourceIdByDrvRuleId(uint32_t pid, uint64_t drvRuleId);

  // ---- notifications ----

  // Sends pmc_VESK_NEED_RELOAD_TO_DRIVER for the pid (0: every process) with the two
  // flags and, for a pid, the process's cached access (held across the send); the
  // send's result.
  tessel::result_t sendNeedReloadToDriver(uint32_t pid, bool rulesChanged, bool processExited);

  // ---- members other parts use ----
  CVeskCore* veskCore() const { return m_veskCore; }
  const std::shared_ptr<ProcessTree>& processTree() const { return m_processTree; }
  const std::shared_ptr<ProcessAccessResolver>& accessResolver() const { return m_accessResolver; }
  const std::shared_ptr<DrvRuleIdMap>& drvRuleIdMap() const { return m_drvRuleIdMap; }
  const std::shared_ptr<DeadApplicationList>& deadApplications() const { return m_deadApplications; }
  const std::shared_ptr<ProcessServiceCache>& processServiceCache() const { return m_processServiceCache; }
  AnswersCache& answersCache() { return m_answersCache; }
  // Taken around a refresh of the two per-user caches, before any lock of theirs.
  CriticalSection& cacheLock() { return m_cacheLock; }
  ResourceInfoCache& userResourceCache() { return *m_userResourceCache; }
  ResourceInfoCache& userExcludeListCache() { return *m_userExcludeListCache; }
  PrivilegeOperationTable& privilegeOperations() { return m_privilegeOperations; }
  UserKeySet& userKeys() { return *m_userKeys; }
  TrustedProcessHelper& trustedProcessHelper() { return *m_trustedProcessHelper; }
  const FileWhitelistStatusHelpers& fileWhitelistStatusHelpers() const { return m_fileWhitelistStatusHelpers; }
  windows::vesk::CVeskDriverService* driverService() const { return m_driverService; }
  oru::ITracer* GetTracer() const { return m_tracerHolder.GetTracer(); }
  oru::IServiceLocator* GetServiceLocator() const { return m_tracerHolder.GetServiceLocator(); }

 private:
  // By-value members are built in declaration order, before the constructor's body;
  // the pointer members are made by the body, in the order each needs the ones before.
  oru::ObjectPtr<oru::IAllocator> m_allocator;
  oru::TracerHolder m_tracerHolder;
  CVeskCore* const m_veskCore;                            // the owner
  std::shared_ptr<CSolvikConfig> m_solvikConfig;          // the core's, for the whole life
  std::shared_ptr<VeskConfig> m_veskConfig;               // the core's
  CriticalSection m_cacheLock;                            // serialises the per-user cache refreshes
  std::unique_ptr<ResourceInfoCache> m_userResourceCache;
  std::unique_ptr<ResourceInfoCache> m_userExcludeListCache;  // the QXResExludeList members
  PrivilegeOperationTable m_privilegeOperations;
  std::unique_ptr<UserKeySet> m_userKeys;                 // users whose exclusions the driver has
  std::shared_ptr<DrvRuleIdMap> m_drvRuleIdMap;
  std::shared_ptr<ProcessAccessResolver> m_accessResolver;
  std::shared_ptr<ProcessTree> m_processTree;
  AnswersCache m_answersCache;
  std::shared_ptr<DeadApplicationList> m_deadApplications;
  std::shared_ptr<ProcessServiceCache> m_processServiceCache;
  std::unique_ptr<TrustedProcessHelper> m_trustedProcessHelper;
  windows::vesk::CVeskDriverService* m_driverService = nullptr;  // the core's
  FileWhitelistStatusHelpers m_fileWhitelistStatusHelpers;
};

}  // namespace solvik::vesk
