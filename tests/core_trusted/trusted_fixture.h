// What the potentially-trusted tests share: a simulated Windows of a chosen version
// with the three system images and their modules on C:, a process tree, the driver
// service over the driver client stand-in, and the helper with its
// PotentiallyTrustedProcess. Helpers describe modules and threads in a line each and
// read back the records and lines the code wrote.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/potentially_trusted_process.h"
#include "core/process_tree.h"
#include "core/solvik_services.h"
#include "core/trusted_process_helper.h"
#include "platform/plexa/control.h"
#include "qxif/windows/CVeskDriverService.h"
#include "solvik/common/helpers/os_version.h"
#include "solvik/common/oru/exceptions.h"
#include "support/vesk_test.h"

namespace trustedtest {

using solvik::vesk::AddressRange;
using solvik::vesk::TrustedModuleInfo;

inline constexpr char16_t kSpooler[] = u"C:\\Windows\\System32\\spoolsv.exe";
inline constexpr char16_t kPrintHost[] = u"C:\\Windows\\splwow64.exe";
inline constexpr char16_t kServiceHost[] = u"C:\\Windows\\System32\\svchost.exe";
inline constexpr char16_t kNotepad[] = u"C:\\Windows\\System32\\notepad.exe";

// The kernel path of a file in C:\Windows\System32.
std::u16string systemModule(const std::u16string& fileName);
// Its Win32 path.
std::u16string systemModuleWin32(const std::u16string& fileName);

// What an oru::SystemException said.
struct Raised {
  std::string file;
  int32_t line = 0;
  oru::result_t code = 0;
  std::u16string message;

  bool operator==(const Raised&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Raised& raised);

// Runs `action`; what the oru::SystemException it threw said, nothing when none.
template <class Action>
std::optional<Raised> systemExceptionOf(Action&& action) {
  try {
    action();
  } catch (const oru::SystemException& e) {
    return Raised{e.file(), e.line(), e.code(), std::u16string(e.message().view())};
  }
  return std::nullopt;
}

// A signature record with these flags and signer.
FileInfoEx signatureOf(uint32_t flags, const char16_t* signer);

class TrustedTest : public vesktest::VeskTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The Windows the code sees from now on (a fresh version object), then a fresh
  // services holder, driver service and helper over it.
  void useWindows(uint32_t major, uint32_t minor);

  // A module object for the Win32 path, signed by `signer` (empty: not signed at all).
  void addSignedModule(const std::u16string& win32Path, const std::u16string& signer = u"Microsoft Corporation",
                       uint32_t flags = 0xC);
  // A running process in the tree, potentially trusted of `type` when not 0.
  void addProcess(uint32_t pid, uint32_t type = 0);
  TrustedModuleInfo infoOf(uint32_t pid);

  solvik::vesk::PotentiallyTrustedProcess& ptp() { return m_helper->potentiallyTrustedProcess(); }
  solvik::vesk::TrustedProcessHelper& helper() { return *m_helper; }
  solvik::windows::vesk::CVeskDriverService& driverService() { return *m_driverService; }
  solvik::vesk::ProcessTree& tree() { return m_tree; }

  // Calls of one driver client function since the last clear.
  std::vector<plexasim::DriverCall> driverCallsOf(const std::string& function) const;
  // Tracer records (level and text) at one level.
  std::vector<std::string> records(uint32_t level) const;

 private:
  std::unique_ptr<os_version_info> m_version;
  solvik::vesk::ProcessTree m_tree;
  std::unique_ptr<solvik::vesk::SolvikServices> m_services;
  std::unique_ptr<solvik::windows::vesk::CVeskDriverService> m_driverService;
  std::unique_ptr<solvik::vesk::TrustedProcessHelper> m_helper;
};

}  // namespace trustedtest
