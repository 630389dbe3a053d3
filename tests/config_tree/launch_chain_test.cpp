#include <deque>
#include <future>
#include <string>
#include <vector>

#include "config_tree/app_tree_fixture.h"
#include "locks/actor.h"
#include "locks/lock_waits.h"

namespace treetest {
namespace {

constexpr uint32_t kChainBit = 0x20000000;

// Root, the four trust groups, and applications 1..n below QXAppRestrictedLow.
void buildNumbered(cApplication& root, uint32_t n) {
  vesktest::AppRecordTreeBuilder b(root);
  b.group(S::kTrusted, S::kRoot, u"QXAppTrusted")
      .group(S::kLow, S::kRoot, u"QXAppRestrictedLow")
      .group(S::kHigh, S::kRoot, u"QXAppRestrictedHi")
      .group(S::kUntrusted, S::kRoot, u"QXAppUntrusted");
  for (uint32_t id = 1; id <= n; ++id) {
    std::string digits = std::to_string(id);
    b.app(id, S::kLow, u"C:\\app" + std::u16string(digits.begin(), digits.end()) + u".exe");
  }
}

class LaunchChainTest : public AppTreeTest {};

TEST_F(LaunchChainTest, ChainWithAnAbsentApplicationGivesNothing) {
  buildNumbered(records(), 10);
  tree().load(records());
  const std::vector<uint32_t> before = preOrderIds();
  EXPECT_FALSE(tree().createLaunchChainApp(chainOf({5, 3, 99}), S::kLow, 1));
  EXPECT_FALSE(tree().createLaunchChainApp(chainOf({}), S::kLow, 1));
  EXPECT_EQ(preOrderIds(), before);
  EXPECT_TRUE(tree().launchChainIdsNoLock().empty());
}

TEST_F(LaunchChainTest, NewChainApplicationsCountOnFromTheLargestApplicationId) {
  buildNumbered(records(), 120);
  tree().load(records());
  const auto counts = tree().getApplicationCounts();
  CApplicationPtr first = tree().createLaunchChainApp(chainOf({7, 3}), S::kHigh, 2);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->getId(), 121u | kChainBit);
  CApplicationPtr second = tree().createLaunchChainApp(chainOf({8}), S::kHigh, 2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->getId(), 122u | kChainBit);
  EXPECT_EQ(idsOf(tree().launchChainIdsNoLock()), (std::vector<uint32_t>{121u | kChainBit, 122u | kChainBit}));
  // A copy of the chain's first application, marked and placed.
  EXPECT_EQ(first->getFlags() & 0x204001u, 0x204001u);
  EXPECT_EQ(first->getParentId(), S::kHigh);
  EXPECT_EQ(first->getGroupInfo().level, 2);
  EXPECT_TRUE(first->getGroupInfo().subGroupPath.empty());
  EXPECT_TRUE(first->isLaunchChainEqual(chainOf({7, 3})));
  EXPECT_TRUE(first->isNamedUtf8(std::string(tree().getItem(7)->getNameUtf8().view())));
  EXPECT_EQ(tree().getItem(first->getId()), first);
  EXPECT_EQ(tree().getApplicationCounts(), counts);
  ASSERT_TRUE(linksHold(tree()));
}

TEST_F(LaunchChainTest, TheSameChainGivesTheExistingApplication) {
  buildNumbered(records(), 10);
  tree().load(records());
  CApplicationPtr made = tree().createLaunchChainApp(chainOf({4, 5}), S::kHigh, 2);
  ASSERT_TRUE(made);
  EXPECT_EQ(tree().createLaunchChainApp(chainOf({4, 5}), S::kUntrusted, 3), made);
  EXPECT_NE(tree().createLaunchChainApp(chainOf({5, 4}), S::kHigh, 2), made);
  EXPECT_EQ(tree().launchChainIdsNoLock().size(), 2u);
}

TEST_F(LaunchChainTest, ACopyWithoutItsParentIsReturnedButNotInserted) {
  buildNumbered(records(), 10);
  tree().load(records());
  tesselsim::clearTrace();
  CApplicationPtr copy = tree().createLaunchChainApp(chainOf({2}), 0x80004242, 1);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->getId(), 11u | kChainBit);
  EXPECT_FALSE(tree().getItem(copy->getId()));
  EXPECT_TRUE(tree().launchChainIdsNoLock().empty());
  EXPECT_EQ(traceTexts(300), (std::vector<std::string>{"vesk\tcan not find parent: -2147466686"}));
  EXPECT_EQ(copy->useCount(), 1u);
}

