/*
 * Exercises insertFront, copyItems and clearItems on path item vectors, and assign between single
 * items. The tests watch data pointers, capacities and the count of live root heap blocks, so they
 * can tell a move from a copy and a kept block from a new one. Allocation failures are set up just
 * before the call under test and switched off right after it, before the results are read.
 */
#include "report_test.h"

namespace {

using namespace reporttest;
using PathVector = tessel::TesselVector<cVeskPathItem>;

class ReportItemsTest : public ReportTest {};

TEST_F(ReportItemsTest, InsertFrontOnAFullVectorOfThreeGrowsToEight) {
  PathVector v;
  ASSERT_EQ(v.reserve(3), 0u);
  fillPath(v, {{1, "a"}, {2, "b"}, {3, "c"}});
  ASSERT_EQ(v.size(), 3u);
  ASSERT_EQ(v.capacity(), 3u) << "three inserts fit the reserved block";
  // The buffer address identifies the name across the insert; a copy made while the old item still
  // lives would sit elsewhere.
  const char16_t* nameOfA = v[0].m_name.data();

  cVeskPathItem* first = insertFront(v);
  ASSERT_NE(first, nullptr);
  // A full vector of n items grows to 2n + 2, here 2 * 3 + 2.
  EXPECT_EQ(v.capacity(), 8u);
  EXPECT_EQ(first, &v[0]) << "the new first item is returned";
  EXPECT_EQ(first->m_id, 0u);
  EXPECT_TRUE(first->m_name.empty());
  EXPECT_EQ(first->header(), 1u);
  EXPECT_EQ(items(v), (decltype(items(v)){{0, u""}, {1, u"a"}, {2, u"b"}, {3, u"c"}}));
  EXPECT_EQ(v[1].m_name.data(), nameOfA) << "items are moved with their buffers, not copied";
  EXPECT_EQ(tesselsim::heapLiveBlocks(), 4u) << "the vector's block and three names; the old block is gone";
}

TEST_F(ReportItemsTest, InsertFrontGrowthSteps) {
  PathVector v;
  std::vector<uint32_t> capacities;
  for (uint32_t i = 0; i < 7; ++i) {
    ASSERT_NE(insertFront(v), nullptr);
    capacities.push_back(v.capacity());
  }
  // The third insert finds 2 of 2 places used and grows to 6; the seventh finds 6 of 6 used and
  // grows to 14.
  EXPECT_EQ(capacities, (std::vector<uint32_t>{2, 2, 6, 6, 6, 6, 14})) << "empty grows to 2, full n to 2n + 2";
}

// From a node up to the root, each node in front: the vector reads root first.
TEST_F(ReportItemsTest, FillingTowardsTheRootLeavesTheRootFirst) {
  const std::pair<uint32_t, const char16_t*> nodeToRoot[] = {
      {0x40000123, u"C:\\Games\\saves"}, {0x40000100, u"Games"}, {0x40000001, u"QXFiles"}, {1, u"Resources"}};
  PathVector v;
  for (auto [id, name] : nodeToRoot) {
    cVeskPathItem* item = insertFront(v);
    ASSERT_NE(item, nullptr);
    item->m_id = id;
    ASSERT_EQ(item->m_name.assign(name), 0u);
  }
  EXPECT_EQ(
      items(v),
      (decltype(items(v)){
          {1, u"Resources"}, {0x40000001, u"QXFiles"}, {0x40000100, u"Games"}, {0x40000123, u"C:\\Games\\saves"}}));
}

TEST_F(ReportItemsTest, InsertFrontGrowthFailureLeavesTheVector) {
  PathVector v;
  fillPath(v, {{1, "a"}, {2, "b"}});
  // The vector must be full, or the insert would need no new block and the failure would never be
  // met.
  ASSERT_EQ(v.size(), v.capacity());
  const cVeskPathItem* data = v.data();
  // The argument counts allocations from here: 1 fails the next one, 2 the one after it, and 0
  // turns failing off.
  tesselsim::failHeapAllocation(1);
  EXPECT_EQ(insertFront(v), nullptr);
  tesselsim::failHeapAllocation(0);
  EXPECT_EQ(v.data(), data);
  EXPECT_EQ(v.capacity(), 2u);
  EXPECT_EQ(items(v), (decltype(items(v)){{1, u"a"}, {2, u"b"}}));
}

TEST_F(ReportItemsTest, CopyAssignsOverTheCommonLengthAndDestroysTheSurplus) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, const char*>> target, source;
  };
  const Case cases[] = {
      {"longer target", {{9, "x"}, {8, "y"}, {7, "z"}}, {{1, "a"}}},
      {"shorter target", {{9, "x"}}, {{1, "a"}, {2, "b"}, {3, "c"}}},
      {"empty source", {{9, "x"}}, {}},
      {"empty target", {}, {{1, "a"}, {2, "b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PathVector target, source;
    fillPath(target, c.target);
    fillPath(source, c.source);
    const cVeskPathItem* before = target.data();
    ASSERT_EQ(copyItems(target, source), 0u);
    EXPECT_EQ(items(target), items(source));
    // A target with at least as many items keeps its block, even when the source is empty;
    // clearItems, by contrast, gives the block back.
    if (c.source.size() <= c.target.size()) {
      EXPECT_EQ(target.data(), before) << "no new block needed";
    }
    // Equal texts in different buffers: each vector owns its names, so either can change or go
    // away alone.
    for (uint32_t i = 0; i < target.size(); ++i) EXPECT_NE(target[i].m_name.data(), source[i].m_name.data());
  }
}

TEST_F(ReportItemsTest, CopyFailures) {
  PathVector source;
  fillPath(source, {{1, "a"}, {2, "b"}, {3, "c"}});
  {
    PathVector target;
    fillPath(target, {{9, "x"}});
    tesselsim::failHeapAllocation(1);  // the block for three items
    EXPECT_EQ(copyItems(target, source), 0x80000041u);
    tesselsim::failHeapAllocation(0);
    EXPECT_EQ(items(target), (decltype(items(target)){{9, u"x"}})) << "a failed reserve changes nothing";
  }
  {
    PathVector target;
    // With the block reserved, the copy allocates only the three names, so the second allocation
    // is the one for item 2.
    ASSERT_EQ(target.reserve(3), 0u);
    tesselsim::failHeapAllocation(2);  // the second name
    // The error comes back although the copy ran to the end, so a full item count does not mean
    // success.
    EXPECT_EQ(copyItems(target, source), 0x80000041u);
    tesselsim::failHeapAllocation(0);
    EXPECT_EQ(items(target), (decltype(items(target)){{1, u"a"}, {2, u""}, {3, u"c"}}))
        << "the other items are still copied";
  }
}

TEST_F(ReportItemsTest, ClearDestroysTheItemsAndFreesTheBlock) {
  PathVector v;
  fillPath(v, {{1, "a"}, {2, "b"}});
  // One block for the vector and one for each of the two names.
  ASSERT_EQ(tesselsim::heapLiveBlocks(), 3u);
  clearItems(v);
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(v.capacity(), 0u);
  EXPECT_EQ(v.data(), nullptr);
  EXPECT_EQ(tesselsim::heapLiveBlocks(), 0u);
  ASSERT_NE(insertFront(v), nullptr) << "usable again";
}

TEST_F(ReportItemsTest, ItemAssign) {
  cNamedValueItem value;
  value.m_value = 5;
  ASSERT_EQ(value.m_name.assign(u"five"), 0u);
  cNamedValueItem target;
  // A header other than the default 1 shows that assign leaves the target's own header alone.
  target.setHeader(3);
  ASSERT_EQ(target.assign(&value, true, false), 0u);
  EXPECT_EQ(target.m_value, 5u);
  EXPECT_EQ(text(target.m_name), u"five");
  EXPECT_EQ(target.header(), 3u);

  cNamedIdItem id;
  // A source of another type is refused, and the second argument picks the error: 0x800000C0 when
  // it is true, 0x8000005D otherwise. With the third argument true, assign only reports whether it
  // would work and copies nothing.
  EXPECT_EQ(id.assign(&value, false, false), 0x8000005Du);
  EXPECT_EQ(id.assign(&value, true, false), 0x800000C0u);
  EXPECT_EQ(id.assign(&value, false, true), 0x8000005Du);
  cVeskPathItem path;
  EXPECT_EQ(path.assign(&id, false, false), 0x8000005Du) << "same layout, other type";
  id.m_id = 4;
  cNamedIdItem otherId;
  EXPECT_EQ(otherId.assign(&id, false, true), 0u);
  EXPECT_EQ(otherId.m_id, 0u) << "test only";
  EXPECT_EQ(otherId.assign(&id, false, false), 0u);
  EXPECT_EQ(otherId.m_id, 4u);
}

}  // namespace
