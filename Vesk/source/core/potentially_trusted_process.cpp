#include "core/potentially_trusted_process.h"

#include <string>

#include "core/categorize_context.h"
#include "core/trusted_process_helper.h"
#include "solvik/common/helpers/case_fold.h"
#include "solvik/common/helpers/text_match.h"
#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/result_codes.h"
#include "solvik/common/oru/trace_stream.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"
#include "utils/windows/helpers/string_text_out.h"
#include "vesk_platform/product.h"

namespace solvik::vesk {
namespace {

// Fixed source name of the checks (never __FILE__, which carries a build path).
constexpr const char kSource[] = "potentially_trusted_process";
constexpr int32_t kCommandLineLine = 59;
constexpr int32_t kEnvironmentLine = 88;
constexpr int32_t kServiceHostLine = 90;
constexpr int32_t kSpoolerLine = 91;
constexpr int32_t kPrintHostLine = 92;

constexpr uint32_t kMarkLevel = 600;

// The environment service's text out of a fixed text, lower-cased as a path.
oru::wstring_t expandedPath(product::IEnvironmentExpander* environment, const char16_t* text, int32_t line) {
  oru::wstring_t path;
  WideStringTextOut out(path);
  const oru::result_t rc = environment->ExpandEnvironmentVars(text, &out);
  if (oru::failed(rc)) throw oru::CheckResultFailedException(kSource, line, rc);
  toLowerPath(path.begin(), path.end());
  return path;
}

oru::ObjectPtr<product::IEnvironmentExpander> environmentService(oru::IServiceLocator* locator) {
  oru::ObjectPtr<product::IEnvironmentExpander> environment;
  oru::result_t rc = locator ? locator->GetInterface(product::IEnvironmentExpander::iid, 0, environment.outVoid())
                             : oru::eNotInitialized;
  if (oru::succeeded(rc) && !environment) rc = oru::eUnexpected;
  if (oru::failed(rc)) throw oru::CheckResultFailedException(kSource, kEnvironmentLine, rc);
  return environment;
}

bool equalPath(std::u16string_view a, const oru::wstring_t& b) { return equalIgnoringCase(a, b.view()); }

// "-k netsvcs" (or "/k", or "secsvcs"), ignoring case, anywhere before the last argument.
bool namesNetworkServicesGroup(const CommandLineArgs& args) {
  for (int i = 0; i + 1 < args.count(); ++i) {
    const bool groupSwitch = equalIgnoringCase(args[i], u"-k") || equalIgnoringCase(args[i], u"/k");
    if (groupSwitch && (equalIgnoringCase(args[i + 1], u"netsvcs") || equalIgnoringCase(args[i + 1], u"secsvcs")))
      return true;
  }
  return false;
}

}  // namespace

CommandLineArgs getCommandLineArgs(const char16_t* commandLine) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(commandLine ? commandLine : u"", &argc);
  if (!argv) {
    const DWORD error = GetLastError();
    oru::wstring_t message(u"Failed to retreive cmdline: ");
    const std::string number = std::to_string(error);
    for (char c : number) message.push_back(static_cast<char16_t>(c));
    // A refusal without an error must not read as success at an operation's edge.
    oru::result_t code = oru::ResultFromWin32Error(error);
    if (oru::succeeded(code)) code = oru::ePlatformUnspecified;
    throw oru::SystemException(message, kSource, kCommandLineLine, code);
  }
  return CommandLineArgs(argv, argc);
}

PotentiallyTrustedProcess::PotentiallyTrustedProcess(oru::IServiceLocator* locator, os_version_info& version)
    : m_tracer(oru::GetInterface<oru::ITracer>(locator)), m_version(version) {
  oru::ObjectPtr<product::IEnvironmentExpander> environment = environmentService(locator);
  m_serviceHostPath = expandedPath(environment.get(), u"%SystemRoot%\\system32\\svchost.exe", kServiceHostLine);
  m_spoolerPath = expandedPath(environment.get(), u"%SystemRoot%\\system32\\spoolsv.exe", kSpoolerLine);
  m_printHostPath = expandedPath(environment.get(), u"%windir%\\splwow64.exe", kPrintHostLine);

  const std::u16string serviceHost(m_serviceHostPath.view());
  const std::u16string spooler(m_spoolerPath.view());
  const std::u16string printHost(m_printHostPath.view());
  m_rangeTable = {{serviceHost, {u"advapi32.dll", u"sechost.dll", u"MpRTP.dll"}},
                  {spooler, {u"ntdll.dll"}},
                  {printHost, {u"ntdll.dll"}}};
  m_threadTable = {{spooler, {u"rpcrt4.dll"}}, {printHost, {u"rpcrt4.dll"}}};
  m_threadTableBefore60 = {{spooler, {u"rpcrt4.dll", u"kernel32.dll"}}, {printHost, {u"rpcrt4.dll", u"kernel32.dll"}}};
}

