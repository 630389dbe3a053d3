// Control face of the simulated event tracing: advapi32's EventRegister, EventWrite and
// EventUnregister as GetModuleHandleW / GetProcAddress find them, and the trace
// sessions that enable or disable a registered provider. The system never includes
// this file.
//
// After winsim::reset(): advapi32 loaded with all three functions, no registrations,
// no writes, nothing injected.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "vesk_platform/win32_etw.h"

namespace winsim::etw {

// advapi32 not loaded: GetModuleHandleW finds nothing (the module is never loaded for
// a caller that only asks for its handle).
void setAdvapi32Loaded(bool loaded);
// GetProcAddress finds nothing for this advapi32 name.
void removeFunction(std::string_view name);
// The next EventRegister fails with `error` and hands back handle 0.
void failNextRegister(ULONG error);

// Calls made of each function since reset, failed ones included.
uint32_t registerCalls();
uint32_t writeCalls();
uint32_t unregisterCalls();

struct Registration {
  GUID provider;
  REGHANDLE handle;
  bool active;  // not yet unregistered
};
std::vector<Registration> registrations();

// One EventWrite call: the handle and descriptor it was given, a copy of each payload
// item's bytes taken during the call, and what it returned.
struct Write {
  REGHANDLE handle;
  EVENT_DESCRIPTOR descriptor;
  std::vector<std::vector<uint8_t>> items;
  ULONG result;
};
std::vector<Write> writes();

// A trace session enables (code 1) or disables (code 0) `provider`, or sends any other
// control code: the callback of every active registration of the provider is called
// on the calling thread, so a test picks the thread by where it calls these. Each
// returns how many callbacks ran. EventUnregister waits for a callback in progress, as
// on Windows, so no callback runs after it returned.
uint32_t enable(const GUID& provider, UCHAR level, ULONGLONG matchAny = 0, ULONGLONG matchAll = 0);
uint32_t disable(const GUID& provider);
uint32_t sendControl(const GUID& provider, ULONG code, UCHAR level, ULONGLONG matchAny, ULONGLONG matchAll);

}  // namespace winsim::etw