TEST_F(LaunchChainTest, Queries) {
  buildNumbered(records(), 10);
  addRecord(records(), 0x20000100, S::kLow, u"c1", 0x204001, {7, 2});
  addRecord(records(), 0x20000101, S::kLow, u"c2", 0x204001, {2, 7});
  addRecord(records(), 0x20000102, S::kLow, u"c3", 0x204001, {});
  tree().load(records());
  EXPECT_EQ(idsOf(tree().launchChainIdsNoLock()), (std::vector<uint32_t>{0x20000100, 0x20000101, 0x20000102}));

  // An empty chain is never found, not even against an application with an empty chain.
  EXPECT_FALSE(tree().findLaunchChainApp(chainOf({})));
  ASSERT_TRUE(tree().findLaunchChainApp(chainOf({2, 7})));
  EXPECT_EQ(tree().findLaunchChainApp(chainOf({2, 7}))->getId(), 0x20000101u);
  EXPECT_FALSE(tree().findLaunchChainApp(chainOf({2})));

  oru::vector_t<uint32_t> out = chainOf({1});  // appended to, not cleared
  tree().getLaunchChainAppsStartingWith(7, out);
  EXPECT_EQ(idsOf(out), (std::vector<uint32_t>{1, 0x20000100}));
  out.clear();
  tree().getLaunchChainAppsContaining(7, out);
  EXPECT_EQ(idsOf(out), (std::vector<uint32_t>{0x20000100, 0x20000101}));
  out.clear();
  tree().getLaunchChainAppsContaining(9, out);
  EXPECT_TRUE(out.empty());
}

TEST_F(LaunchChainTest, TemplateChainGoesOnlyIntoTheTemplateMap) {
  buildNumbered(records(), 3);
  addRecord(records(), 0x20000100, S::kLow, u"tc", 0x10000 | 0x204001, {1});
  tree().load(records());
  EXPECT_TRUE(tree().launchChainIdsNoLock().empty());
  CApplicationPtr item;
  EXPECT_TRUE(tree().findTemplateApplication(item, 0x20000100));
  std::deque<CApplicationPtr> templates;
  tree().forEachTemplateApp(templates);
  ASSERT_EQ(templates.size(), 1u);
}

TEST_F(LaunchChainTest, ErasingAndAppendingAgainKeepsTheListInStep) {
  buildNumbered(records(), 3);
  addRecord(records(), 0x20000100, S::kLow, u"c1", 0x204001, {1, 2});
  tree().load(records());
  CApplicationPtr chain = tree().getItem(0x20000100);
  CApplicationTree::ExclusiveHolder hold(tree());
  bool erased = false;
  tree().eraseApplication(0x20000100, erased);
  EXPECT_TRUE(tree().launchChainIdsNoLock().empty());
  tree().addApplication(chain);
  EXPECT_EQ(idsOf(tree().launchChainIdsNoLock()), (std::vector<uint32_t>{0x20000100}));
  EXPECT_TRUE(linksHold(tree()));
}

TEST_F(LaunchChainTest, RemoveInvalidLaunchChainsTakesEachIdOutOnce) {
  buildNumbered(records(), 5);
  addRecord(records(), 0x20000100, S::kLow, u"bad1", 0x204001, {1, 77});
  addRecord(records(), 0x20000101, S::kLow, u"bad2", 0x204001, {78});
  addRecord(records(), 0x20000102, S::kLow, u"good", 0x204001, {1, 2});
  addRecord(records(), 0x20000103, S::kLow, u"bad3", 0x204001, {2, 79});
  tree().load(records());
  tesselsim::clearTrace();
  tree().removeInvalidLaunchChains();
  EXPECT_EQ(traceTexts(400), (std::vector<std::string>{
                                 "vesk\tremove launch chain appid=536871168 as it contains absent app",
                                 "vesk\tremove launch chain appid=536871169 as it contains absent app",
                                 "vesk\tremove launch chain appid=536871171 as it contains absent app",
                             }));
  EXPECT_EQ(idsOf(tree().launchChainIdsNoLock()), (std::vector<uint32_t>{0x20000102}));
  for (uint32_t gone : {0x20000100u, 0x20000101u, 0x20000103u}) EXPECT_FALSE(tree().getItem(gone));
  EXPECT_TRUE(tree().getItem(0x20000102));
  ASSERT_TRUE(linksHold(tree()));
}

TEST_F(LaunchChainTest, ListedIdsWithoutAnApplicationAreDropped) {
  buildNumbered(records(), 3);
  // Two chain records with one id: both are listed, only the first node is cached.
  addRecord(records(), 0x20000100, S::kLow, u"c", 0x204001, {1});
  addRecord(records(), 0x20000100, S::kHigh, u"c-again", 0x204001, {1});
  addRecord(records(), 0x20000101, S::kLow, u"d", 0x204001, {2});
  tree().load(records());
  // In pre-order: both below Low, then the second 0x20000100 below High.
  EXPECT_EQ(idsOf(tree().launchChainIdsNoLock()), (std::vector<uint32_t>{0x20000100, 0x20000101, 0x20000100}));
  {
    CApplicationTree::ExclusiveHolder hold(tree());
    bool erased = false;
    tree().eraseApplication(0x20000100, erased);
  }
  EXPECT_EQ(idsOf(tree().launchChainIdsNoLock()), (std::vector<uint32_t>{0x20000101, 0x20000100}));
  tesselsim::clearTrace();
  tree().removeInvalidLaunchChains();
  EXPECT_EQ(traceTexts(400), (std::vector<std::string>{"vesk\tremove launch chain as app was not found"}));
  EXPECT_EQ(idsOf(tree().launchChainIdsNoLock()), (std::vector<uint32_t>{0x20000101}));
  ASSERT_TRUE(linksHold(tree()));
}

