#include <cstring>
#include <memory>
#include <new>

#include "solvik/common/tessel/process_records.h"
#include "solvik/common/tessel/root.h"
#include "support/records.h"
#include "support/vesk_test.h"

namespace {

using solvik::vesk::cVeskProcessNotification;
using solvik::vesk::cVeskRunningAppInfo;
using tessel::cRecord;

size_t offsetIn(const void* object, const void* field) {
  return static_cast<const char*>(field) - static_cast<const char*>(object);
}

class RecordTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    vesktest::registerRecordType<cVeskRunningAppInfo>("cVeskRunningAppInfo");
    vesktest::registerRecordType<cVeskProcessNotification>("cVeskProcessNotification");
  }

  static void fill(cVeskRunningAppInfo& info) {
    info.setHeader(5);
    info.m_customGroup = 1;
    info.m_group = 2;
    info.m_reserved = 3;
    info.m_defaultGroup = 1;
    info.m_raisedByLaunchChain = 1;
    ASSERT_EQ(info.m_words.push_back(0xAA), 0u);
    ASSERT_EQ(info.m_words.push_back(0xBB), 0u);
    info.m_customRules = 1;
  }
};

TEST_F(RecordTest, BaseSlots) {
  cRecord base;
  tessel::IRecord& r = base;
  EXPECT_EQ(r.getIID(), 0xFFFFFFFFu);
  EXPECT_TRUE(r.isBasedOn(0xFFFFFFFF));
  EXPECT_FALSE(r.isBasedOn(cVeskRunningAppInfo::kIID));
  cVeskRunningAppInfo info;
  EXPECT_EQ(r.assign(&info, false, false), 0x8000005Du);
  EXPECT_EQ(r.assign(&info, true, false), 0x8000005Du);
  EXPECT_EQ(r.assignTo(&info, false), 0x8000005Du) << "info's assign refuses a base record";
  EXPECT_EQ(r.getSize(), 8u);
  EXPECT_EQ(r.slot5(), 0u);
  EXPECT_EQ(r.slot10(), 0u);
  EXPECT_EQ(r.slot11(), 0u);
  EXPECT_EQ(r.reset(), 0x8000004Cu) << "no descriptor for type -1";
}

TEST_F(RecordTest, LayoutInTheObject) {
  cVeskRunningAppInfo info;
  EXPECT_EQ(offsetIn(&info, static_cast<tessel::IRecord*>(&info)), 0u) << "slot table first";
  EXPECT_EQ(offsetIn(&info, &info.m_customGroup), 8u);
  EXPECT_EQ(offsetIn(&info, &info.m_group), 12u);
  EXPECT_EQ(offsetIn(&info, &info.m_defaultGroup), 20u);
  EXPECT_EQ(offsetIn(&info, &info.m_words), 28u);
  EXPECT_EQ(offsetIn(&info, &info.m_customRules), 40u);
  uint32_t header;
  std::memcpy(&header, reinterpret_cast<const char*>(&info) + 4, 4);
  EXPECT_EQ(header, 1u);
  EXPECT_EQ(info.getSize(), 44u);
  EXPECT_EQ(info.m_group, -1);
  EXPECT_EQ(info.m_defaultGroup, -1);
  EXPECT_EQ(info.m_customGroup, 0u);

  cVeskProcessNotification n;
  EXPECT_EQ(offsetIn(&n, &n.m_pid), 8u);
  EXPECT_EQ(offsetIn(&n, &n.m_reserved1), 12u);
  EXPECT_EQ(offsetIn(&n, &n.m_appId), 32u);
  EXPECT_EQ(offsetIn(&n, &n.m_reserved2), 36u);
  EXPECT_EQ(n.getSize(), 40u);
  EXPECT_EQ(n.header(), 1u);
}

TEST_F(RecordTest, TypeIdsAndBases) {
  cVeskRunningAppInfo info;
  cVeskProcessNotification n;
  EXPECT_EQ(info.getIID(), 0xBF8BB500u);
  EXPECT_EQ(n.getIID(), 0xBF8B8700u);
  EXPECT_TRUE(info.isBasedOn(0xBF8BB500));
  EXPECT_TRUE(info.isBasedOn(0xFFFFFFFF));
  EXPECT_FALSE(info.isBasedOn(0xBF8B8700));
  EXPECT_TRUE(n.isBasedOn(0xBF8B8700));
  EXPECT_TRUE(n.isBasedOn(0xFFFFFFFF));
  EXPECT_FALSE(n.isBasedOn(0xBF8BB500));
}

