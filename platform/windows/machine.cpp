#include "platform/windows/machine.h"
#include "platform/windows/reset_hooks.h"
#include "platform/windows/crt_codec_control.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace winsim {
namespace detail {

Machine& machine() {
  static Machine* m = [] {
    auto* created = new Machine;
    created->fileTime = 133801632000000000ull;  // 2026-01-01 00:00:00 UTC
    return created;
  }();
  return *m;
}

bool countDown(uint32_t& nth) {
  if (nth == 0) return false;
  return --nth == 0;
}

}  // namespace detail

using detail::machine;

void reset() {
  detail::runResetHooks();  // registry, environment, files, version: each part resets itself
  resetCrtCodec();
  auto& m = machine();
  std::lock_guard<std::mutex> g(m.lock);
  m.processors = 1;
  m.fileTime = 133801632000000000ull;
  m.heapFailAt = 0;
  m.heapFreeCalls = 0;
  m.injectedWaits.clear();
  m.injectedWaitErrors.clear();
  m.semaphoreFailAt = 0;
  m.eventFailAt = 0;
  m.virtualSleep = false;
  m.sleeps.clear();
  m.sleepHook = nullptr;
}

void setFaultHandler(FaultHandler handler) {
  auto& m = machine();
  std::lock_guard<std::mutex> g(m.lock);
  m.faultHandler = std::move(handler);
}

void reportFault(const std::string& what) {
  FaultHandler handler;
  {
    auto& m = machine();
    std::lock_guard<std::mutex> g(m.lock);
    handler = m.faultHandler;
  }
  if (handler) {
    handler(what);
    return;
  }
  std::fprintf(stderr, "simulated Windows: %s\n", what.c_str());
  std::abort();
}

void setProcessorCount(uint32_t count) {
  std::lock_guard<std::mutex> g(machine().lock);
  machine().processors = count;
}

void setSystemTime(uint64_t fileTime) {
  std::lock_guard<std::mutex> g(machine().lock);
  machine().fileTime = fileTime;
}

uint64_t systemTime() {
  std::lock_guard<std::mutex> g(machine().lock);
  return machine().fileTime;
}

void advanceClock(uint64_t milliseconds) {
  std::lock_guard<std::mutex> g(machine().lock);
  machine().fileTime += milliseconds * 10000ull;
}

void setVirtualSleep(bool on) {
  std::lock_guard<std::mutex> g(machine().lock);
  machine().virtualSleep = on;
}

std::vector<DWORD> sleeps() {
  std::lock_guard<std::mutex> g(machine().lock);
  return machine().sleeps;
}

void setSleepHook(std::function<void(DWORD)> hook) {
  std::lock_guard<std::mutex> g(machine().lock);
  machine().sleepHook = std::move(hook);
}

}  // namespace winsim

extern "C" {

void GetSystemInfo(SYSTEM_INFO* info) {
  *info = SYSTEM_INFO{};
  info->dwPageSize = 4096;
  info->dwAllocationGranularity = 65536;
  std::lock_guard<std::mutex> g(winsim::machine().lock);
  info->dwNumberOfProcessors = winsim::machine().processors;
  info->dwActiveProcessorMask = (1u << winsim::machine().processors) - 1;
}

void GetSystemTimeAsFileTime(FILETIME* time) {
  uint64_t t = winsim::systemTime();
  time->dwLowDateTime = static_cast<DWORD>(t);
  time->dwHighDateTime = static_cast<DWORD>(t >> 32);
}

DWORD GetTickCount() {
  return static_cast<DWORD>(winsim::systemTime() / 10000ull);
}

void Sleep(DWORD milliseconds) {
  auto& m = winsim::machine();
  std::function<void(DWORD)> hook;
  bool isVirtual;
  {
    std::lock_guard<std::mutex> g(m.lock);
    hook = m.sleepHook;
    isVirtual = m.virtualSleep;
    if (isVirtual) {
      m.sleeps.push_back(milliseconds);
      m.fileTime += uint64_t(milliseconds) * 10000ull;
    }
  }
  if (hook) hook(milliseconds);
  if (isVirtual) return;
  if (milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // extern "C"
