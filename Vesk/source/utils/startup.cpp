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
  // The locale clean-up at unload is the C runtime's own business: nothing to set here.

  // Every descriptor the module describes (statistics, address, detection, popular
  // statistics) goes into its cell, with the embedded fields linked, before anything
  // can ask for a record of those types.
  LinkTypeDescriptors();

  // The module's first version question: the System process id depends on it.
  systemProcessId = systemProcessIdFor(version);

  // The shared empty process access, one reference held by the global.
  if (g_defaultAccessHeld.exchange(false)) intrusive_ptr_release(defaultProcessAccess);
  defaultProcessAccess = ProcessAccessEntry::createZeroed();
  g_defaultAccessHeld.store(defaultProcessAccess != nullptr);

  // A single processor yields at once; more spin first.
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  solvik::spinLockSpinCount = info.dwNumberOfProcessors > 1 ? 4000 : 0;

  // The address and detection types are published once more at the end of the load.
  // Linking is idempotent, so this is harmless: the cells take the same values and each
  // field link stays as first written.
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
