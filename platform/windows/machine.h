// Inner state of the simulated Windows, shared by its source files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/windows/control.h"

namespace winsim::detail {

struct Machine {
  std::mutex lock;
  uint32_t processors = 1;
  uint64_t fileTime = 0;

  // heap
  uint32_t heapFailAt = 0;
  uint64_t heapAllocations = 0;
  uint64_t heapFreeCalls = 0;

  // handles
  std::map<HANDLE, DWORD> injectedWaits;  // nullptr = any handle
  std::map<HANDLE, DWORD> injectedWaitErrors;
  uint32_t semaphoreFailAt = 0;
  DWORD semaphoreFailError = 0;
  uint32_t eventFailAt = 0;
  DWORD eventFailError = 0;

  bool virtualSleep = false;
  std::vector<DWORD> sleeps;
  std::function<void(DWORD)> sleepHook;

  FaultHandler faultHandler;
};

Machine& machine();

// Counts down an "n-th call from now" switch; true when this call is the one to fail.
bool countDown(uint32_t& nth);

// The Windows folder as the stand-in's own searches read it: not a GetWindowsDirectoryW
// call, so they neither count nor take its injected failures and changes.
std::u16string windowsDirectory();

}  // namespace winsim::detail
