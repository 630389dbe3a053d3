/*
 * Checks TesselVector with words, bytes and records that own inner vectors, on the simulated root
 * heap. Return codes tell success from failure, while data pointers, allocation counts and live
 * block counts tell whether a block was kept, replaced or leaked. Growth through reserve and
 * resize is exact, while push_back doubles the capacity.
 */
#include <cstring>
#include <vector>

#include "solvik/common/tessel/process_records.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/tessel_vector.h"
#include "support/vesk_test.h"

namespace {

using tessel::TesselVector;

std::vector<uint8_t> bytes(const TesselVector<uint8_t>& v) { return {v.begin(), v.end()}; }

// The size is set first, since writing through data() does not change it. The check is an EXPECT
// because an ASSERT returns without a value and would not compile here.
TesselVector<uint8_t> filled(std::initializer_list<uint8_t> values) {
  TesselVector<uint8_t> v;
  EXPECT_EQ(v.resize(static_cast<uint32_t>(values.size())), 0u);
  std::memcpy(v.data(), values.begin(), values.size());
  return v;
}

class TesselVectorTest : public vesktest::VeskTest {};

TEST_F(TesselVectorTest, WordReserveAllocatesExactlyAndKeepsTheWords) {
  TesselVector<uint32_t> v;
  ASSERT_EQ(v.reserve(3), 0u);
  EXPECT_EQ(v.capacity(), 3u);
  EXPECT_EQ(v.byteCapacity(), 12u);
  EXPECT_EQ(v.size(), 0u);
  ASSERT_EQ(v.push_back(7), 0u);
  ASSERT_EQ(v.push_back(8), 0u);

  uint64_t allocations = tesselsim::heapAllocations();
  ASSERT_EQ(v.reserve(2), 0u);
  EXPECT_EQ(tesselsim::heapAllocations(), allocations) << "the capacity holds 2: nothing to do";

  // Unlike the string's growth, no half is added: a request for 5 words gives 5. The block is new,
  // so the two stored words have to be carried over.
  ASSERT_EQ(v.reserve(5), 0u);
  EXPECT_EQ(v.capacity(), 5u);
  EXPECT_EQ(v.size(), 2u) << "reserve keeps the size";
  EXPECT_EQ(v[0], 7u);
  EXPECT_EQ(v[1], 8u);
  EXPECT_EQ(tesselsim::heapLiveBlocks(), 1u) << "the old block is freed";
}

TEST_F(TesselVectorTest, ReserveFailuresLeaveTheVector) {
  TesselVector<uint32_t> v;
  ASSERT_EQ(v.push_back(1), 0u);
  const uint32_t* data = v.data();
  struct Case {
    const char* what;
    uint32_t n;
    bool failHeap;
    uint32_t code;
  };
  // Four words fail only because of the armed heap. 0x40000000 words are 2^32 bytes, which would
  // wrap to 0, so that request must be refused before a block is asked for.
  const Case cases[] = {
      {"heap refuses", 4, true, 0x80000041},
      {"byte count past 32 bits", 0x40000000, false, 0x80000041},
      {"largest count", TesselVector<uint32_t>::kMaxCount + 1, false, 0x80000041},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.failHeap) tesselsim::failHeapAllocation(1);
    EXPECT_EQ(v.reserve(c.n), c.code);
    tesselsim::failHeapAllocation(0);
    EXPECT_EQ(v.data(), data);
    EXPECT_EQ(v.size(), 1u);
    EXPECT_EQ(v.capacity(), 1u);
  }
  tessel::SetRoot(nullptr);
  EXPECT_EQ(v.reserve(9), 0x8000006Bu);
  // v still owns its block and needs the root to free it when the test ends.
  tessel::SetRoot(tesselsim::root());
}

