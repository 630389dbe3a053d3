// The product services that live as long as the core: fetched once, in the core's
// constructor, and read from any thread afterwards (the services lock themselves). All
// but the external categorizer are required; the holder also carries the two providers
// of asynchronous categorization requests.
#pragma once

#include "core/async_antimalware_rating_provider.h"
#include "core/async_tqr_provider.h"
#include "solvik/common/oru/object.h"
#include "vesk_platform/oru_interfaces.h"
#include "vesk_platform/product.h"
#include "vesk_platform/product_modules.h"
#include "vesk_platform/product_process.h"
#include "vesk_platform/product_services.h"

namespace solvik::vesk {

class SolvikServices {
 public:
  // Fetches the required services in member order; the first refusal throws
  // oru::GetInterfaceException with that service's id, and the references taken
  // before it go back. Then builds the two providers and asks for the external
  // categorizer, whose absence only leaves it null (and is traced).
  explicit SolvikServices(oru::IServiceLocator* serviceLocator);
  // The providers unlink their operations without cancelling them; then the services
  // go from the last to the first.
  ~SolvikServices() = default;
  SolvikServices(const SolvikServices&) = delete;
  SolvikServices& operator=(const SolvikServices&) = delete;

  const oru::ObjectPtr<oru::ITracer>& tracer() const { return m_tracer; }
  const oru::ObjectPtr<product::IEnvironmentExpander>& environment() const { return m_environment; }
  const oru::ObjectPtr<product::IProcessMonitor>& processMonitor() const { return m_processMonitor; }
  const oru::ObjectPtr<product::IModuleInfoProvider>& moduleInfoProvider() const { return m_moduleInfoProvider; }
  const oru::ObjectPtr<product::IQxsrlInfoProvider>& qxsrlInfoProvider() const { return m_qxsrlInfoProvider; }
  const oru::ObjectPtr<product::IModuleMD5HashProvider>& md5HashProvider() const { return m_md5HashProvider; }
  const oru::ObjectPtr<product::IModuleTqrInfoProvider2>& tqrInfoProvider() const { return m_tqrInfoProvider; }
  // The module information provider again, as a plain pointer without a reference.
  product::IModuleInfoProvider* moduleInfoProviderCopy() const { return m_moduleInfoProviderCopy; }
  const oru::ObjectPtr<product::IApplicationProvider>& applicationProvider() const { return m_applicationProvider; }
  const oru::ObjectPtr<product::IServiceD071F977>& serviceD071F977() const { return m_serviceD071F977; }
  const oru::ObjectPtr<product::IProcessGroupListener>& processGroupListener() const { return m_processGroupListener; }
  const oru::ObjectPtr<product::IApplicationManager>& applicationManager() const { return m_applicationManager; }
  const oru::ObjectPtr<product::IProcessImageAvChecker>& avChecker() const { return m_avChecker; }
  // Null when the product has none.
  const oru::ObjectPtr<product::IExternalCategorizer>& externalCategorizer() const { return m_externalCategorizer; }
  AsyncTQRProvider2& asyncTQRProvider2() { return m_asyncTQRProvider2; }
  AsyncAntimalwareRatingProvider& asyncAntimalwareRatingProvider() { return m_asyncAntimalwareRatingProvider; }

 private:
  // Asks for the external categorizer (key 0). A refusal leaves it null and writes
  // "vesk\tCannot retrieve external categorizer, error=0x<code> (<text>)" at level 500;
  // nothing is thrown.
  void fetchExternalCategorizer(oru::IServiceLocator* serviceLocator);

  oru::ObjectPtr<oru::ITracer> m_tracer;
  oru::ObjectPtr<product::IEnvironmentExpander> m_environment;
  oru::ObjectPtr<product::IProcessMonitor> m_processMonitor;
  oru::ObjectPtr<product::IModuleInfoProvider> m_moduleInfoProvider;
  oru::ObjectPtr<product::IQxsrlInfoProvider> m_qxsrlInfoProvider;
  oru::ObjectPtr<product::IModuleMD5HashProvider> m_md5HashProvider;
  oru::ObjectPtr<product::IModuleTqrInfoProvider2> m_tqrInfoProvider;
  product::IModuleInfoProvider* m_moduleInfoProviderCopy;  // not counted, never released
  oru::ObjectPtr<product::IApplicationProvider> m_applicationProvider;
  oru::ObjectPtr<product::IServiceD071F977> m_serviceD071F977;
  oru::ObjectPtr<product::IProcessGroupListener> m_processGroupListener;
  oru::ObjectPtr<product::IApplicationManager> m_applicationManager;
  oru::ObjectPtr<product::IProcessImageAvChecker> m_avChecker;
  oru::ObjectPtr<product::IExternalCategorizer> m_externalCategorizer;
  AsyncTQRProvider2 m_asyncTQRProvider2;
  AsyncAntimalwareRatingProvider m_asyncAntimalwareRatingProvider;
};

}  // namespace solvik::vesk
