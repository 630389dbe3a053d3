// The driver client library stand-in's client side: registration, the module lists of
// processes and the start addresses of threads. Buffers come from the allocator the
// client registered, so a leak or a free on the wrong heap shows in the heap checks.
#include <cstring>
#include <map>
#include <mutex>

#include "platform/plexa/control.h"
#include "platform/windows/reset_hooks.h"
#include "platform/windows/wtext.h"

namespace plexasim {
namespace {

constexpr int32_t kBadHandle = static_cast<int32_t>(0x80070006u);
constexpr int32_t kInvalidArgument = static_cast<int32_t>(0x80070057u);
constexpr int32_t kNotFound = static_cast<int32_t>(0x80070490u);
constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x8007000Eu);
constexpr int32_t kBadPointer = static_cast<int32_t>(0x80004003u);
constexpr int32_t kInvalidData = static_cast<int32_t>(0x8007000Du);
// Handles are opaque to the client; these are recognisable in a dump.
constexpr uintptr_t kFirstHandle = 0x00C10000u;

struct ThreadStart {
  uint64_t address;
  int32_t result;
};

struct DriverState {
  std::mutex lock;
  std::vector<ClientRegistration> registrations;
  std::vector<DriverCall> calls;
  bool registerScripted = false;
  int32_t registerResult = 0;
  std::map<uint32_t, std::vector<ProcessModule>> modules;
  bool queryScripted = false;
  int32_t queryResult = 0;
  int32_t enumEnd = kPlexaEnumEnd;
  uint32_t enumFailAt = 0;  // counts down; the step where it reaches 0 fails
  int32_t enumFailCode = 0;
  std::map<uint32_t, ThreadStart> threadStarts;
};

DriverState& state() {
  static DriverState* s = new DriverState;
  return *s;
}

void record(DriverState& s, const char* function, void* client, std::vector<uint64_t> arguments, int32_t result) {
  if (s.calls.size() < winsim::detail::kRecordLimit)
    s.calls.push_back(DriverCall{function, client, std::move(arguments), result});
}

ClientRegistration* liveClient(DriverState& s, void* handle) {
  for (auto& r : s.registrations)
    if (r.handle == handle) return r.live ? &r : nullptr;
  return nullptr;
}

uint32_t recordBytes(const ProcessModule& module) {
  uint32_t bytes = static_cast<uint32_t>(sizeof(PlexaModuleRecord) + (module.kernelPath.size() + 1) * 2);
  return (bytes + 7) & ~7u;
}

void writeList(const std::vector<ProcessModule>& modules, uint8_t* out) {
  for (auto& module : modules) {
    PlexaModuleRecord header{};
    header.RecordBytes = recordBytes(module);
    header.PathUnits = static_cast<uint32_t>(module.kernelPath.size() + 1);
    header.Base = module.base;
    header.Size = module.size;
    header.Extra = module.extra;
    std::memset(out, 0, header.RecordBytes);
    std::memcpy(out, &header, sizeof header);
    std::memcpy(out + sizeof header, module.kernelPath.c_str(), header.PathUnits * 2);
    out += header.RecordBytes;
  }
}

}  // namespace

void resetDriverClient() {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.registrations.clear();
  s.calls.clear();
  s.registerScripted = s.queryScripted = false;
  s.registerResult = s.queryResult = 0;
  s.modules.clear();
  s.enumEnd = kPlexaEnumEnd;
  s.enumFailAt = 0;
  s.enumFailCode = 0;
  s.threadStarts.clear();
}

namespace {
winsim::detail::ResetHook driverClientReset(&resetDriverClient);
}

std::vector<DriverCall> driverCalls() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().calls;
}

void clearDriverCalls() {
  std::lock_guard<std::mutex> g(state().lock);
  state().calls.clear();
}

std::vector<ClientRegistration> registrations() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().registrations;
}

void scriptRegister(int32_t result) {
  std::lock_guard<std::mutex> g(state().lock);
  state().registerScripted = true;
  state().registerResult = result;
}

void setProcessModules(uint32_t pid, const std::vector<ProcessModule>& modules) {
  std::lock_guard<std::mutex> g(state().lock);
  state().modules[pid] = modules;
}

void failQueryProcessModules(int32_t result) {
  std::lock_guard<std::mutex> g(state().lock);
  state().queryScripted = true;
  state().queryResult = result;
}

uint32_t moduleListBytes(const std::vector<ProcessModule>& modules) {
  uint32_t total = 0;
  for (auto& module : modules) total += recordBytes(module);
  return total;
}

void setEnumEndCode(int32_t code) {
  std::lock_guard<std::mutex> g(state().lock);
  state().enumEnd = code;
}

void failEnumStep(uint32_t nth, int32_t code) {
  std::lock_guard<std::mutex> g(state().lock);
  state().enumFailAt = nth;
  state().enumFailCode = code;
}