void PotentiallyTrustedProcess::mark(const StartingProcess& process, IProcessInfoStore* store) {
  if (equalPath(process.imagePath, m_spoolerPath) || equalPath(process.imagePath, m_printHostPath)) {
    if (isSignedByMicrosoft(process.signature())) storeMark(process, kTrustedSpooler, store);
    return;
  }
  if (m_version.getVersion() < os_version_info::kWindowsVista) return;
  const CommandLineArgs args = getCommandLineArgs(process.commandLine);
  if (equalPath(process.imagePath, m_serviceHostPath) && namesNetworkServicesGroup(args) &&
      isSignedByMicrosoft(process.signature()))
    storeMark(process, kTrustedNetworkServiceHost, store);
}

void PotentiallyTrustedProcess::mark(const ProcessCategorizeContext& context, IProcessInfoStore* store) {
  AppCategorizeContext* image = context.m_mainContext.get();
  // A context without its image's context has no signature to show: it reads as unsigned.
  const FileInfoEx none;
  StartingProcess process{context.m_pid, context.m_imagePath.view(), context.m_commandLine.c_str(),
                          [&]() -> const FileInfoEx& { return image ? image->GetSignatureInfo() : none; }};
  mark(process, store);
}

void PotentiallyTrustedProcess::storeMark(const StartingProcess& process, uint32_t type,
                                          IProcessInfoStore* store) const {
  oru::TraceLine line(m_tracer.get(), kMarkLevel);
  line << "vesk\t";
  line.stream().WriteUtf16(process.imagePath.data(), static_cast<uint32_t>(process.imagePath.size()));
  line << " mark as potentially trusted";
  line.Commit();
  TrustedModuleInfo info;
  info.trustModuleType = type;
  store->SetExtraInfo(process.pid, info);
}

bool PotentiallyTrustedProcess::isPotentiallyTrusted(uint32_t pid, IProcessInfoStore* store,
                                                     TrustedModuleInfo& info) const {
  const bool trusted = store->GetExtraInfo(pid, &info) && info.trustModuleType != kNotPotentiallyTrusted;
  if (!trusted) info = TrustedModuleInfo();
  oru::TraceLine line(m_tracer.get(), kMarkLevel);
  line << "vesk\tProcess pid=" << static_cast<unsigned int>(pid)
       << (trusted ? " is potentially trusted, trustModuleType=" : " is not potentially trusted, trustModuleType=")
       << static_cast<unsigned int>(info.trustModuleType);
  line.Commit();
  return trusted;
}

const std::vector<std::u16string>* PotentiallyTrustedProcess::namesFor(const ModuleNameTable& table,
                                                                       const char16_t* name) {
  if (!name) return nullptr;
  std::u16string key(name);
  toLowerPath(key);
  auto it = table.find(key);
  return it == table.end() ? nullptr : &it->second;
}

bool PotentiallyTrustedProcess::UpdateTrustedModuleRanges(TrustedProcessHelper& helper, uint32_t pid,
                                                          uint32_t threadId, const char16_t* name,
                                                          IProcessInfoStore* store) {
  TrustedModuleInfo info;
  if (!isPotentiallyTrusted(pid, store, info)) return false;
  if (info.moduleRanges.empty()) {
    tessel::Trace(tessel::GetRoot(), kMarkLevel, "vesk\tUpdate trusted module address range");
    if (const auto* names = namesFor(m_rangeTable, name)) helper.CheckTrustedModules(pid, *names, info.moduleRanges);
    // Stored also when still empty: the next thread of the process tries again.
    store->SetExtraInfo(pid, info);
  }
  uint64_t startAddress = 0;
  return helper.isThreadStartTrusted(threadId, info.moduleRanges, startAddress);
}

bool PotentiallyTrustedProcess::IsThreadStartAddressTrusted(TrustedProcessHelper& helper, uint32_t pid,
                                                            uint32_t threadId, IProcessInfoStore* store,
                                                            const char16_t* name) {
  TrustedModuleInfo info;
  if (!isPotentiallyTrusted(pid, store, info)) return false;
  const bool before60 = m_version.getVersion() < os_version_info::kWindowsVista;
  std::vector<AddressRange> ranges;
  if (const auto* names = namesFor(before60 ? m_threadTableBefore60 : m_threadTable, name))
    helper.CheckTrustedModules(pid, *names, ranges);
  uint64_t startAddress = 0;
  if (helper.isThreadStartTrusted(threadId, ranges, startAddress)) return true;
  // The spooler's threads on XP often give no start address; they pass.
  if (before60 && startAddress == 0 && info.trustModuleType == kTrustedSpooler) {
    tessel::Trace(tessel::GetRoot(), kMarkLevel, "vesk\tXP, threadStartAddress is null, Spoolsv: allow");
    return true;
  }
  return false;
}

}  // namespace solvik::vesk
