// The rule record, its vector on the root heap, and the counted run-time rule.
#include "config/rules/CAppRule.h"
#include "config/records/cAppRule.h"
#include "config/records/data/cPrivilege.h"
#include "support/resource_records.h"
#include "support/vesk_test.h"

namespace {

using namespace solvik::vesk;

class RuleRecordTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    vesktest::registerResourceRecordTypes();
  }
};

cAppRule rule(uint32_t id, uint32_t appId, uint32_t resId, uint32_t access = 0) {
  cAppRule r;
  r.id = id;
  r.type = 3;
  r.appId = appId;
  r.resId = resId;
  r.resId2 = resId + 1;
  r.access = access;
  r.flags = 3;
  return r;
}

TEST_F(RuleRecordTest, Defaults) {
  cAppRule r;
  EXPECT_EQ(r.getIID(), 0xBF8D0600u);
  EXPECT_EQ(r.getSize(), 36u);
  EXPECT_EQ(r.header(), 1u);
  EXPECT_EQ(r.flags, 1u) << "active";
  EXPECT_EQ(r.id | r.type | r.appId | r.resId | r.resId2 | r.access, 0u);
  EXPECT_TRUE(r.isBasedOn(0xBF8D0600));
  EXPECT_TRUE(r.isBasedOn(0xFFFFFFFF));
  EXPECT_FALSE(r.isBasedOn(0xBF8D0B00));
  EXPECT_EQ(r.slot5(), 0u);
  EXPECT_EQ(r.slot10(), 0u);
  EXPECT_EQ(r.slot11(), 0u);
}

TEST_F(RuleRecordTest, AssignConvention) {
  cAppRule source = rule(0x40000001, 7, 8, 0x33);
  cAppRule target;
  target.setHeader(9);
  EXPECT_EQ(target.assign(&source, false, true), 0u);
  EXPECT_EQ(target.id, 0u) << "check only copies nothing";
  ASSERT_EQ(target.assign(&source, false, false), 0u);
  EXPECT_EQ(target.id, 0x40000001u);
  EXPECT_EQ(target.flags, 3u);
  EXPECT_EQ(target.type, 3u);
  EXPECT_EQ(target.appId, 7u);
  EXPECT_EQ(target.resId, 8u);
  EXPECT_EQ(target.resId2, 9u);
  EXPECT_EQ(target.access, 0x33u);
  EXPECT_EQ(target.header(), 9u) << "the header is not a field";
  cPrivilege other(1);
  EXPECT_EQ(target.assign(&other, false, false), 0x8000005Du);
  EXPECT_EQ(target.assign(&other, true, false), 0x800000C0u);
  EXPECT_EQ(target.id, 0x40000001u);
}

TEST_F(RuleRecordTest, VectorGrowsOnTheRootHeapAndClearFreesIt) {
  uint32_t baseline = tesselsim::heapLiveBlocks();
  cAppRuleVector rules;
  for (uint32_t i = 0; i < 5; ++i) ASSERT_EQ(rules.push_back(rule(i, 1, i)), 0u);
  ASSERT_EQ(rules.reserve(20), 0u);
  EXPECT_EQ(rules.byteCapacity(), 20u * 36u);
  EXPECT_EQ(tesselsim::heapLiveBlocks(), baseline + 1);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(rules[i].resId, i);
    EXPECT_EQ(rules[i].getIID(), cAppRule::kIID) << "the moved element is still a rule record";
  }
  tesselsim::failHeapAllocation(1);
  EXPECT_EQ(rules.reserve(50), 0x80000041u);
  EXPECT_EQ(rules.capacity(), 20u);
  EXPECT_EQ(rules.size(), 5u);
  clearRuleRecords(rules);
  EXPECT_EQ(rules.size(), 0u);
  EXPECT_EQ(rules.capacity(), 0u);
  EXPECT_EQ(rules.data(), nullptr);
  EXPECT_EQ(tesselsim::heapLiveBlocks(), baseline) << "clear frees the block";
}

TEST_F(RuleRecordTest, CountedRule) {
  AppRuleFields f;
  f.id = 5;
  f.appId = 2;
  CAppRulePtr first(new CAppRule(f, 4));
  EXPECT_EQ(first->refCount(), 1u);
  EXPECT_EQ(first->index(), 4u);
  EXPECT_EQ(first->getIID(), cAppRule::kIID) << "a run-time rule is a rule record";
  EXPECT_EQ(first->header(), 1u);
  {
    CAppRulePtr second = first;
    EXPECT_EQ(first->refCount(), 2u);
  }
  EXPECT_EQ(first->refCount(), 1u);
  CAppRule value(*first);
  EXPECT_EQ(value.refCount(), 0u) << "a value copy has its own count";
  EXPECT_EQ(value.id, 5u);
  EXPECT_EQ(value.index(), 4u);
  static_assert(sizeof(CAppRule) == 44);
}

}  // namespace
