#include "core/CVeskRuleManager.h"

#include <utility>

#include "config/store/CSolvikConfig.h"
#include "core/CVeskCore.h"
#include "core/categorize_context.h"
#include "core/dead_application_list.h"
#include "core/drv_rule_id_map.h"
#include "core/process_access_resolver.h"
#include "core/process_notification_message.h"
#include "core/process_service_cache.h"
#include "core/process_tree.h"
#include "core/resource_info_cache.h"
#include "core/trusted_process_helper.h"
#include "core/user_key_set.h"
#include "core/vesk_config.h"
#include "solvik/common/oru/service_locator.h"
#include "solvik/common/oru/trace_stream.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"
#include "vesk_platform/product_modules.h"

namespace solvik::vesk {
namespace {

constexpr uint32_t kInitLevel = 400;
constexpr uint32_t kNotFoundLevel = 350;
constexpr uint32_t kRuleIdLevel = 300;

// What a send answers when there is no root to send through.
constexpr tessel::result_t kNoRoot = 0x80000040;

FileWhitelistStatusHelpers whitelistHelpersFrom(oru::IServiceLocator* locator) {
  const auto provider = oru::GetInterface<product::IModuleInfoProvider>(locator);
  const auto tracer = oru::GetInterface<oru::ITracer>(locator);
  return FileWhitelistStatusHelpers(provider.get(), tracer.get());
}

void writeLine(oru::ITracer* tracer, uint32_t level, const char* text) {
  oru::TraceLine line(tracer, level);
  line << text;
  line.Commit();
}

// Synchronous: the receivers have read the message (the access snapshot included) when
// this returns.
tessel::result_t sendProcessMessage(uint32_t messageClass, ProcessNotificationMessage& message) {
  tessel::IRoot* root = tessel::GetRoot();
  if (!root) return kNoRoot;
  return root->second()->SendMessage(messageClass, 0, nullptr, static_cast<tessel::IRecord*>(&message), 0xFFFFFFFFu);
}

}  // namespace

CVeskRuleManager::CVeskRuleManager(CVeskCore* core)
    : m_allocator(oru::GetRequiredInterface<oru::IAllocator>(ts_oru::GetSL())),
      m_tracerHolder(ts_oru::GetSL()),
      m_veskCore(core),
      m_fileWhitelistStatusHelpers(whitelistHelpersFrom(m_tracerHolder.GetServiceLocator())) {
  writeLine(GetTracer(), kInitLevel, "vesk\tCVeskRuleManager: init");

  // The driver service is built after us: its address only.
  m_driverService = &core->getDriverService();
  m_solvikConfig = core->getSolvikConfig();
  m_veskConfig = core->getVeskConfig();

  FilePathConverter& converter = core->getFilePathConverter();
  m_userResourceCache = std::make_unique<ResourceInfoCache>(converter);
  m_userExcludeListCache = std::make_unique<ResourceInfoCache>(converter);
  m_userKeys = std::make_unique<UserKeySet>();
  m_drvRuleIdMap = std::make_shared<DrvRuleIdMap>();

  m_accessResolver = std::make_shared<ProcessAccessResolver>();
  m_processTree = std::make_shared<ProcessTree>();
  m_processTree->SetListener(this);

  m_deadApplications = std::make_shared<DeadApplicationList>(std::shared_ptr<IApplicationAccessCache>(m_accessResolver),
                                                             std::shared_ptr<IAppStateStore>(m_processTree));

  m_processServiceCache = std::make_shared<ProcessServiceCache>();
  m_trustedProcessHelper = std::make_unique<TrustedProcessHelper>(GetServiceLocator(), *m_driverService,
                                                                  core->GetSolvikServices());

  writeLine(GetTracer(), kInitLevel, "vesk\tCVeskRuleManager: init done.");
}

// The tree is shared and may outlive us: it must not call back into a destroyed listener.
CVeskRuleManager::~CVeskRuleManager() { m_processTree->SetListener(nullptr); }

// ---- IProcessTreeListener ----

void CVeskRuleManager::OnProcessRemoved(uint32_t, uint64_t uniquePid) { m_accessResolver->eraseProcessAccess(uniquePid); }

void CVeskRuleManager::OnApplicationRemoved(uint32_t appId) {
  m_deadApplications->add(appId);
  m_deadApplications->purge();
}

// ---- processes ----

void CVeskRuleManager::addProcess(const ProcessCategorizeContext& ctx) {
  // Application ids, restriction group and flags keep their "not generated yet" values.
  ProcessInfo info;
  info.pid = ctx.m_pid;
  info.uniquePid = ctx.m_uniquePid;
  info.parentPid = ctx.m_parentPid;
  info.containerId = ctx.m_containerId;
  info.sid = ctx.m_sid;
  info.restrictedByParent = m_veskCore->getExcludeManager().IsProcessRestrictedByParent(ctx.m_pid) ? 1 : 0;
  m_processTree->AddProcess(info);
  m_trustedProcessHelper->potentiallyTrustedProcess().mark(ctx, m_processTree.get());
}

void CVeskRuleManager::onProcessExit(uint32_t pid) {
  // Sent while the process is still alive in the tree, so its access can go with it.
  sendNeedReloadToDriver(pid, false, true);
  m_processTree->ProcessExited(pid);
  m_drvRuleIdMap->erase(pid);
  m_answersCache.eraseAnswers(pid);
  m_processServiceCache->eraseProcessServices(pid);
}

// ---- getters ----

bool CVeskRuleManager::getProcessInfoByPID(uint32_t pid, ProcessInfo& out) {
  if (m_processTree->GetInfo(pid, &out)) return true;
  tessel::Trace(tessel::GetRoot(), kNotFoundLevel, "vesk\tgetProcessInfoByPID: process not found: pid = %d", pid);
  return false;
}

bool CVeskRuleManager::getApplicationByPID(uint32_t pid, CApplicationPtr& out) {
  uint32_t appId = 0;
  if (!m_processTree->GetInfoField(pid, &ProcessInfo::effectiveAppId, &appId)) {
    tessel::Trace(tessel::GetRoot(), kNotFoundLevel, "vesk\tgetApplicationByPID: process not found: pid = %d", pid);
    return false;
  }
  out = m_solvikConfig->getApplicationTree()->getItem(appId);
  if (out) return true;
  tessel::Trace(tessel::GetRoot(), kNotFoundLevel, "vesk\tgetApplicationByPID: application not found: pid = %d, appId =%d",
                pid, appId);
  return false;
}

uint32_t CVeskRuleManager::getProcessContainer(uint32_t pid) {
  uint32_t containerId = 0;
  m_processTree->GetInfoField(pid, &ProcessInfo::containerId, &containerId);
  return containerId;
}

bool CVeskRuleManager::getAccessMask(uint32_t pid, uint32_t resId, uint32_t& mask) {
  uint64_t uniquePid = 0;
  if (!m_processTree->GetUniquePid(pid, &uniquePid)) return false;
  return m_accessResolver->getProcessMask(uniquePid, resId, &mask);
}

bool CVeskRuleManager::getParentAccessMask(uint32_t pid, uint32_t resId, uint32_t& mask) {
  uint64_t parentUniquePid = 0;
  // 0: the process was attached without a known parent.
  if (!m_processTree->GetParentUniquePid(pid, &parentUniquePid) || parentUniquePid == 0) return false;
  return m_accessResolver->getProcessMask(parentUniquePid, resId, &mask);
}

uint32_t CVeskRuleManager::getResourceIdByDrvRuleId(uint32_t pid, uint64_t drvRuleId) {
  uint32_t resId = 0;
  if (m_drvRuleIdMap->findResourceId(pid, drvRuleId, resId)) return resId;
  tessel::Trace(tessel::GetRoot(), kRuleIdLevel, "vesk\tFailed to locate resource for pid=%d, DrvRuleID = %I64X", pid,
                drvRuleId);
  return 0;
}

// ---- notifications ----

tessel::result_t CVeskRuleManager::sendNeedReloadToDriver(uint32_t pid, bool rulesChanged, bool processExited) {
  ProcessNotificationMessage message;
  message.m_pid = pid;
  message.m_rulesChanged = rulesChanged ? 1 : 0;
  message.m_processExited = processExited ? 1 : 0;
  // Our reference keeps the set alive while the receivers read it.
  ProcessAccessPtr access;
  uint64_t uniquePid = 0;
  if (pid != 0 && m_processTree->GetUniquePid(pid, &uniquePid)) access = m_accessResolver->findProcessAccess(uniquePid);
  message.m_accessSnapshot = access.get();
  return sendProcessMessage(kNeedReloadToDriverMessage, message);
}

}  // namespace solvik::vesk
