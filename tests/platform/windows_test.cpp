// The simulated Windows: heap tags, waits, handles.
#include "support/vesk_test.h"

namespace {

using vesktest::VeskTest;

class WindowsStandIn : public VeskTest {};

TEST_F(WindowsStandIn, HeapReportsWrongHeapAndDoubleFree) {
  expectFaults();
  void* rootBlock = nullptr;
  tesselsim::root()->second()->Allocate(&rootBlock, 8);
  EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, rootBlock));
  void* block = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 16);
  EXPECT_EQ(static_cast<uint8_t*>(block)[15], 0);
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, block));
  EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, block));
  EXPECT_EQ(faults().size(), 2u);
  tesselsim::root()->second()->Free(rootBlock);
}

TEST_F(WindowsStandIn, InjectedWaitResults) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  winsim::injectWait(e, WAIT_ABANDONED);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_ABANDONED);
  winsim::injectWait(e, WAIT_FAILED, 6);
  EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), 6u);
  EXPECT_TRUE(CloseHandle(e));
}

TEST_F(WindowsStandIn, SemaphoreCountsAndCreationFailure) {
  HANDLE s = CreateSemaphoreW(nullptr, 1, 2, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
  CloseHandle(s);
  winsim::failSemaphoreCreation(1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(CreateSemaphoreW(nullptr, 0, 1, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST_F(WindowsStandIn, CloseOfAClosedHandleIsAFault) {
  expectFaults();
  HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_TRUE(CloseHandle(e));
  EXPECT_FALSE(CloseHandle(e));
  EXPECT_EQ(faults().size(), 1u);
}

TEST_F(WindowsStandIn, SystemInfoAndClock) {
  winsim::setProcessorCount(2);
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_EQ(info.dwNumberOfProcessors, 2u);
  winsim::setVirtualSleep(true);
  FILETIME before, after;
  GetSystemTimeAsFileTime(&before);
  Sleep(500);
  GetSystemTimeAsFileTime(&after);
  EXPECT_EQ(winsim::sleeps(), std::vector<DWORD>{500});
  uint64_t b = (uint64_t(before.dwHighDateTime) << 32) | before.dwLowDateTime;
  uint64_t a = (uint64_t(after.dwHighDateTime) << 32) | after.dwLowDateTime;
  EXPECT_EQ(a - b, 5000000u);
}

}  // namespace
