// The one object at the centre of the component: the service task builds it with the
// component framework's service locator and its own framework object, and every other
// part reaches the settings, the configuration records and the product's services
// through it.
//
// Members are declared, and so built, in the order the core needs them; each is built
// from those before it and they go in reverse. A member whose construction throws ends
// the construction and the members built before it are destroyed. The configuration
// pointers are set once here and never replaced, so their getters need no lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "config/settings/CVeskSettings.h"
#include "config/store/CSolvikConfig.h"
#include "core/CVeskRuleManager.h"
#include "core/exclude_manager.h"
#include "core/firewall_config.h"
#include "core/solvik_services.h"
#include "core/vesk_config.h"
#include "qxif/windows/CVeskDriverService.h"
#include "solvik/common/oru/object.h"
#include "solvik/common/oru/tracer_holder.h"
#include "utils/windows/helpers/file_path_converter.h"
#include "vesk_platform/oru_interfaces.h"

namespace tessel {
class cObjectBase;
}

namespace solvik::vesk {

class CVeskCore {
 public:
  // Builds every member from the locator; a refused required service throws
  // oru::GetInterfaceException (its id, the locator's code), a refused allocation
  // std::bad_alloc. `taskObject` is the service task's framework object (not owned;
  // may be null).
  CVeskCore(oru::IServiceLocator* serviceLocator, tessel::cObjectBase* taskObject);
  ~CVeskCore() = default;
  CVeskCore(const CVeskCore&) = delete;
  CVeskCore& operator=(const CVeskCore&) = delete;

  // ---- shared records: a copy of the one pointer, the count raised atomically ----
  std::shared_ptr<CSolvikConfig> getSolvikConfig() const { return m_solvikConfig; }
  std::shared_ptr<VeskConfig> getVeskConfig() const { return m_veskConfig; }
  std::shared_ptr<FirewallConfig> getFirewallConfig() const { return m_firewallConfig; }

  // The settings store from the record, then the component and firewall records, in
  // that order. A store that cannot be built throws and leaves all three as they were.
  static void setConfigs(const CVeskSettings& settings, CSolvikConfig& store, VeskConfig& veskConfig,
                         FirewallConfig& firewallConfig);
  // The store into the record, then the component record and the firewall block's six
  // words. Every part is written; the result is the store's (0 or its first failure).
  static tessel::result_t getConfigs(CVeskSettings& settings, const CSolvikConfig& store, const VeskConfig& veskConfig,
                                     const FirewallConfig& firewallConfig);

  // ---- members other parts use ----
  SolvikServices& GetSolvikServices() { return m_services; }
  ExcludeManager& getExcludeManager() { return m_excludeManager; }
  FilePathConverter& getFilePathConverter() { return m_filePathConverter; }
  CVeskRuleManager& getRuleManager() { return m_ruleManager; }
  // Built after the rule manager: while the core is being built, only its address.
  windows::vesk::CVeskDriverService& getDriverService() { return m_driverService; }
  oru::IServiceLocator* GetServiceLocator() const { return m_tracerHolder.GetServiceLocator(); }
  oru::ITracer* GetTracer() const { return m_tracerHolder.GetTracer(); }
  tessel::cObjectBase* taskObject() const { return m_taskObject; }

  // The core's flags, each a 32-bit word read atomically. 1 while the core stops (long
  // work then gives up).
  uint32_t stoppingFlag() const { return m_stopping.load(); }
  // 1: questions may be shown to the user.
  uint32_t interactiveMode() const { return m_interactiveMode.load(); }
  // 1: a shutdown leaves the persistent packet rules and offline application rules.
  uint32_t offlineControl() const { return m_offlineControl.load(); }
  // Rescans run only while it is 1.
  uint32_t rescanMode() const { return m_rescanMode.load(); }

 private:
  oru::ObjectPtr<oru::IAllocator> m_allocator;
  oru::TracerHolder m_tracerHolder;
  std::atomic<uint32_t> m_stopping{0};
  std::atomic<uint32_t> m_interactiveMode{0};
  std::atomic<uint32_t> m_offlineControl{1};
  std::atomic<uint32_t> m_rescanMode{1};
  tessel::cObjectBase* const m_taskObject;
  const std::shared_ptr<CSolvikConfig> m_solvikConfig;
  const std::shared_ptr<VeskConfig> m_veskConfig;
  const std::shared_ptr<FirewallConfig> m_firewallConfig;
  SolvikServices m_services;
  ExcludeManager m_excludeManager;
  FilePathConverter m_filePathConverter;
  CVeskRuleManager m_ruleManager;
  windows::vesk::CVeskDriverService m_driverService;
};

}  // namespace solvik::vesk