TEST_F(LaunchChainTest, ClearTemplateFlagClearsTheItemAndItsAncestors) {
  loadSkeleton();
  CApplicationPtr setup;
  ASSERT_TRUE(tree().findTemplateApplication(setup, S::kSetup));
  // An application made from the template, placed in the tree below a marked group.
  CApplicationPtr made = setup->clone();
  made->setId(60);
  made->clearFlags(0x10000);
  made->addFlags(0x20000);
  CApplicationPtr high = tree().getItem(S::kHigh);
  ASSERT_TRUE(high);
  high->addFlags(0x10000);
  {
    CApplicationTree::ExclusiveHolder hold(tree());
    tree().addApplication(made);
  }
  made->addFlags(0x10000);
  tree().clearTemplateFlag(made);
  EXPECT_EQ(made->getFlags() & 0x10000u, 0u);
  EXPECT_EQ(high->getFlags() & 0x10000u, 0u);
  EXPECT_EQ(made->getFlags() & 0x20000u, 0x20000u);
  // The template itself stays in the map.
  CApplicationPtr still;
  EXPECT_TRUE(tree().findTemplateApplication(still, S::kSetup));
  EXPECT_EQ(still->getFlags() & 0x10000u, 0x10000u);
}

TEST_F(LaunchChainTest, TemplatesComeInAscendingIds) {
  buildNumbered(records(), 2);
  addRecord(records(), 90, S::kLow, u"t90", 0x10000);
  addRecord(records(), 70, S::kHigh, u"t70", 0x10000);
  addRecord(records(), 80, S::kLow, u"t80", 0x10000);
  tree().load(records());
  std::deque<CApplicationPtr> templates;
  CApplicationTree::SharedHolder hold(tree());
  tree().forEachTemplateApp(templates);
  std::vector<uint32_t> ids;
  for (auto& t : templates) ids.push_back(t->getId());
  EXPECT_EQ(ids, (std::vector<uint32_t>{70, 80, 90}));
}

// Two threads asking for the same chain at once get one application between them. Both
// are driven past the lookup before either may insert: the test holds the tree shared,
// the first creator is parked in its wait for the exclusive hold and the second waits
// beside it; then both go, and one makes the chain while the other finds it.
TEST_F(LaunchChainTest, RacingCreatorsMakeOneChain) {
  buildNumbered(records(), 40);
  tree().load(records());
  locktest::Actor creators[2];
  locktest::LockWaits waits;
  const DWORD first = creators[0].threadId();
  for (uint32_t round = 0; round < 40; ++round) {
    const uint32_t a = 1 + round % 40;
    const uint32_t b = 1 + (round + 7) % 40;
    // round + 100 is absent and id 0 is no application: nothing, for either.
    for (uint32_t missing : {round + 100, 0u})
      for (locktest::Actor& creator : creators)
        EXPECT_FALSE(creator.post([&] { return tree().createLaunchChainApp(chainOf({a, b, missing}), S::kHigh, 2); })
                         .get())
            << round;
    if (round == 0) continue;  // its chain is the one with id 0

    const oru::vector_t<uint32_t> chain = chainOf({a, b, round});
    auto create = [&] { return tree().createLaunchChainApp(chain, S::kHigh, 2); };
    tree().lock().lockShared();
    waits.parkAtNextYield(first);
    std::future<CApplicationPtr> made[2];
    made[0] = creators[0].post(create);
    const bool firstParked = waits.waitUntilParked(first);
    made[1] = waits.start(creators[1], create);
    const bool secondWaits = !locktest::isReady(made[1]);
    tree().lock().unlockShared();
    waits.unpark(first);
    EXPECT_TRUE(firstParked) << round << ": the first creator did not wait for the exclusive hold";
    EXPECT_TRUE(secondWaits) << round << ": the second creator did not wait for the exclusive hold";
    ASSERT_TRUE(locktest::finishes(made[0]));
    ASSERT_TRUE(locktest::finishes(made[1]));
    CApplicationPtr got[2] = {made[0].get(), made[1].get()};
    ASSERT_TRUE(got[0]) << round;
    EXPECT_EQ(got[0], got[1]) << round;
  }
  EXPECT_EQ(tree().launchChainIdsNoLock().size(), 39u);
  ASSERT_TRUE(linksHold(tree()));
}

}  // namespace
}  // namespace treetest
