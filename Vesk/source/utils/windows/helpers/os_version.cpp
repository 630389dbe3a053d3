#include "solvik/common/helpers/os_version.h"

#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/result_codes.h"

namespace {
// Constant-initialised, so code that runs at load time may use it in any order.
constinit os_version_info g_moduleVersion;
}  // namespace

os_version_info& os_version_info::instance() { return g_moduleVersion; }

uint32_t os_version_info::getVersion() {
  uint32_t packed = m_packed.load(std::memory_order_acquire);
  if (packed != 0) return packed;
  std::call_once(m_queried, [this] { m_queryResult.store(static_cast<int32_t>(query()), std::memory_order_release); });
  int32_t result = m_queryResult.load(std::memory_order_acquire);
  if (result < 0) {
    throw oru::CheckResultFailedException("include/solvik/common/helpers/windows/os_version_info", 36,
                                          static_cast<oru::result_t>(result));
  }
  Snapshot s = snapshot();
  packed = s.majorVersion << 16 | s.minorVersion;
  // Racing first callers compute the same value.
  m_packed.exchange(packed, std::memory_order_acq_rel);
  return packed;
}

uint32_t os_version_info::query() {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return oru::eUnspecified;
  std::lock_guard<std::mutex> g(m_lock);
  m_snapshot = {info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber, info.wServicePackMajor};
  return 0;
}

os_version_info::Snapshot os_version_info::snapshot() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_snapshot;
}