void setThreadStartAddress(uint32_t threadId, uint64_t address, int32_t result) {
  std::lock_guard<std::mutex> g(state().lock);
  state().threadStarts[threadId] = ThreadStart{address, result};
}

}  // namespace plexasim

using namespace plexasim;

extern "C" {

int32_t DRV_ClientRegister(void** client, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5,
                           PlexaAllocFn allocate, PlexaFreeFn release, uint32_t a8) {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  std::vector<uint64_t> arguments{a1, a2, a3, a4, a5, a8};
  int32_t result = 0;
  if (s.registerScripted) {
    s.registerScripted = false;
    result = s.registerResult;
  }
  if (result >= 0 && (!client || !allocate || !release)) result = kBadPointer;
  if (result < 0) {
    record(s, "DRV_ClientRegister", nullptr, std::move(arguments), result);
    return result;
  }
  void* handle = reinterpret_cast<void*>(kFirstHandle + 0x10 * s.registrations.size());
  s.registrations.push_back(ClientRegistration{handle, true, {a1, a2, a3, a4, a5, a8}, allocate, release});
  *client = handle;
  record(s, "DRV_ClientRegister", handle, std::move(arguments), result);
  return result;
}

int32_t DRV_UNREG(void** client) {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  void* handle = client ? *client : nullptr;
  ClientRegistration* registration = liveClient(s, handle);
  int32_t result = registration ? 0 : kBadHandle;
  if (registration) registration->live = false;
  record(s, "DRV_UNREG", handle, {}, result);
  return result;
}

int32_t DRV_QueryProcessModules(void* client, uint32_t pid, void** buffer, uint32_t* size) {
  auto& s = state();
  std::unique_lock<std::mutex> g(s.lock);
  auto finish = [&](int32_t result) {
    record(s, "DRV_QueryProcessModules", client, {pid}, result);
    return result;
  };
  ClientRegistration* registration = liveClient(s, client);
  if (!registration) return finish(kBadHandle);
  if (s.queryScripted) {
    s.queryScripted = false;
    return finish(s.queryResult);
  }
  if (!buffer || !size) return finish(kBadPointer);
  auto it = s.modules.find(pid);
  if (it == s.modules.end()) return finish(kNotFound);
  const uint32_t bytes = moduleListBytes(it->second);
  if (bytes == 0) {
    *buffer = nullptr;
    *size = 0;
    return finish(0);
  }
  // The client's allocator is its own code: call it without our lock.
  const std::vector<ProcessModule> modules = it->second;
  PlexaAllocFn allocate = registration->allocate;
  g.unlock();
  auto* block = static_cast<uint8_t*>(allocate(0, bytes));
  if (block) writeList(modules, block);
  g.lock();
  if (!block) return finish(kOutOfMemory);
  *buffer = block;
  *size = bytes;
  return finish(0);
}

int32_t DRV_EnumModuleInfo(const void* buffer, uint32_t size, uint32_t* cursor, const char16_t** path,
                           uint64_t* base, uint32_t* moduleSize, uint32_t* extra) {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const uint32_t at = cursor ? *cursor : 0;
  auto finish = [&](int32_t result) {
    record(s, "DRV_EnumModuleInfo", nullptr, {at}, result);
    return result;
  };
  if (s.enumFailAt > 0 && --s.enumFailAt == 0) return finish(s.enumFailCode);
  if (!cursor || !path || !base || !moduleSize || !extra) return finish(kBadPointer);
  if (at == size) return finish(s.enumEnd);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  PlexaModuleRecord header;
  if (!buffer || at > size || size - at < sizeof header) return finish(kInvalidData);
  std::memcpy(&header, bytes + at, sizeof header);
  const uint64_t pathBytes = uint64_t(header.PathUnits) * 2;
  if (header.PathUnits == 0 || header.RecordBytes > size - at || sizeof header + pathBytes > header.RecordBytes)
    return finish(kInvalidData);
  const auto* text = reinterpret_cast<const char16_t*>(bytes + at + sizeof header);
  if (text[header.PathUnits - 1] != 0) return finish(kInvalidData);
  *path = text;
  *base = header.Base;
  *moduleSize = header.Size;
  *extra = header.Extra;
  *cursor = at + header.RecordBytes;
  return finish(0);
}

int32_t DRV_GetThreadStartAddress(void* client, uint32_t threadId, uint64_t* address) {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  auto finish = [&](int32_t result) {
    record(s, "DRV_GetThreadStartAddress", client, {threadId}, result);
    return result;
  };
  if (!liveClient(s, client)) return finish(kBadHandle);
  if (!address) return finish(kBadPointer);
  auto it = s.threadStarts.find(threadId);
  if (it == s.threadStarts.end()) return finish(kInvalidArgument);
  *address = it->second.address;
  return finish(it->second.result);
}

}  // extern "C"
