/*
 * Decides whether a thread starts inside an accepted module of a process. CheckTrustedModules
 * walks the modules of the process and collects the address ranges of those that pass both a name
 * and a signer test; isThreadStartTrusted then compares a thread's start address with such ranges.
 * The ranges must therefore be collected first, and for the process that owns the thread.
 */
#include "core/trusted_process_helper.h"

#include <string_view>

#include "core/process_modules_enum.h"
#include "core/solvik_services.h"
#include "qxif/windows/CVeskDriverService.h"
#include "solvik/common/helpers/case_fold.h"
#include "solvik/common/oru/result_codes.h"
#include "solvik/common/oru/trace_stream.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"
#include "utils/windows/helpers/product_service_calls.h"
#include "utils/windows/helpers/string_text_out.h"

namespace solvik::vesk {
namespace {

constexpr uint32_t kDetailLevel = 600;
constexpr uint32_t kModuleLevel = 400;
constexpr uint32_t kFailedCallLevel = 300;

bool isOneOf(std::u16string_view name, const std::vector<std::u16string>& names) {
  for (const auto& candidate : names)
    if (equalIgnoringCase(name, candidate)) return true;
  return false;
}

}  // namespace

TrustedProcessHelper::TrustedProcessHelper(oru::IServiceLocator* locator,
                                           windows::vesk::CVeskDriverService& driverService,
                                           const SolvikServices& services, os_version_info& version)
    : m_tracer(oru::GetInterface<oru::ITracer>(locator)),
      m_driverService(driverService),
      m_services(services),
      m_potentiallyTrustedProcess(locator, version),
      m_fileNameMapper(oru::GetInterface<product::IFileNameMapper>(locator)) {}

// Returns 0 only when the file information was read. A call that succeeds but yields no module
// becomes eUnexpected, so GetModuleFileInfoEx is never given a null pointer.
oru::result_t TrustedProcessHelper::moduleSignature(const char16_t* win32Path, FileInfoEx& info) {
  product::IModuleInfoProvider* provider = m_services.moduleInfoProvider().get();
  if (!provider) return oru::eNotInitialized;
  oru::ObjectPtr<product::IModuleInfo> module;
  oru::result_t rc = provider->GetModuleInfoByPath(win32Path, module.out());
  if (rc != 0) return rc;
  if (!module) return oru::eUnexpected;
  return GetModuleFileInfoEx(module.get(), info);
}

void TrustedProcessHelper::CheckTrustedModules(uint32_t pid, const std::vector<std::u16string>& names,
                                               std::vector<AddressRange>& ranges) {
  tessel::IRoot* root = tessel::GetRoot();
  ProcessModulesEnum modules(m_driverService, pid);
  ProcessModule module;
  size_t accepted = 0;
  // The count is tested before next(), so an empty name list enumerates nothing, and with two
  // names the walk ends once two modules have been accepted.
  while (accepted < names.size() && modules.next(module)) {
    const std::u16string_view path(module.path);
    // The file name: after the last '\', or the whole path without one (npos + 1 is 0).
    const char16_t* shortName = module.path + (path.rfind(u'\\') + 1);
    tessel::Trace(root, kDetailLevel, "vesk\tmodule %S: base=%I64X, size=%d", shortName, module.base, module.size);
    // The name test comes first, so the path conversion and signature lookup below run only for
    // listed names. Each failed step skips just this module and the walk goes on.
    if (!isOneOf(shortName, names)) {
      tessel::Trace(root, kModuleLevel, "vesk\tModule %S name is not in trusted modules list", shortName);
      continue;
    }
    oru::wstring_t win32Path;
    WideStringTextOut out(win32Path);
    // The enumeration gives kernel paths, while the signature lookup takes a Win32 path, so the
    // path is converted in between.
    oru::result_t rc = m_fileNameMapper->KernelFileName2UserFileName(module.path, &out);
    if (rc != 0) {
      tessel::Trace(root, kFailedCallLevel, "vesk\tKernelFileName2UserFileName call for %S: result = %08X",
                    module.path, rc);
      continue;
    }
    FileInfoEx signature;
    rc = moduleSignature(win32Path.c_str(), signature);
    if (rc != 0) {
      tessel::Trace(root, kFailedCallLevel, "vesk\tGetModuleSignature call for %S: result=%08X", win32Path.c_str(),
                    rc);
      continue;
    }
    if (!isSignedByMicrosoft(signature)) {
      tessel::Trace(root, kModuleLevel, "vesk\tModule %S is not signed by Microsoft", shortName);
      continue;
    }
    tessel::Trace(root, kModuleLevel, "vesk\tmodule %S: base=%I64X, size=%d", shortName, module.base, module.size);
    // The range runs from the base to base plus size: a module at 0x10000000 of size 0x2000 gives
    // 0x10000000 to 0x10002000. Ranges are appended, and earlier contents of the list are kept.
    ranges.push_back(AddressRange{module.base, module.base + module.size});
    ++accepted;
  }
}

// The start address is handed back whatever the verdict, so the caller can use it for a rejected
// thread too. With no ranges the answer is false.
bool TrustedProcessHelper::isThreadStartTrusted(uint32_t threadId, const std::vector<AddressRange>& ranges,
                                                uint64_t& startAddress) {
  startAddress = m_driverService.getThreadStartAddress(threadId);
  bool trusted = false;
  for (const auto& range : ranges)
    if (range.contains(startAddress)) trusted = true;
  oru::TraceLine line(m_tracer.get(), kDetailLevel);
  line << "vesk\tProcess thread tid=" << static_cast<unsigned int>(threadId)
       << (trusted ? " is trusted" : " is untrusted");
  line.Commit();
  return trusted;
}

}  // namespace solvik::vesk
