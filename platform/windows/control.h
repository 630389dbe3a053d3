// Control face of the simulated Windows: tests and the host set the machine up, inject
// failures and read what the system did. The system itself never includes this file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vesk_platform/win32.h"

namespace winsim {

// Puts the whole machine back to its initial state: 1 processor, clock at
// 2026-01-01, no injected failures, no recorded calls. Live heap blocks and open
// handles from before stay valid, but are no longer counted.
void reset();

// A misuse the real system would turn into corruption (a block freed twice, on the
// wrong heap, or never given out; a handle closed twice). The handler reports it; by
// default it prints and aborts.
using FaultHandler = std::function<void(const std::string& what)>;
void setFaultHandler(FaultHandler handler);
void reportFault(const std::string& what);

// System.
void setProcessorCount(uint32_t count);
// FILETIME units (100 ns since 1601).
void setSystemTime(uint64_t fileTime);
uint64_t systemTime();
void advanceClock(uint64_t milliseconds);

// Process heap (and the local heap of LocalAlloc, whose blocks it counts too).
uint32_t heapLiveBlocks();
// LocalAlloc blocks not yet given back with LocalFree.
uint32_t localLiveBlocks();
uint64_t heapAllocations();
// HeapFree calls made since reset, a null block included.
uint64_t heapFreeCalls();
// The n-th HeapAlloc/HeapReAlloc from now (1 = the next one) fails; 0 turns it off.
void failHeapAllocation(uint32_t nth);

// Handles and waits.
uint32_t openHandleCount();
// The next wait on this handle (or on any handle, for null) returns `result`, with
// `lastError` set when it is WAIT_FAILED.
void injectWait(HANDLE handle, DWORD result, DWORD lastError = 0);
// The n-th CreateSemaphoreW from now fails with `error`.
void failSemaphoreCreation(uint32_t nth, DWORD error);
void failEventCreation(uint32_t nth, DWORD error);

// Sleep: by default a real sleep (Sleep(0) yields). In virtual mode every pause returns
// at once, is recorded and advances the clock.
void setVirtualSleep(bool on);
std::vector<DWORD> sleeps();
void setSleepHook(std::function<void(DWORD)> hook);

}  // namespace winsim
