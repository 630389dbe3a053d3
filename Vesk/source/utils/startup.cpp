#include "utils/startup.h"

#include <atomic>

#include "core/process_access_entry.h"
#include "solvik/common/helpers/os_version.h"
#include "solvik/common/helpers/spin_rw_lock.h"
#include "solvik/common/tessel/descriptors.h"
#include "vesk_platform/win32.h"

uint32_t systemProcessId = 0;
ProcessAccessEntry* defaultProcessAccess = nullptr;

namespace solvik::vesk {
namespace {

// Whether the global holds the reference the start-up took.
std::atomic<bool> g_defaultAccessHeld{false};

uint32_t systemProcessIdFor(os_version_info& version) {
  try {
    return version.getVersion() < os_version_info::kWindowsXp ? 8 : 4;
  } catch (...) {
    // The getter keeps throwing for its own callers; the loader must go on.
    return 4;
  }
}

}  // namespace

void RunModuleStartup(os_version_info& version) noexcept {
  // 1. The locale clean-up at unload is the C runtime's own business.

  // 2. Statistics descriptors; the same routine publishes the address, detection and
  // popular-statistics descriptors of steps 4 to 6 and links their embedded fields.
  LinkTypeDescriptors();

  // 3. The first version question of the module.
  systemProcessId = systemProcessIdFor(version);

  // 4.-6. Published with step 2.

  // 7. The shared empty process access, one reference held by the global.
  if (g_defaultAccessHeld.exchange(false)) intrusive_ptr_release(defaultProcessAccess);
  defaultProcessAccess = ProcessAccessEntry::createZeroed();
  g_defaultAccessHeld.store(defaultProcessAccess != nullptr);

  // 8. A single processor yields at once; more spin first.
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  solvik::spinLockSpinCount = info.dwNumberOfProcessors > 1 ? 4000 : 0;

  // 9. The second unit's declaration of the address and detection types publishes again:
  // the cells take the same values, each link stays as first written.
  LinkTypeDescriptors();
}

void RunModuleShutdown() noexcept {
  if (g_defaultAccessHeld.exchange(false)) intrusive_ptr_release(defaultProcessAccess);
}

namespace {

// The module's own start-up, run by the loader. Kept in this unit with the globals it
// sets, so whatever uses them links the initialiser too.
struct ModuleLoad {
  ModuleLoad() noexcept { RunModuleStartup(os_version_info::instance()); }
  ~ModuleLoad() { RunModuleShutdown(); }
};
ModuleLoad g_moduleLoad;

}  // namespace
}  // namespace solvik::vesk
