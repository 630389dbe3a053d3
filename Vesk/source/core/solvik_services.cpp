/*
 * Fetches the services the core works with and keeps references to them. The constructor stops at
 * the first required service that is refused; the optional categorizer is asked for last, and its
 * refusal is only logged.
 */
#include "core/solvik_services.h"

#include "solvik/common/oru/result_codes.h"
#include "solvik/common/oru/trace_stream.h"

namespace solvik::vesk {

// Members are initialised in the order the class declares them, not the order written here.
// m_moduleInfoProviderCopy must stay declared after m_moduleInfoProvider, because it reads the
// pointer from it.
SolvikServices::SolvikServices(oru::IServiceLocator* serviceLocator)
    : m_tracer(oru::GetRequiredInterface<oru::ITracer>(serviceLocator)),
      m_environment(oru::GetRequiredInterface<product::IEnvironmentExpander>(serviceLocator)),
      m_processMonitor(oru::GetRequiredInterface<product::IProcessMonitor>(serviceLocator)),
      m_moduleInfoProvider(oru::GetRequiredInterface<product::IModuleInfoProvider>(serviceLocator)),
      m_qxsrlInfoProvider(oru::GetRequiredInterface<product::IQxsrlInfoProvider>(serviceLocator)),
      m_md5HashProvider(oru::GetRequiredInterface<product::IModuleMD5HashProvider>(serviceLocator)),
      m_tqrInfoProvider(oru::GetRequiredInterface<product::IModuleTqrInfoProvider2>(serviceLocator)),
      m_moduleInfoProviderCopy(m_moduleInfoProvider.get()),
      m_applicationProvider(oru::GetRequiredInterface<product::IApplicationProvider>(serviceLocator)),
      m_serviceD071F977(oru::GetRequiredInterface<product::IServiceD071F977>(serviceLocator)),
      m_processGroupListener(oru::GetRequiredInterface<product::IProcessGroupListener>(serviceLocator)),
      m_applicationManager(oru::GetRequiredInterface<product::IApplicationManager>(serviceLocator)),
      m_avChecker(oru::GetRequiredInterface<product::IProcessImageAvChecker>(serviceLocator)),
      m_asyncTQRProvider2(serviceLocator),
      m_asyncAntimalwareRatingProvider(serviceLocator) {
  // Runs in the body, when m_tracer is already set, because a refusal is written through it.
  fetchExternalCategorizer(serviceLocator);
}

void SolvikServices::fetchExternalCategorizer(oru::IServiceLocator* serviceLocator) {
  const oru::result_t rc =
      serviceLocator->GetInterface(product::IExternalCategorizer::iid, 0, m_externalCategorizer.outVoid());
  if (oru::succeeded(rc)) return;
  // Resets the pointer whatever the failed call left in it, so users need only a null test.
  m_externalCategorizer = nullptr;
  oru::TraceLine line(m_tracer.get(), 500);
  // Leaves before the message is put together when nothing would be written at this level.
  if (!line.active()) return;
  line << "vesk\tCannot retrieve external categorizer, error=";
  line.stream().WriteResultCode(rc) << " (" << oru::GetAnyResultCodeText(rc) << ")";
  line.Commit();
}

}  // namespace solvik::vesk
