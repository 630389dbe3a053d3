#include "core/categorize_context.h"

#include "core/CVeskCore.h"
#include "solvik/common/oru/trace_stream.h"
#include "utils/windows/helpers/product_service_calls.h"

namespace solvik::vesk {

AppCategorizeContext::AppCategorizeContext(oru::IServiceLocator* serviceLocator, CVeskCore& core)
    : m_framework(serviceLocator),
      m_services(&core.GetSolvikServices()),
      m_config(core.getVeskConfig()),
      m_analyzeTimeout(m_config->analyzeTimeout),
      m_moduleInfoProvider(m_services->moduleInfoProvider().get(), m_framework.GetTracer()) {}

const FileInfoEx& AppCategorizeContext::GetSignatureInfo() {
  if (m_signatureCached) return m_signatureInfo;
  const uint32_t result = GetFileInfoEx(m_path.c_str(), m_moduleInfoProvider.Get(), m_signatureInfo);
  if (result == 0) {
    m_signatureCached = true;
    return m_signatureInfo;
  }
  m_signatureInfo.flags = 0;
  m_signatureInfo.info2 = 0;
  m_signatureInfo.info3 = 0;
  oru::TraceLine line(m_framework.GetTracer(), 300);
  if (line.active()) {
    line << "vesk\tCan't get signature for module: path=" << m_path.c_str() << ", appId=" << m_appId << ", result=";
    line.stream().WriteResultCode(result);
    line.Commit();
  }
  return m_signatureInfo;
}

ProcessCategorizeContext::ProcessCategorizeContext(oru::IServiceLocator* serviceLocator, product::IProcess* process,
                                                   uint32_t pid, uint32_t containerId, bool taskRunning,
                                                   const ClientContext& clientContext)
    : m_tracer(oru::GetRequiredInterface<oru::ITracer>(serviceLocator)),
      m_process(process),
      m_pid(pid),
      m_containerId(containerId),
      m_taskRunning(taskRunning),
      m_clientContext(clientContext) {
  oru::TraceLine line(m_tracer.get(), 600);
  if (!line.active()) return;
  line << "vesk\tInit ProcessCategorizeContext: pid=" << m_pid << ", containerId=" << m_containerId;
  line.Commit();
}

}  // namespace solvik::vesk
