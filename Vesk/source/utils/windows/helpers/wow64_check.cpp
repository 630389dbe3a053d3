#include "utils/windows/helpers/wow64_check.h"

#include "vesk_platform/win32.h"

namespace {
constinit Wow64Cache g_moduleWow64;
}  // namespace

bool Wow64Cache::isWow64() {
  if (m_lookups.load(std::memory_order_acquire) != 0) return m_answer.load(std::memory_order_acquire) != 0;
  BOOL wow64 = FALSE;
  if (HMODULE kernel32 = GetModuleHandleW(u"kernel32")) {
    FARPROC found = GetProcAddress(kernel32, "IsWow64Process");
    if (found) {
      // Through void*: the procedure's real shape is not FARPROC's.
      auto isWow64Process = reinterpret_cast<IsWow64ProcessFunction>(reinterpret_cast<void*>(found));
      if (!isWow64Process(GetCurrentProcess(), &wow64)) wow64 = FALSE;
    }
  }
  m_answer.store(wow64 ? 1 : 0, std::memory_order_release);
  m_lookups.fetch_add(1, std::memory_order_acq_rel);
  return wow64 != FALSE;
}

bool IsWow64() { return g_moduleWow64.isWow64(); }
