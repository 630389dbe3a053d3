#include "core/etw_provider.h"

#include "vesk_platform/win32.h"

namespace solvik::vesk {
namespace {

constinit EtwProvider g_moduleProvider;

template <class Fn>
Fn findFunction(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

EtwProvider& moduleEtwProvider() { return g_moduleProvider; }

EtwProvider::~EtwProvider() { unregister(); }

void EtwProvider::loadFunctions() {
  HMODULE advapi32 = GetModuleHandleW(u"advapi32.dll");
  if (!advapi32) return;
  auto write = findFunction<EventWriteFunction>(advapi32, "EventWrite");
  if (!write) return;
  m_eventWrite.exchange(write);
  auto unregister = findFunction<EventUnregisterFunction>(advapi32, "EventUnregister");
  if (!unregister) return;
  m_eventUnregister.exchange(unregister);
  auto registerFunction = findFunction<EventRegisterFunction>(advapi32, "EventRegister");
  if (!registerFunction) return;
  m_eventRegister.exchange(registerFunction);
}

void EtwProvider::loadFunctionsOnce() {
  if (m_functionsLoaded.load()) return;
  loadFunctions();
  // Whatever was found: a missing module or function is not looked for again.
  m_functionsLoaded.exchange(1);
}

void EtwProvider::registerProvider() {
  loadFunctionsOnce();
  EventRegisterFunction eventRegister = m_eventRegister.load();
  if (!eventRegister || m_handle.load() != 0) return;
  REGHANDLE handle = 0;
  // The callback may already run inside this call, for a session enabled before.
  const ULONG result = eventRegister(&kVeskEtwProviderId, &EtwProvider::enableCallback, &m_enableState, &handle);
  // Nothing to report on failure; only a handle of a failed call is never kept.
  m_handle.store(result == ERROR_SUCCESS ? handle : 0);
}

void EtwProvider::unregister() {
  const REGHANDLE handle = m_handle.exchange(0);
  if (handle == 0) return;
  loadFunctionsOnce();
  if (EventUnregisterFunction eventUnregister = m_eventUnregister.load()) eventUnregister(handle);
  // No callback runs once EventUnregister returned: nothing can enable the provider again.
  enableCallback(nullptr, EVENT_CONTROL_CODE_DISABLE_PROVIDER, 0, 0, 0, nullptr, &m_enableState);
}

bool EtwProvider::isEnabledFor(const EVENT_DESCRIPTOR& descriptor) const {
  if (m_enableState.m_enabled.load() != 1) return false;
  const uint8_t level = m_enableState.m_level.load();
  return level == 0 || level >= descriptor.Level;
}

void EtwProvider::writeEvent(const EVENT_DESCRIPTOR& descriptor, uint64_t uniquePid, uint32_t pid) {
  loadFunctionsOnce();
  EventWriteFunction eventWrite = m_eventWrite.load();
  if (!eventWrite) return;
  EVENT_DATA_DESCRIPTOR data[2] = {
      {reinterpret_cast<uintptr_t>(&uniquePid), sizeof(uniquePid), 0},
      {reinterpret_cast<uintptr_t>(&pid), sizeof(pid), 0},
  };
  eventWrite(m_handle.load(), &descriptor, 2, data);
}

void EtwProvider::enableCallback(LPCGUID, ULONG controlCode, UCHAR level, ULONGLONG matchAnyKeyword,
                                 ULONGLONG matchAllKeyword, PEVENT_FILTER_DESCRIPTOR, void* context) {
  auto* state = static_cast<EtwEnableState*>(context);
  if (!state) return;
  if (controlCode == EVENT_CONTROL_CODE_ENABLE_PROVIDER) {
    state->m_level.store(level);
    state->m_matchAnyKeyword.store(matchAnyKeyword);
    state->m_matchAllKeyword.store(matchAllKeyword);
    // Last, so that a writer who sees the provider enabled sees the level with it.
    state->m_enabled.store(1);
  } else if (controlCode == EVENT_CONTROL_CODE_DISABLE_PROVIDER) {
    state->m_enabled.store(0);
    state->m_level.store(0);
    state->m_matchAnyKeyword.store(0);
    state->m_matchAllKeyword.store(0);
  }
}

}  // namespace solvik::vesk
