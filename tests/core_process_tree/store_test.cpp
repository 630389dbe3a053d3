// The record and flag store, the per-application state and the lists: what each
// operation copies, what a miss leaves alone, range ends, and a failed record copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <list>
#include <string>
#include <vector>

#include "core_process_tree/tree_fixture.h"
#include "platform/tessel/control.h"
#include "platform/windows/control.h"
#include "solvik/common/oru/allocate.h"

namespace treetest {
namespace {

using solvik::vesk::AddressRange;
using solvik::vesk::AppState;
using solvik::vesk::LaunchChainEntry;
using solvik::vesk::TrustedModuleInfo;

void setSid(ProcessInfo& info, std::vector<uint8_t> bytes) {
  info.sid.assign(bytes.data(), bytes.data() + bytes.size());
}
std::vector<uint8_t> sidOf(const ProcessInfo& info) { return std::vector<uint8_t>(info.sid.begin(), info.sid.end()); }

TEST_F(ProcessTreeTest, NewRecordIsZeroButItsGroupAndInheritance) {
  const ProcessInfo info;
  EXPECT_EQ(info.pid, 0u);
  EXPECT_EQ(info.uniquePid, 0u);
  EXPECT_EQ(info.appId, 0u);
  EXPECT_EQ(info.effectiveAppId, 0u);
  EXPECT_EQ(info.parentPid, 0u);
  EXPECT_EQ(info.parentAppId, 0u);
  EXPECT_EQ(info.restrictionGroup, -1);
  EXPECT_EQ(info.flags, 0u);
  EXPECT_EQ(info.containerId, 0u);
  EXPECT_TRUE(info.sid.empty());
  EXPECT_EQ(info.restrictedByParent, 1u);
}

// Every field goes in and comes out whole, by pid and by unique id; SetInfo replaces
// every one of them.
TEST_F(ProcessTreeTest, RecordsAreCopiedWhole) {
  ProcessInfo info = record({.uid = 0x1234567890ull, .pid = 10, .parentPid = 3, .appId = 5, .effectiveAppId = 6,
                             .containerId = 8});
  info.parentAppId = 7;
  info.restrictionGroup = 2;
  info.flags = 0x22;
  info.restrictedByParent = 0;
  setSid(info, {1, 5, 0, 0, 0, 0, 0, 5, 21});
  tree().AddProcess(info);

  ProcessInfo byPidCopy, byUidCopy;
  ASSERT_TRUE(tree().GetInfo(10, &byPidCopy));
  ASSERT_TRUE(tree().GetInfoByUniquePid(0x1234567890ull, &byUidCopy));
  for (const ProcessInfo* got : {&byPidCopy, &byUidCopy}) {
    EXPECT_EQ(got->pid, 10u);
    EXPECT_EQ(got->uniquePid, 0x1234567890ull);
    EXPECT_EQ(got->appId, 5u);
    EXPECT_EQ(got->effectiveAppId, 6u);
    EXPECT_EQ(got->parentPid, 3u);
    EXPECT_EQ(got->parentAppId, 7u);
    EXPECT_EQ(got->restrictionGroup, 2);
    EXPECT_EQ(got->flags, 0x22u);
    EXPECT_EQ(got->containerId, 8u);
    EXPECT_EQ(sidOf(*got), (std::vector<uint8_t>{1, 5, 0, 0, 0, 0, 0, 5, 21}));
    EXPECT_EQ(got->restrictedByParent, 0u);
  }

  ProcessInfo rewritten;
  rewritten.pid = 10;
  rewritten.uniquePid = 0x1234567890ull;
  setSid(rewritten, {9});
  tree().SetInfo(10, rewritten);
  ProcessInfo got;
  ASSERT_TRUE(tree().GetInfo(10, &got));
  EXPECT_EQ(got.appId, 0u);
  EXPECT_EQ(got.parentPid, 0u);
  EXPECT_EQ(got.restrictionGroup, -1);
  EXPECT_EQ(got.flags, 0u);
  EXPECT_EQ(got.restrictedByParent, 1u);
  EXPECT_EQ(sidOf(got), std::vector<uint8_t>{9});
  EXPECT_TRUE(structureHolds(tree()));
}

// A miss returns false and leaves every out value as it was; the changing operations do
// nothing; the lists come back empty.
TEST_F(ProcessTreeTest, UnknownProcessesLeaveOutValuesAlone) {
  start({.uid = 1, .pid = 10});
  tree().ProcessExited(10);  // gone
  start({.uid = 2, .pid = 20, .appId = 3});

  uint64_t u64 = 0xABCD;
  bool flag = true;
  ProcessInfo info;
  info.pid = 0xABCD;
  TrustedModuleInfo modules;
  modules.trustModuleType = 0xABCD;
  EXPECT_FALSE(tree().GetUniquePid(10, &u64));
  EXPECT_FALSE(tree().GetParentUniquePid(10, &u64));
  EXPECT_FALSE(tree().TestFlag(10, 1, &flag));
  EXPECT_FALSE(tree().GetInfo(10, &info));
  EXPECT_FALSE(tree().GetInfoByUniquePid(1, &info));
  EXPECT_FALSE(tree().GetExtraInfo(10, &modules));
  EXPECT_FALSE(tree().IsAddressTrusted(10, 0));
  EXPECT_EQ(u64, 0xABCDu);
  EXPECT_TRUE(flag);
  EXPECT_EQ(info.pid, 0xABCDu);
  EXPECT_EQ(modules.trustModuleType, 0xABCDu);

  tree().SetFlag(10, 1, true);
  tree().SetInfo(10, record({.uid = 1, .pid = 10}));
  tree().AddTrustedRange(10, AddressRange{0, 100});
  tree().SetExtraInfo(10, TrustedModuleInfo{1, {}});
  EXPECT_EQ(dump(tree()), "2:20/0");

  std::list<uint32_t> pids{7};
  std::list<LaunchChainEntry> chain(2);
  std::list<uint64_t> uids{7, 8};
  tree().GetLaunchChainPids(10, &pids);
  tree().GetLaunchChain(1, &chain);
  tree().GetAppPids(4, &uids);
  EXPECT_TRUE(pids.empty());
  EXPECT_TRUE(chain.empty());
  EXPECT_TRUE(uids.empty());
  EXPECT_FALSE(tree().IsAppRunning(4));
  EXPECT_TRUE(tree().IsAppRunning(3));
  EXPECT_EQ(listener.take(), (std::vector<std::string>{"removed 10 u1", "app 0"}));
}

struct RangeCase {
  const char* name;
  AddressRange range;
  uint64_t address;
  bool trusted;
};

class RangeEndsTest : public ProcessTreeTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeEndsTest, BeginIsInsideEndIsNot) {
  start({.uid = 1, .pid = 10});
  tree().AddTrustedRange(10, AddressRange{0x10, 0x20});  // an unrelated range first
  tree().AddTrustedRange(10, GetParam().range);
  EXPECT_EQ(tree().IsAddressTrusted(10, GetParam().address), GetParam().trusted);
}

constexpr uint64_t kTop = std::numeric_limits<uint64_t>::max();

const RangeCase kRangeCases[] = {
    {"Begin", {0x1000, 0x2000}, 0x1000, true},
    {"LastInside", {0x1000, 0x2000}, 0x1FFF, true},
    {"End", {0x1000, 0x2000}, 0x2000, false},
    {"BelowBegin", {0x1000, 0x2000}, 0x0FFF, false},
    {"EmptyRange", {0x1000, 0x1000}, 0x1000, false},
    {"AboveFourGigabytes", {0x100000000ull, 0x100001000ull}, 0x100000800ull, true},
    // Compared unsigned: not a negative number below the begin.
    {"TopOfTheSpace", {0x8000000000000000ull, kTop}, 0xFFFFFFFFFFFFFFFEull, true},
    {"TopIsTheEnd", {0x8000000000000000ull, kTop}, kTop, false},
    {"TheOtherRange", {0x1000, 0x2000}, 0x1F, true},
};

INSTANTIATE_TEST_SUITE_P(Ranges, RangeEndsTest, ::testing::ValuesIn(kRangeCases),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST_F(ProcessTreeTest, RangesAndModulesBelongToTheLiveProcess) {
  start({.uid = 1, .pid = 10});
  TrustedModuleInfo modules;
  ASSERT_TRUE(tree().GetExtraInfo(10, &modules));
  EXPECT_EQ(modules.trustModuleType, 0u);
  EXPECT_TRUE(modules.moduleRanges.empty());

  tree().SetExtraInfo(10, TrustedModuleInfo{2, {{0x100, 0x200}, {0x300, 0x400}}});
  ASSERT_TRUE(tree().GetExtraInfo(10, &modules));
  EXPECT_EQ(modules.trustModuleType, 2u);
  ASSERT_EQ(modules.moduleRanges.size(), 2u);
  EXPECT_EQ(modules.moduleRanges[1].begin, 0x300u);
  // Replaced whole, and not mixed with the trusted ranges.
  tree().SetExtraInfo(10, TrustedModuleInfo{1, {}});
  ASSERT_TRUE(tree().GetExtraInfo(10, &modules));
  EXPECT_EQ(modules.trustModuleType, 1u);
  EXPECT_TRUE(modules.moduleRanges.empty());
  EXPECT_FALSE(tree().IsAddressTrusted(10, 0x100));

  // A second live pid 10 later in the order is not touched.
  start({.uid = 2, .pid = 20, .parentPid = 10});
  start({.uid = 3, .pid = 10, .parentPid = 20});
  ASSERT_EQ(dump(tree()), "1:10/0[2:20/10[3:10/20]]");
  tree().AddTrustedRange(10, AddressRange{0x500, 0x600});
  ASSERT_TRUE(tree().GetExtraInfo(10, &modules));
  EXPECT_EQ(modules.trustModuleType, 1u);
  EXPECT_TRUE(tree().IsAddressTrusted(10, 0x500));
  tree().ProcessExited(10);  // u1 exits: u3 is the live pid 10 now
  ASSERT_TRUE(tree().GetExtraInfo(10, &modules));
  EXPECT_EQ(modules.trustModuleType, 0u);
  EXPECT_FALSE(tree().IsAddressTrusted(10, 0x500));
}

TEST_F(ProcessTreeTest, ApplicationStateIsKeptPerApplication) {
  bool flag = true;
  AppState state{9, 9, 9};
  EXPECT_FALSE(tree().TestAppFlag(5, 0, &flag));
  EXPECT_FALSE(tree().GetAppData(5, &state));
  EXPECT_TRUE(flag);
  EXPECT_EQ(state.trustGroupId, 9u);

  // A flag on an unknown application makes it, every other word 0.
  tree().SetAppFlag(5, 3, true);
  ASSERT_TRUE(tree().GetAppData(5, &state));
  EXPECT_EQ(state.trustGroupId, 0u);
  EXPECT_EQ(state.flags, 0x8u);
  EXPECT_EQ(state.containerId, 0u);
  ASSERT_TRUE(tree().TestAppFlag(5, 3, &flag));
  EXPECT_TRUE(flag);
  ASSERT_TRUE(tree().TestAppFlag(5, 0, &flag));
  EXPECT_FALSE(flag);
  tree().SetAppFlag(5, 3, false);
  tree().SetAppFlag(5, 33, true);  // past the word: nothing
  ASSERT_TRUE(tree().GetAppData(5, &state));
  EXPECT_EQ(state.flags, 0u);

  const AppState given{0x80000006, 1, 4};
  tree().SetAppData(6, &given);
  tree().SetAppData(6, nullptr);
  ASSERT_TRUE(tree().GetAppData(6, &state));
  EXPECT_EQ(state.trustGroupId, 0x80000006u);
  EXPECT_EQ(state.flags, 1u);
  EXPECT_EQ(state.containerId, 4u);
  const AppState replaced{0x80000003, 0, 0};
  tree().SetAppData(6, &replaced);
  ASSERT_TRUE(tree().GetAppData(6, &state));
  EXPECT_EQ(state.trustGroupId, 0x80000003u);

  tree().RemoveApp(6);
  tree().RemoveApp(6);
  EXPECT_FALSE(tree().GetAppData(6, &state));
  EXPECT_TRUE(tree().GetAppData(5, &state));
  // Independent of the processes.
  EXPECT_FALSE(tree().IsAppRunning(5));
}

TEST_F(ProcessTreeTest, ListsFollowTheTreeOrderAndSkipTheExited) {
  start({.uid = 1, .pid = 10, .appId = 1});
  start({.uid = 2, .pid = 11, .parentPid = 10, .appId = 2});
  start({.uid = 3, .pid = 12, .parentPid = 11, .appId = 1});
  start({.uid = 4, .pid = 13, .parentPid = 99, .appId = 1});  // first at the top
  start({.uid = 5, .pid = 14, .parentPid = 10, .appId = 2});
  tree().ProcessExited(11);  // stays: u3 lives below it
  ASSERT_EQ(dump(tree()), "4:13/99 1:10/0[2:11/10![3:12/11] 5:14/10]");

  std::list<uint64_t> uids{77};
  tree().GetAlivePids(&uids);
  EXPECT_EQ(uids, (std::list<uint64_t>{4, 1, 3, 5}));
  tree().GetAppPids(1, &uids);
  EXPECT_EQ(uids, (std::list<uint64_t>{4, 1, 3}));
  tree().GetAppPids(2, &uids);
  EXPECT_EQ(uids, (std::list<uint64_t>{5}));
  tree().ProcessExited(14);
  EXPECT_FALSE(tree().IsAppRunning(2));  // u2 is still in the tree, but exited
  EXPECT_EQ(listener.take(), std::vector<std::string>{"removed 14 u5"});
  tree().GetAppPids(2, &uids);
  EXPECT_TRUE(uids.empty());
}

// A record copy that fails leaves everything as it was: the tree, the caller's value,
// the heap.
TEST_F(ProcessTreeTest, FailedRecordCopiesChangeNothing) {
  ProcessInfo info = record({.uid = 1, .pid = 10});
  setSid(info, {1, 2, 3});
  tree().AddProcess(info);

  ProcessInfo second = record({.uid = 2, .pid = 20, .parentPid = 10});
  setSid(second, {4});
  winsim::failHeapAllocation(1);
  EXPECT_THROW(tree().AddProcess(second), oru::bad_allocation);
  EXPECT_EQ(dump(tree()), "1:10/0");

  ProcessInfo out;
  out.pid = 0xABCD;
  winsim::failHeapAllocation(1);
  EXPECT_THROW(tree().GetInfo(10, &out), oru::bad_allocation);
  EXPECT_EQ(out.pid, 0xABCDu);
  winsim::failHeapAllocation(1);
  EXPECT_THROW(tree().SetInfo(10, second), oru::bad_allocation);
  winsim::failHeapAllocation(0);
  ASSERT_TRUE(tree().GetInfo(10, &out));
  EXPECT_EQ(out.pid, 10u);
  EXPECT_EQ(sidOf(out), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(structureHolds(tree()));
}

TEST_F(ProcessTreeTest, OnlyStartsAreLogged) {
  start({.uid = 0x1122334455ull, .pid = 10, .parentPid = 4});
  start({.uid = 0x1122334455ull, .pid = 11, .parentPid = 12});
  tree().SetFlag(10, 1, true);
  tree().GetUniquePid(99, nullptr);
  tree().ProcessExited(10);
  EXPECT_EQ(traceTexts(), (std::vector<std::string>{
                              "vesk\tProcessTree::AddProcess. Pid: 10, parentPid: 4.",
                              "vesk\tProcessTree::AddProcess. Pid: 11, parentPid: 12.",
                              "vesk\tProcessTree::AddProcess: process is exist. Pid: 11, parentPid: 12, uniqPid: 1122334455",
                          }));
  EXPECT_EQ(tesselsim::traceLines().at(2).level, 400u);
}

}  // namespace
}  // namespace treetest
