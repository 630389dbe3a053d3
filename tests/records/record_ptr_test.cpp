#include "solvik/common/tessel/process_records.h"
#include "solvik/common/tessel/record_ptr.h"
#include "solvik/common/tessel/root.h"
#include "support/records.h"
#include "support/vesk_test.h"

namespace {

using solvik::vesk::cVeskProcessNotification;
using solvik::vesk::cVeskRunningAppInfo;
using tessel::cRecordPtr;
using Call = tesselsim::RecordCall;

const cVeskRunningAppInfo& asInfo(const cRecordPtr& p) {
  return *static_cast<const cVeskRunningAppInfo*>(static_cast<const tessel::cRecord*>(p.get()));
}

class RecordPtrTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    vesktest::registerRecordType<cVeskRunningAppInfo>();
    vesktest::registerRecordType<cVeskProcessNotification>();
    m_source.m_group = 2;
    ASSERT_EQ(m_source.m_words.push_back(17), 0u);
  }
  void TearDown() override {
    m_source.reset();  // frees its vector while the root is still there
    VeskTest::TearDown();
  }

  cVeskRunningAppInfo m_source;
};

TEST_F(RecordPtrTest, NothingHeldCreatesTheSourceType) {
  cRecordPtr p;
  ASSERT_EQ(p.assign(&m_source), 0u);
  ASSERT_TRUE(p);
  EXPECT_EQ(p.get()->getIID(), cVeskRunningAppInfo::kIID);
  EXPECT_EQ(asInfo(p).m_group, 2);
  ASSERT_EQ(asInfo(p).m_words.size(), 1u);
  EXPECT_EQ(asInfo(p).m_words[0], 17u);
  auto calls = tesselsim::recordCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, Call::kCopy);
  EXPECT_EQ(calls[0].record, static_cast<const tessel::IRecord*>(&m_source));
  EXPECT_EQ(calls[0].held, p.get());
  EXPECT_TRUE(calls[0].created);
  EXPECT_EQ(calls[0].result, 0u);
  // record + its word vector + the source's word vector
  EXPECT_EQ(tesselsim::heapLiveBlocks(), 3u);
}

TEST_F(RecordPtrTest, SameTypeIsCopiedIntoTheHeldRecord) {
  cRecordPtr p;
  ASSERT_EQ(p.assign(&m_source), 0u);
  tessel::IRecord* held = p.get();
  cVeskRunningAppInfo second;
  second.m_group = 3;
  ASSERT_EQ(p.assign(&second), 0u);
  EXPECT_EQ(p.get(), held) << "no release, no new record";
  EXPECT_EQ(asInfo(p).m_group, 3);
  EXPECT_TRUE(asInfo(p).m_words.empty());
  auto calls = tesselsim::recordCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].kind, Call::kCopy);
  EXPECT_FALSE(calls[1].created);
  EXPECT_EQ(p.assign(p.get()), 0u) << "itself: nothing to do";
  EXPECT_EQ(tesselsim::recordCalls().size(), 2u);
}

TEST_F(RecordPtrTest, OtherTypeIsReleasedThenCreated) {
  cRecordPtr p;
  ASSERT_EQ(p.assign(&m_source), 0u);
  const void* first = p.get();
  cVeskProcessNotification n;
  n.m_pid = 808;
  ASSERT_EQ(p.assign(&n), 0u);
  EXPECT_EQ(p.get()->getIID(), cVeskProcessNotification::kIID);
  EXPECT_EQ(static_cast<const cVeskProcessNotification*>(static_cast<const tessel::cRecord*>(p.get()))->m_pid, 808u);
  auto calls = tesselsim::recordCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].kind, Call::kRelease);
  EXPECT_EQ(calls[1].record, first);
  EXPECT_EQ(calls[2].kind, Call::kCopy);
  EXPECT_TRUE(calls[2].created);
  EXPECT_EQ(tesselsim::heapLiveBlocks(), 2u) << "the first record and its vector are gone";
}

TEST_F(RecordPtrTest, NullSourceReleases) {
  cRecordPtr p;
  ASSERT_EQ(p.assign(&m_source), 0u);
  const void* held = p.get();
  EXPECT_EQ(p.assign(nullptr), 0u);
  EXPECT_FALSE(p);
  auto calls = tesselsim::recordCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].kind, Call::kRelease);
  EXPECT_EQ(calls[1].record, held);
  EXPECT_EQ(p.assign(nullptr), 0u) << "nothing held: nothing to release";
  EXPECT_EQ(tesselsim::recordCalls().size(), 2u);
}

TEST_F(RecordPtrTest, ReleaseAndDestructor) {
  {
    cRecordPtr p;
    ASSERT_EQ(p.assign(&m_source), 0u);
    p.release();
    EXPECT_FALSE(p);
    ASSERT_EQ(p.assign(&m_source), 0u);
    cRecordPtr copy(p);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), p.get());
    EXPECT_EQ(tesselsim::heapLiveBlocks(), 5u);
  }
  EXPECT_EQ(tesselsim::heapLiveBlocks(), 1u) << "only the source's vector is left";
}

TEST_F(RecordPtrTest, Failures) {
  cRecordPtr p;
  // A type the root cannot create.
  tesselsim::clearDescriptors();
  EXPECT_EQ(p.assign(&m_source), 0x8000004Cu);
  EXPECT_FALSE(p);
  vesktest::registerRecordType<cVeskRunningAppInfo>();

  // The record is created, but copying the vector into it fails.
  tesselsim::failHeapAllocation(2);
  EXPECT_EQ(p.assign(&m_source), 0x80000041u);
  ASSERT_TRUE(p) << "the created record stays held";
  EXPECT_TRUE(asInfo(p).m_words.empty());

  tessel::SetRoot(nullptr);
  EXPECT_EQ(p.assign(&m_source), 0x8000006Bu);
  EXPECT_EQ(p.assign(nullptr), 0x8000006Bu);
  EXPECT_TRUE(p) << "nothing can be released without a root";
  tessel::SetRoot(tesselsim::root());
}

TEST_F(RecordPtrTest, RootRefusesWhatItCannotHandle) {
  tessel::IRoot* root = tesselsim::root();
  tessel::IRecord* held = nullptr;
  EXPECT_EQ(root->CopyRecord(nullptr, &m_source), 0x80000046u);
  EXPECT_EQ(root->CopyRecord(&held, nullptr), 0x80000046u);
  EXPECT_EQ(root->ReleaseRecord(nullptr), 0u);

  // Releasing a record of a type the root was never told about cannot destroy it.
  ASSERT_EQ(root->CopyRecord(&held, &m_source), 0u);
  tesselsim::clearDescriptors();
  expectFaults();
  EXPECT_EQ(root->ReleaseRecord(held), 0x8000004Cu);
  ASSERT_EQ(faults().size(), 1u);
  EXPECT_EQ(faults()[0], "root: release of a record whose type is not registered");
  vesktest::registerRecordType<cVeskRunningAppInfo>();
  EXPECT_EQ(root->ReleaseRecord(held), 0u);
  auto calls = tesselsim::recordCalls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[4].result, 0x8000004Cu);
  EXPECT_EQ(calls[5].result, 0u);
}

}  // namespace