TEST_F(RecordTest, AssignConvention) {
  struct Case {
    const char* what;
    bool sameClass;
    bool strict;
    bool testOnly;
    uint32_t code;
    bool copied;
  };
  const Case cases[] = {
      {"same class", true, false, false, 0, true},
      {"same class, strict", true, true, false, 0, true},
      {"same class, test only", true, false, true, 0, false},
      {"other class", false, false, false, 0x8000005D, false},
      {"other class, strict", false, true, false, 0x800000C0, false},
      {"other class, test only", false, false, true, 0x8000005D, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cVeskRunningAppInfo target;
    cVeskRunningAppInfo same;
    fill(same);
    cVeskProcessNotification other;
    other.m_pid = 77;
    const tessel::IRecord* source = c.sameClass ? static_cast<const tessel::IRecord*>(&same) : &other;
    EXPECT_EQ(target.assign(source, c.strict, c.testOnly), c.code);
    if (c.copied) {
      EXPECT_EQ(target.header(), 5u);
      EXPECT_EQ(target.m_customGroup, 1u);
      EXPECT_EQ(target.m_group, 2);
      EXPECT_EQ(target.m_reserved, 3u);
      EXPECT_EQ(target.m_defaultGroup, 1);
      EXPECT_EQ(target.m_raisedByLaunchChain, 1u);
      ASSERT_EQ(target.m_words.size(), 2u);
      EXPECT_EQ(target.m_words[1], 0xBBu);
      EXPECT_NE(target.m_words.data(), same.m_words.data()) << "the vector is copied, not shared";
      EXPECT_EQ(target.m_customRules, 1u);
    } else {
      EXPECT_EQ(target.header(), 1u);
      EXPECT_EQ(target.m_group, -1);
      EXPECT_EQ(target.m_defaultGroup, -1);
      EXPECT_TRUE(target.m_words.empty());
    }
  }
  cVeskRunningAppInfo target;
  EXPECT_EQ(target.assign(nullptr, false, false), 0x80000046u);
}

TEST_F(RecordTest, AssignToGoesThroughTheTarget) {
  cVeskProcessNotification source;
  source.m_pid = 1234;
  source.m_appId = 9;
  cVeskProcessNotification target;
  EXPECT_EQ(source.assignTo(&target, false), 0u);
  EXPECT_EQ(target.m_pid, 1234u);
  EXPECT_EQ(target.m_appId, 9u);
  cVeskRunningAppInfo info;
  EXPECT_EQ(source.assignTo(&info, true), 0x800000C0u);
  EXPECT_EQ(source.assignTo(nullptr, false), 0x80000046u);
}

TEST_F(RecordTest, FailedVectorCopyChangesNothing) {
  cVeskRunningAppInfo source;
  fill(source);
  cVeskRunningAppInfo target;
  tesselsim::failHeapAllocation(1);
  EXPECT_EQ(target.assign(&source, false, false), 0x80000041u);
  EXPECT_EQ(target.m_group, -1);
  EXPECT_EQ(target.header(), 1u);
  EXPECT_TRUE(target.m_words.empty());
}

// The sender's object runs on past the 40 bytes the record covers.
struct LongerNotification : cVeskProcessNotification {
  uint32_t accessSnapshot = 0;
  uint8_t packetRules = 0;
  uint8_t excludeProcess = 0;
};

TEST_F(RecordTest, NotificationCopiesFortyBytesOnly) {
  LongerNotification sender;
  sender.m_pid = 4321;
  for (uint32_t i = 0; i < 5; ++i) sender.m_reserved1[i] = 100 + i;
  sender.m_appId = 55;
  sender.m_reserved2 = 66;
  sender.accessSnapshot = 0xDEADBEEF;
  sender.packetRules = 1;
  sender.excludeProcess = 1;

  // The target sits at the start of a larger block whose tail must stay untouched.
  alignas(8) unsigned char block[64];
  std::memset(block, 0x5A, sizeof(block));
  auto* target = new (block) cVeskProcessNotification;
  EXPECT_EQ(target->assign(&sender, false, false), 0u);
  EXPECT_EQ(target->m_pid, 4321u);
  EXPECT_EQ(target->m_reserved1[4], 104u);
  EXPECT_EQ(target->m_appId, 55u);
  EXPECT_EQ(target->m_reserved2, 66u);
  for (size_t i = 40; i < sizeof(block); ++i) ASSERT_EQ(block[i], 0x5A) << "byte " << i;
  target->~cVeskProcessNotification();
}

TEST_F(RecordTest, ResetKeepsTheHeaderWord) {
  cVeskRunningAppInfo info;
  fill(info);
  info.setHeader(0x1234);
  EXPECT_EQ(tesselsim::heapLiveBlocks(), 1u);
  EXPECT_EQ(info.reset(), 0u);
  EXPECT_EQ(info.header(), 0x1234u);
  EXPECT_EQ(info.getIID(), cVeskRunningAppInfo::kIID) << "still the class's own table";
  EXPECT_EQ(info.m_customGroup, 0u);
  EXPECT_EQ(info.m_group, -1);
  EXPECT_EQ(info.m_defaultGroup, -1);
  EXPECT_EQ(info.m_raisedByLaunchChain, 0u);
  EXPECT_EQ(info.m_customRules, 0u);
  EXPECT_TRUE(info.m_words.empty());
  EXPECT_EQ(tesselsim::heapLiveBlocks(), 0u) << "the field's buffer was freed";

  cVeskProcessNotification n;
  n.m_pid = 3;
  n.setHeader(9);
  EXPECT_EQ(n.reset(), 0u);
  EXPECT_EQ(n.m_pid, 0u);
  EXPECT_EQ(n.header(), 9u);
}

TEST_F(RecordTest, ResetWithoutDescriptorOrRoot) {
  tesselsim::clearDescriptors();
  cVeskRunningAppInfo info;
  info.m_group = 3;
  EXPECT_EQ(info.reset(), 0x8000004Cu) << "the lookup's code";
  EXPECT_EQ(info.m_group, 3) << "nothing changed";
  tessel::SetRoot(nullptr);
  EXPECT_EQ(info.reset(), 0x8000006Bu);
  tessel::SetRoot(tesselsim::root());
}

}  // namespace