TEST_F(TesselVectorTest, ByteAssign) {
  TesselVector<uint8_t> source = filled({1, 2, 3, 4, 5});
  TesselVector<uint8_t> target = filled({9, 9});
  ASSERT_EQ(target.assign(source), 0u);
  EXPECT_EQ(bytes(target), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(target.byteSize(), 5u);
  EXPECT_NE(target.data(), source.data());

  // A failed reserve returns its code and leaves the target as it was.
  TesselVector<uint8_t> small = filled({7});
  const uint8_t* data = small.data();
  tesselsim::failHeapAllocation(1);
  EXPECT_EQ(small.assign(source), 0x80000041u);
  EXPECT_EQ(small.data(), data);
  EXPECT_EQ(bytes(small), (std::vector<uint8_t>{7}));

  // Shrinking to a shorter source needs no block.
  uint64_t allocations = tesselsim::heapAllocations();
  TesselVector<uint8_t> two = filled({4, 2});
  // filled allocates a block for two, so the count is taken after it and covers the assign alone.
  allocations = tesselsim::heapAllocations();
  ASSERT_EQ(target.assign(two), 0u);
  EXPECT_EQ(tesselsim::heapAllocations(), allocations);
  EXPECT_EQ(bytes(target), (std::vector<uint8_t>{4, 2}));

  TesselVector<uint8_t> empty;
  ASSERT_EQ(target.assign(empty), 0u);
  EXPECT_TRUE(target.empty());
}

TEST_F(TesselVectorTest, ByteResize) {
  TesselVector<uint8_t> v = filled({1, 2, 3});
  EXPECT_EQ(v.resize(2), 0u);
  EXPECT_EQ(bytes(v), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(v.capacity(), 3u) << "shrinking keeps the block";
  // The old third byte, 3, was still in the kept block, so growing within the capacity has to
  // clear it.
  EXPECT_EQ(v.resize(3), 0u);
  EXPECT_EQ(bytes(v), (std::vector<uint8_t>{1, 2, 0})) << "new bytes are zero";
  EXPECT_EQ(v.resize(6), 0u);
  EXPECT_EQ(v.capacity(), 6u);
  EXPECT_EQ(bytes(v), (std::vector<uint8_t>{1, 2, 0, 0, 0, 0}));

  tesselsim::failHeapAllocation(1);
  EXPECT_EQ(v.resize(16), 0x80000041u) << "the caller learns that the vector did not grow";
  EXPECT_EQ(v.byteSize(), 6u);
  EXPECT_EQ(v.capacity(), 6u);
}

TEST_F(TesselVectorTest, RecordElementsAreRelocatedNotCopied) {
  // Each element owns a word vector on the root heap. Growth moves the 44 bytes of each
  // element to the new block; a second owner of an inner buffer would be freed twice
  // (the stand-in heap reports that) or leak.
  TesselVector<solvik::vesk::cVeskRunningAppInfo> v;
  for (uint32_t i = 0; i < 9; ++i) {
    solvik::vesk::cVeskRunningAppInfo info;
    info.m_group = static_cast<int32_t>(i);
    ASSERT_EQ(info.m_words.push_back(i * 10), 0u);
    ASSERT_EQ(info.m_words.push_back(i * 10 + 1), 0u);
    // push_back stores a copy; info and its word block go away at the end of each turn, so the
    // stored element must own a block of its own.
    ASSERT_EQ(v.push_back(info), 0u);
  }
  EXPECT_EQ(v.size(), 9u);
  EXPECT_EQ(v.capacity(), 16u) << "1, 2, 4, 8, 16";
  for (uint32_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v[i].getIID(), solvik::vesk::cVeskRunningAppInfo::kIID) << "the interface table moved along";
    EXPECT_EQ(v[i].m_group, static_cast<int32_t>(i));
    ASSERT_EQ(v[i].m_words.size(), 2u);
    EXPECT_EQ(v[i].m_words[1], i * 10 + 1);
  }
  EXPECT_EQ(tesselsim::heapLiveBlocks(), 10u) << "one block per element and the array";

  // A copy of the vector copies every element, inner vectors included.
  TesselVector<solvik::vesk::cVeskRunningAppInfo> copy(v);
  ASSERT_EQ(copy.size(), 9u);
  EXPECT_NE(copy[3].m_words.data(), v[3].m_words.data());
  EXPECT_EQ(copy[3].m_words[0], 30u);
  // The copy adds nine inner blocks and one array block to the ten already there.
  EXPECT_EQ(tesselsim::heapLiveBlocks(), 20u);

  // The five elements cut off free one inner block each, 20 - 5 = 15, while the array block stays.
  v.resize(4);
  EXPECT_EQ(tesselsim::heapLiveBlocks(), 15u) << "shrinking destroys the tail";
}

}  // namespace
