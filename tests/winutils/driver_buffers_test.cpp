// The driver client allocation callbacks, the driver file context and the buffers of
// a driver event.
#include <cstring>

#include "logic/CVeskDriverEvent.h"
#include "platform/plexa/message_builder.h"
#include "support/vesk_test.h"
#include "utils/windows/helpers/driver_buffers.h"

namespace {

using namespace solvik::vesk;
using vesktest::VeskTest;

class DriverBuffers : public VeskTest {};

TEST_F(DriverBuffers, CallbacksAllocateAndFreeOnTheProcessHeap) {
  uint32_t before = winsim::heapLiveBlocks();
  void* block = countedHeapAlloc(0x1234, 40, 0xDEAD);  // a trailing argument is ignored
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(HeapSize(GetProcessHeap(), 0, block), 40u);
  EXPECT_EQ(winsim::heapLiveBlocks(), before + 1);
  countedHeapFree(7, &block, 0xBEEF);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(winsim::heapLiveBlocks(), before);

  winsim::failHeapAllocation(1);
  EXPECT_EQ(countedHeapAlloc(0, 16), nullptr);
}

TEST_F(DriverBuffers, FreeingAHeldNullNeverCallsTheHeap) {
  uint64_t frees = winsim::heapFreeCalls();
  void* held = nullptr;
  countedHeapFree(0, &held);
  EXPECT_EQ(held, nullptr);
  countedHeapFree(0, nullptr);
  EXPECT_EQ(winsim::heapFreeCalls(), frees);
}

TEST_F(DriverBuffers, FileContextHoldsTheCallbacksAndNothingElse) {
  DriverFileContext context = makeDriverFileContext();
  EXPECT_EQ(context.reserved, 0u);
  EXPECT_EQ(context.allocate, &countedHeapAlloc);
  EXPECT_EQ(context.release, &countedHeapFree);
  EXPECT_EQ(context.driverClientContext, nullptr);
  EXPECT_EQ(context.sourceObject, nullptr);
  // The library reads it by position.
  uint32_t words[5];
  std::memcpy(words, &context, sizeof words);
  EXPECT_EQ(words[1], reinterpret_cast<uint32_t>(&countedHeapAlloc));
  EXPECT_EQ(words[2], reinterpret_cast<uint32_t>(&countedHeapFree));
}

TEST_F(DriverBuffers, EventStartsAtZeroAndFreesItsThreeBuffers) {
  {
    CVeskDriverEvent event;
    EXPECT_EQ(event.referenceCount, 0);
    EXPECT_EQ(event.message, nullptr);
    EXPECT_EQ(event.fileFlags, 0u);
    EXPECT_EQ(event.driverRuleId, 0u);
    EXPECT_EQ(event.name1, nullptr);
    EXPECT_EQ(event.name2, nullptr);
  }
  uint32_t before = winsim::heapLiveBlocks();
  {
    // A message the library allocated through the callbacks.
    plexasim::Message message = plexasim::MessageBuilder().u32(0x0d, 0x4000000).build(&countedHeapAlloc);
    CVeskDriverEvent event;
    event.message = message.release();
    event.name1.reset(new char16_t[4]{u'a', u'b', u'c', 0});
    event.name2.reset(new char16_t[1]{0});
    EXPECT_EQ(winsim::heapLiveBlocks(), before + 1);
  }
  EXPECT_EQ(winsim::heapLiveBlocks(), before);

  // An event whose message was never filled leaves the heap alone.
  uint64_t frees = winsim::heapFreeCalls();
  { CVeskDriverEvent event; }
  EXPECT_EQ(winsim::heapFreeCalls(), frees);
}

}  // namespace
