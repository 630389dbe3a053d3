#include "core/CVeskCore.h"

namespace solvik::vesk {

CVeskCore::CVeskCore(oru::IServiceLocator* serviceLocator, tessel::cObjectBase* taskObject)
    : m_allocator(oru::GetRequiredInterface<oru::IAllocator>(serviceLocator)),
      m_tracerHolder(serviceLocator),
      m_taskObject(taskObject),
      m_solvikConfig(std::make_shared<CSolvikConfig>()),
      m_veskConfig(std::make_shared<VeskConfig>()),
      m_firewallConfig(std::make_shared<FirewallConfig>()),
      m_services(serviceLocator),
      m_excludeManager(serviceLocator, m_services.processMonitor().get()),
      m_filePathConverter(serviceLocator, m_services.environment().get()),
      m_ruleManager(this),
      m_driverService(this) {}

void CVeskCore::setConfigs(const CVeskSettings& settings, CSolvikConfig& store, VeskConfig& veskConfig,
                           FirewallConfig& firewallConfig) {
  store.setConfig(settings);
  veskConfig.update(settings);
  firewallConfig.update(settings);
}

tessel::result_t CVeskCore::getConfigs(CVeskSettings& settings, const CSolvikConfig& store,
                                       const VeskConfig& veskConfig, const FirewallConfig& firewallConfig) {
  const tessel::result_t result = store.getConfig(settings);
  veskConfig.convert(settings);
  firewallConfig.convert(settings);
  return result;
}

}  // namespace solvik::vesk
