// The Windows system processes whose threads may be trusted one by one: the print
// spooler, its 32-bit print host, and the service host of the network services group.
// A starting process of these, signed by Microsoft, is marked potentially trusted in the
// process tree (mark); later a thread of it is trusted only when it started inside one
// of a few Microsoft-signed system modules loaded in the process (the two thread tests,
// which ask the driver through the TrustedProcessHelper).
//
// The paths and tables are built once by the constructor and only read afterwards, so
// every operation may run on any thread. Two thread tests of one process may both find
// its ranges empty and both store a list; the lists are computed alike, the last wins.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/process_tree_interfaces.h"
#include "solvik/common/helpers/os_version.h"
#include "solvik/common/oru/object.h"
#include "solvik/common/oru/string.h"
#include "utils/windows/helpers/file_info_ex.h"
#include "vesk_platform/oru_interfaces.h"
#include "vesk_platform/win32.h"

namespace solvik::vesk {

class ProcessCategorizeContext;
class TrustedProcessHelper;

// The arguments of a command line as CommandLineToArgvW splits them; the one block goes
// back with LocalFree when the object goes.
class CommandLineArgs {
 public:
  CommandLineArgs(LPWSTR* argv, int argc) : m_argv(argv), m_argc(argc) {}
  ~CommandLineArgs() { LocalFree(m_argv); }
  CommandLineArgs(CommandLineArgs&& other) noexcept : m_argv(other.m_argv), m_argc(other.m_argc) {
    other.m_argv = nullptr;
    other.m_argc = 0;
  }
  CommandLineArgs(const CommandLineArgs&) = delete;
  CommandLineArgs& operator=(const CommandLineArgs&) = delete;
  CommandLineArgs& operator=(CommandLineArgs&&) = delete;

  int count() const { return m_argc; }
  std::u16string_view operator[](int i) const { return m_argv[i]; }

 private:
  LPWSTR* m_argv;
  int m_argc;
};

// Splits a zero-terminated command line (null reads as empty). A refusal throws
// oru::SystemException ("Failed to retreive cmdline: " and the Windows error number,
// potentially_trusted_process, line 59, the error's code).
CommandLineArgs getCommandLineArgs(const char16_t* commandLine);

// What mark reads of a starting process; its categorize context supplies it.
struct StartingProcess {
  uint32_t pid = 0;
  std::u16string_view imagePath;
  const char16_t* commandLine = nullptr;  // zero-terminated; null reads as empty
  // The image's signature record, asked for only when the image is one of the three.
  std::function<const FileInfoEx&()> signature;
};

// Kinds of potentially trusted processes (TrustedModuleInfo::trustModuleType).
inline constexpr uint32_t kNotPotentiallyTrusted = 0;
inline constexpr uint32_t kTrustedSpooler = 1;            // the spooler or the 32-bit print host
inline constexpr uint32_t kTrustedNetworkServiceHost = 2;  // svchost -k netsvcs (or secsvcs), Windows 6.0 on

class PotentiallyTrustedProcess {
 public:
  // Module names per lower-cased image path.
  using ModuleNameTable = std::map<std::u16string, std::vector<std::u16string>>;

  // Expands the three image paths with the environment service (0x6dd4bcbb) and fills
  // the tables. A failure throws oru::CheckResultFailedException
  // (potentially_trusted_process): line 88 when the service is refused, 90, 91, 92 when
  // the service host, spooler or print host path does not expand. `version` is the
  // running Windows' (tests give their own).
  explicit PotentiallyTrustedProcess(oru::IServiceLocator* locator,
                                     os_version_info& version = os_version_info::instance());
  PotentiallyTrustedProcess(const PotentiallyTrustedProcess&) = delete;
  PotentiallyTrustedProcess& operator=(const PotentiallyTrustedProcess&) = delete;

  // Marks a starting process in the store when it is one of the three, signed by
  // Microsoft: the spooler and the print host always, the service host of the network
  // services group from Windows 6.0 on. From 6.0 on every image other than those two
  // has its command line split first, so a refused split throws for any of them.
  void mark(const StartingProcess& process, IProcessInfoStore* store);
  void mark(const ProcessCategorizeContext& context, IProcessInfoStore* store);

  // Whether the thread of a potentially trusted process started inside one of its
  // trusted modules. The process's ranges are computed on the first call (`name`, the
  // process's executable path, chooses the modules) and kept in the store; a process
  // with none found keeps an empty list and is looked at again next time.
  bool UpdateTrustedModuleRanges(TrustedProcessHelper& helper, uint32_t pid, uint32_t threadId, const char16_t* name,
                                 IProcessInfoStore* store);
  // The same against a fresh list of the thread table's modules, nothing kept. Before
  // Windows 6.0 a spooler thread whose start address cannot be read is trusted.
  bool IsThreadStartAddressTrusted(TrustedProcessHelper& helper, uint32_t pid, uint32_t threadId,
                                   IProcessInfoStore* store, const char16_t* name);

  // The expanded, lower-cased paths and the tables (for tests and the dump).
  const oru::wstring_t& serviceHostPath() const { return m_serviceHostPath; }
  const oru::wstring_t& spoolerPath() const { return m_spoolerPath; }
  const oru::wstring_t& printHostPath() const { return m_printHostPath; }
  const ModuleNameTable& rangeTable() const { return m_rangeTable; }
  const ModuleNameTable& threadTable() const { return m_threadTable; }
  const ModuleNameTable& threadTableBefore60() const { return m_threadTableBefore60; }

 private:
  // The process's trusted-module record, true when it is potentially trusted.
  bool isPotentiallyTrusted(uint32_t pid, IProcessInfoStore* store, TrustedModuleInfo& info) const;
  // The names for `name` in `table`, null when it has none.
  static const std::vector<std::u16string>* namesFor(const ModuleNameTable& table, const char16_t* name);
  void storeMark(const StartingProcess& process, uint32_t type, IProcessInfoStore* store) const;

  oru::ObjectPtr<oru::ITracer> m_tracer;
  oru::wstring_t m_serviceHostPath;
  oru::wstring_t m_spoolerPath;
  oru::wstring_t m_printHostPath;
  ModuleNameTable m_rangeTable;
  ModuleNameTable m_threadTable;          // Windows 6.0 and later
  ModuleNameTable m_threadTableBefore60;
  os_version_info& m_version;
};

}  // namespace solvik::vesk
