#include "utils/windows/helpers/product_service_calls.h"

#include "solvik/common/oru/object.h"
#include "solvik/common/oru/result_codes.h"
#include "utils/windows/helpers/string_text_out.h"

uint32_t GetAvBasesRevision(oru::IServiceLocator* serviceLocator, uint64_t& basesDate) {
  if (!serviceLocator) return oru::eInvalidArgument;
  oru::ObjectPtr<product::IAvBasesService> bases;
  oru::result_t result = serviceLocator->GetInterface(product::kIidAvBasesService, 0, bases.outVoid());
  if (oru::failed(result)) return result;
  if (!bases) return oru::eUnexpected;
  product::AvBasesInfo info{};
  result = bases->GetBasesInfo(&info);
  if (oru::succeeded(result)) basesDate = info.basesDate;
  return result;
}

uint32_t GetProcessModulePath(product::IProcess* process, oru::wstring_t& path) {
  if (!process) return oru::eInvalidArgument;
  oru::ObjectPtr<product::IApplication> application;
  oru::result_t result = process->GetApplication(application.out());
  if (oru::failed(result)) return result;
  if (!application) return oru::eUnexpected;
  oru::ObjectPtr<product::IModuleInfo> module;
  result = application->GetModuleInfo(module.out());
  if (oru::failed(result)) return result;
  if (!module) return oru::eUnexpected;
  WideStringTextOut out(path);
  return module->GetModulePath(&out);
}

uint32_t GetProcessUniqueId(product::IProcessMonitor* processMonitor, uint32_t pid, uint64_t& uniqueId) {
  if (!processMonitor) return oru::eInvalidArgument;
  oru::ObjectPtr<product::IProcess> process;
  oru::result_t result = processMonitor->GetProcessByPid(pid, process.out());
  if (oru::failed(result)) return result;
  if (!process) return oru::eUnexpected;
  uint64_t id = 0;
  result = process->GetUniqueId(&id);
  if (oru::succeeded(result)) uniqueId = id;
  return result;
}

uint32_t GetFileInfoEx(const char16_t* path, product::IModuleInfoProvider* moduleInfoProvider, FileInfoEx& info) {
  if (!moduleInfoProvider) return oru::eInvalidArgument;
  oru::ObjectPtr<product::IModuleInfo> module;
  oru::result_t result = moduleInfoProvider->GetModuleInfoByPath(path ? path : u"", module.out());
  if (oru::failed(result)) return result;
  if (!module) return oru::eUnexpected;
  return GetModuleFileInfoEx(module.get(), info);
}

uint32_t GetModuleFileInfoEx(product::IModuleInfo* module, FileInfoEx& info) {
  if (!module) return oru::eInvalidArgument;
  WideStringTextOut commonName(info.commonName);
  WideStringTextOut signerName(info.signerName);
  product::ModuleSignature signature{info.flags, info.info1, info.info2, info.info3, &commonName, &signerName};
  const oru::result_t result = module->GetModuleSignature(&signature);
  if (oru::succeeded(result)) {
    info.flags = signature.flags;
    info.info1 = signature.word1;
    info.info2 = signature.word2;
    info.info3 = signature.word3;
  }
  return result;
}
