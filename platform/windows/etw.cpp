// The simulated advapi32 event tracing: provider registrations, enable requests of
// trace sessions and the events written.
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/windows/etw_control.h"
#include "platform/windows/etw_module.h"
#include "platform/windows/reset_hooks.h"
#include "platform/windows/wtext.h"

namespace winsim::detail {
namespace {

HMODULE const kAdvapi32 = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x77DD0000u));
// Handles carry high bits so that a caller truncating them to 32 bits is caught.
constexpr REGHANDLE kHandleBase = 0xE700000000000000ull;
// Windows refuses events above 64 KB.
constexpr ULONG kMaxEventBytes = 0xFFFF;

struct Provider {
  GUID guid;
  PENABLECALLBACK callback;
  void* context;
  REGHANDLE handle;
  bool active;
};

struct EtwState {
  std::mutex lock;
  // Held while callbacks run; EventUnregister takes it to wait for them. Always taken
  // before `lock`.
  std::mutex callbackLock;
  bool loaded = true;
  std::set<std::string> removed;
  ULONG failRegister = 0;
  uint32_t registerCalls = 0;
  uint32_t writeCalls = 0;
  uint32_t unregisterCalls = 0;
  std::vector<Provider> providers;
  std::vector<etw::Write> writes;
};

EtwState& etwState() {
  static EtwState* s = new EtwState;
  return *s;
}

void resetEtw() {
  auto& s = etwState();
  std::lock_guard<std::mutex> callbacks(s.callbackLock);
  std::lock_guard<std::mutex> g(s.lock);
  s.loaded = true;
  s.removed.clear();
  s.failRegister = 0;
  s.registerCalls = 0;
  s.writeCalls = 0;
  s.unregisterCalls = 0;
  s.providers.clear();
  s.writes.clear();
}

ResetHook etwReset(&resetEtw);

Provider* findActive(EtwState& s, REGHANDLE handle) {
  for (auto& p : s.providers)
    if (p.active && p.handle == handle) return &p;
  return nullptr;
}

ULONG eventRegister(LPCGUID providerId, PENABLECALLBACK enableCallback, void* callbackContext, REGHANDLE* regHandle) {
  auto& s = etwState();
  std::lock_guard<std::mutex> g(s.lock);
  ++s.registerCalls;
  if (!providerId || !regHandle) return ERROR_INVALID_PARAMETER;
  *regHandle = 0;
  if (ULONG error = s.failRegister) {
    s.failRegister = 0;
    return error;
  }
  REGHANDLE handle = kHandleBase | (s.providers.size() + 1);
  s.providers.push_back({*providerId, enableCallback, callbackContext, handle, true});
  *regHandle = handle;
  return ERROR_SUCCESS;
}

ULONG eventWrite(REGHANDLE regHandle, PCEVENT_DESCRIPTOR eventDescriptor, ULONG userDataCount,
                 PEVENT_DATA_DESCRIPTOR userData) {
  auto& s = etwState();
  std::lock_guard<std::mutex> g(s.lock);
  ++s.writeCalls;
  etw::Write write{regHandle, {}, {}, ERROR_SUCCESS};
  if (eventDescriptor) write.descriptor = *eventDescriptor;
  ULONG total = 0;
  if (!eventDescriptor || (userDataCount && !userData)) {
    write.result = ERROR_INVALID_PARAMETER;
  } else if (!findActive(s, regHandle)) {
    write.result = ERROR_INVALID_HANDLE;
  } else {
    for (ULONG i = 0; i < userDataCount; ++i) {
      total += userData[i].Size;
      if (total > kMaxEventBytes) {
        write.result = ERROR_INVALID_PARAMETER;
        write.items.clear();
        break;
      }
      const auto* bytes = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(userData[i].Ptr));
      write.items.emplace_back(bytes, bytes + userData[i].Size);
    }
  }
  if (s.writes.size() < kRecordLimit) s.writes.push_back(write);
  return write.result;
}

