// The running Windows version, read once and kept. The component compares the packed
// form (major << 16) | minor with 0x50001 (XP), 0x60000 (Vista) and 0x60001 (7).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "vesk_platform/win32.h"

static_assert(sizeof(OSVERSIONINFOEXW) == 284, "the extended version record as Windows lays it out");

class os_version_info {
 public:
  // As GetVersionExW reported it; the service-pack major widened to 32 bits.
  struct Snapshot {
    uint32_t majorVersion;
    uint32_t minorVersion;
    uint32_t buildNumber;
    uint32_t servicePackMajor;
  };

  static constexpr uint32_t kWindowsXp = 0x50001;
  static constexpr uint32_t kWindowsVista = 0x60000;
  static constexpr uint32_t kWindows7 = 0x60001;

  constexpr os_version_info() = default;
  os_version_info(const os_version_info&) = delete;
  os_version_info& operator=(const os_version_info&) = delete;

  // The one instance of the module; tests make their own.
  static os_version_info& instance();

  // The packed version. The first call queries Windows; a failed query is kept and
  // every call throws oru::CheckResultFailedException with its code, without asking
  // Windows again.
  uint32_t getVersion();

  // Asks GetVersionExW (extended record, size 284) and fills the snapshot: 0, or
  // 0x8000004B with the snapshot untouched.
  uint32_t query();

  Snapshot snapshot() const;

 private:
  mutable std::mutex m_lock;  // the snapshot's fields, written by query
  Snapshot m_snapshot{};
  std::once_flag m_queried;
  std::atomic<int32_t> m_queryResult{-1};  // -1 (0xFFFFFFFF): not queried yet
  std::atomic<uint32_t> m_packed{0};       // 0: not computed yet
};