ULONG eventUnregister(REGHANDLE regHandle) {
  auto& s = etwState();
  std::lock_guard<std::mutex> callbacks(s.callbackLock);
  std::lock_guard<std::mutex> g(s.lock);
  ++s.unregisterCalls;
  Provider* provider = findActive(s, regHandle);
  if (!provider) return ERROR_INVALID_HANDLE;
  provider->active = false;
  return ERROR_SUCCESS;
}

}  // namespace

HMODULE advapi32ModuleNamed(std::u16string_view name) {
  if (!equalNoCase(name, u"advapi32.dll") && !equalNoCase(name, u"advapi32")) return nullptr;
  std::lock_guard<std::mutex> g(etwState().lock);
  return etwState().loaded ? kAdvapi32 : nullptr;
}

FARPROC advapi32Procedure(HMODULE module, const std::string& name) {
  if (module != kAdvapi32) return nullptr;
  {
    std::lock_guard<std::mutex> g(etwState().lock);
    if (!etwState().loaded || etwState().removed.count(name)) return nullptr;
  }
  void* function = nullptr;
  if (name == "EventRegister") function = reinterpret_cast<void*>(&eventRegister);
  if (name == "EventWrite") function = reinterpret_cast<void*>(&eventWrite);
  if (name == "EventUnregister") function = reinterpret_cast<void*>(&eventUnregister);
  return reinterpret_cast<FARPROC>(function);
}

}  // namespace winsim::detail

namespace winsim::etw {

using namespace winsim::detail;

void setAdvapi32Loaded(bool loaded) {
  std::lock_guard<std::mutex> g(etwState().lock);
  etwState().loaded = loaded;
}

void removeFunction(std::string_view name) {
  std::lock_guard<std::mutex> g(etwState().lock);
  etwState().removed.insert(std::string(name));
}

void failNextRegister(ULONG error) {
  std::lock_guard<std::mutex> g(etwState().lock);
  etwState().failRegister = error;
}

uint32_t registerCalls() {
  std::lock_guard<std::mutex> g(etwState().lock);
  return etwState().registerCalls;
}

uint32_t writeCalls() {
  std::lock_guard<std::mutex> g(etwState().lock);
  return etwState().writeCalls;
}

uint32_t unregisterCalls() {
  std::lock_guard<std::mutex> g(etwState().lock);
  return etwState().unregisterCalls;
}

std::vector<Registration> registrations() {
  std::lock_guard<std::mutex> g(etwState().lock);
  std::vector<Registration> out;
  for (const auto& p : etwState().providers) out.push_back({p.guid, p.handle, p.active});
  return out;
}

std::vector<Write> writes() {
  std::lock_guard<std::mutex> g(etwState().lock);
  return etwState().writes;
}

uint32_t sendControl(const GUID& provider, ULONG code, UCHAR level, ULONGLONG matchAny, ULONGLONG matchAll) {
  auto& s = etwState();
  std::lock_guard<std::mutex> callbacks(s.callbackLock);
  std::vector<Provider> targets;
  {
    std::lock_guard<std::mutex> g(s.lock);
    for (const auto& p : s.providers)
      if (p.active && p.guid == provider && p.callback) targets.push_back(p);
  }
  // Outside the state lock: a callback may write events.
  for (const auto& p : targets) p.callback(&p.guid, code, level, matchAny, matchAll, nullptr, p.context);
  return static_cast<uint32_t>(targets.size());
}

uint32_t enable(const GUID& provider, UCHAR level, ULONGLONG matchAny, ULONGLONG matchAll) {
  return sendControl(provider, EVENT_CONTROL_CODE_ENABLE_PROVIDER, level, matchAny, matchAll);
}

uint32_t disable(const GUID& provider) { return sendControl(provider, EVENT_CONTROL_CODE_DISABLE_PROVIDER, 0, 0, 0); }

}  // namespace winsim::etw
