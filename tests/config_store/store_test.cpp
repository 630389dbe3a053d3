// The settings store: loading, snapshots, writing back, rule ids and child ids.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "alloc_probe.h"
#include "platform/tessel/control.h"
#include "platform/windows/control.h"
#include "solvik/common/oru/exceptions.h"
#include "store_fixture.h"

namespace storetest {
namespace {

using solvik::vesk::kRuleTypePacket;

constexpr const char* kConvertEmpty = "vesk\tCTreeImpl::convert: is_valid(current)==false.";

uint32_t countNodes(const CApplicationTree& tree) {
  CApplicationTree::SharedHolder hold(tree);
  uint32_t n = 0;
  for (auto it = tree.begin(); tree.is_valid(it); ++it) ++n;
  return n;
}

// ---- write-back before any load ----

struct EmptyStoreCase {
  const char* name;
  bool staleDestination;  // the record already holds a whole settings set
};

void PrintTo(const EmptyStoreCase& c, std::ostream* os) { *os << c.name; }

class EmptyStoreWriteBack : public StoreTest, public ::testing::WithParamInterface<EmptyStoreCase> {};

INSTANTIATE_TEST_SUITE_P(Destinations, EmptyStoreWriteBack,
                         ::testing::Values(EmptyStoreCase{"FreshRecord", false}, EmptyStoreCase{"StaleRecord", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(EmptyStoreWriteBack, WritesNoTreeNodeAndEmptyRuleVectors) {
  CVeskSettings out;
  if (GetParam().staleDestination) {
    fillSettings(out);
    addRule(out, ruleRecord(7, S::kChess, 2, 3));
    addDefaultRule(out, ruleRecord(8, S::kChess, 3, 3));
  }
  tesselsim::clearTrace();
  EXPECT_EQ(store().getConfig(out), 0u);

  EXPECT_EQ(out.appRoot.children.size(), 0u);
  EXPECT_EQ(out.resourceRoot.children.size(), 0u);
  EXPECT_EQ(out.rules.size(), 0u);
  EXPECT_EQ(out.defaultRules.size(), 0u);
  // The configuration words are not the store's: they keep what the record held.
  EXPECT_EQ(out.fileAndRegState, 2u);
  EXPECT_EQ(out.clearExistingAppMin, 86400u);
  EXPECT_EQ(out.ClearExistingTempAppMin, 5760u);

  const std::vector<std::string> expected350 = {kConvertEmpty, kConvertEmpty};
  EXPECT_EQ(traceTexts(350), expected350);
  const std::vector<std::string> expected400 = {"vesk\tCSolvikConfig: get config...",
                                                "vesk\tCSolvikConfig: get config done."};
  EXPECT_EQ(traceTexts(400), expected400);
}

// ---- loading ----

TEST_F(StoreTest, SetConfigLogsAroundTheWholeLoad) {
  tesselsim::clearTrace();
  load({ruleRecord(1, S::kChess, 2, 3)});
  std::vector<std::string> lines = traceTexts(400);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "vesk\tCSolvikConfig: set config...");
  EXPECT_EQ(lines.back(), "vesk\tCSolvikConfig: set config done.");
  // The application items were made in between.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("vesk\tCApplication::update: id: 21,", 0) == 0; }));
}

TEST_F(StoreTest, OldSnapshotsKeepTheOldSettingsAfterALoad) {
  load({ruleRecord(1, S::kChess, 2, 3), ruleRecord(2, S::kTool, 3, 0)});
  auto oldApps = store().getApplicationTree();
  auto oldResources = store().getResourceTree();
  auto oldRules = store().getRules();
  const uint32_t oldNodes = countNodes(*oldApps);

  CVeskSettings next;
  fillSettings(next);
  vesktest::AppRecordTreeBuilder(next.appRoot).app(500, S::kLow, u"C:\\new.exe");
  addRule(next, ruleRecord(9, 500, 2, 7));
  store().setConfig(next);

  // The old objects are whole and unchanged.
  EXPECT_EQ(countNodes(*oldApps), oldNodes);
  EXPECT_FALSE(oldApps->getItem(500));
  EXPECT_TRUE(oldApps->getItem(S::kChess));
  EXPECT_TRUE(oldResources->getItem(m_ids.saves));
  EXPECT_EQ(oldRules->size(), 2u);
  EXPECT_TRUE(oldRules->findRule(S::kChess, 2));

  // The getters give the new ones.
  EXPECT_NE(store().getApplicationTree(), oldApps);
  EXPECT_NE(store().getResourceTree(), oldResources);
  EXPECT_NE(store().getRules(), oldRules);
  EXPECT_TRUE(store().getApplicationTree()->getItem(500));
  EXPECT_EQ(countNodes(*store().getApplicationTree()), oldNodes + 1);
  EXPECT_EQ(store().getRules()->size(), 1u);
  EXPECT_TRUE(store().getRules()->findRule(500, 2));
}

TEST_F(StoreTest, RoundTripGivesBackTheSettingsWithPacketRulesLast) {
  CVeskSettings in;
  m_ids = fillSettings(in);
  const cAppRule rules[] = {
      ruleRecord(1, S::kChess, m_ids.saves, 0x3333),
      ruleRecord(2, 0, m_ids.letter, 0x1, 1, kRuleTypePacket),  // packet firewall rule
      ruleRecord(3, S::kGames, m_ids.files, 0x1111, 3),
      ruleRecord(0x40000004, S::kExplorer, m_ids.selfStart, 0, 1),
      ruleRecord(5, 0, m_ids.saves, 0x2, 0, kRuleTypePacket, m_ids.letter),  // second packet rule
      ruleRecord(6, 7, m_ids.saves, 0x7, 1, kRuleTypePacket),  // type 4 of an application: an application rule
  };
  for (const cAppRule& r : rules) addRule(in, r);
  addDefaultRule(in, ruleRecord(3, S::kGames, m_ids.files, 0x1));
  addDefaultRule(in, ruleRecord(1, S::kChess, m_ids.saves, 0x3));
  store().setConfig(in);

  CVeskSettings out;
  out.fileAndRegState = 9;  // not a field of the store
  ASSERT_EQ(store().getConfig(out), 0u);

  EXPECT_EQ(appLinesWithoutItems(out.appRoot), appLinesWithoutItems(in.appRoot));
  EXPECT_EQ(resourceLines(out.resourceRoot), resourceLines(in.resourceRoot));
  const std::vector<std::string> expectedRules = {ruleLine(rules[0]), ruleLine(rules[2]), ruleLine(rules[3]),
                                                  ruleLine(rules[5]), ruleLine(rules[1]), ruleLine(rules[4])};
  EXPECT_EQ(ruleLines(out.rules), expectedRules);
  EXPECT_EQ(ruleLines(out.defaultRules), ruleLines(in.defaultRules));
  EXPECT_EQ(out.fileAndRegState, 9u);
  EXPECT_TRUE(vesktest::wrongHolderLinks(out.appRoot).empty());
  EXPECT_TRUE(vesktest::holderLinksHold(out.resourceRoot));

  // Writing into a record that already holds settings leaves nothing stale.
  addRule(out, ruleRecord(99, 1, 2, 3));
  ASSERT_EQ(store().getConfig(out), 0u);
  EXPECT_EQ(writtenOf(out), readBack(store()));
}

TEST_F(StoreTest, RepeatedPairsAreLoadedOnceAndWrittenOnce) {
  load({ruleRecord(1, S::kChess, 2, 3), ruleRecord(2, S::kChess, 2, 0), ruleRecord(3, S::kTool, 2, 1)});
  const std::vector<std::string> expected = {ruleLine(ruleRecord(1, S::kChess, 2, 3)),
                                             ruleLine(ruleRecord(3, S::kTool, 2, 1))};
  EXPECT_EQ(readBack(store()).rules, expected);
}

TEST_F(StoreTest, DefaultRulesKeepTheirPositions) {
  load({}, {ruleRecord(7, 1, 2, 3), ruleRecord(5, 1, 3, 0), ruleRecord(9, 2, 2, 1)});
  auto defaults = store().getDefaultRules();
  ASSERT_EQ(defaults->size(), 3u);
  const uint32_t expectedIds[] = {7, 5, 9};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*defaults)[i].id, expectedIds[i]);
    EXPECT_EQ((*defaults)[i].index(), i);
    EXPECT_EQ((*defaults)[i].refCount(), 0u);
  }
}

struct ContainersCase {
  const char* name;
  bool present;
};

void PrintTo(const ContainersCase& c, std::ostream* os) { *os << c.name; }

class ProcessContainersPosition : public StoreTest, public ::testing::WithParamInterface<ContainersCase> {};

INSTANTIATE_TEST_SUITE_P(Settings, ProcessContainersPosition,
                         ::testing::Values(ContainersCase{"WithGroup", true}, ContainersCase{"WithoutGroup", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ProcessContainersPosition, IsTheRootsChildGroupOrNull) {
  ResourceOptions options;
  options.processContainers = GetParam().present;
  load({}, {}, options);
  auto tree = store().getResourceTree();
  CResourceTree::iterator position = tree->processContainers();
  if (GetParam().present) {
    ASSERT_TRUE(tree->is_valid(position));
    EXPECT_EQ(position->id(), vesktest::kProcessContainersId);
    EXPECT_EQ(position.node()->parent, tree->begin().node());
  } else {
    EXPECT_EQ(position.node(), nullptr);
  }
}

// ---- the constructor's failure ----

struct LockFailureCase {
  const char* name;
  uint32_t failingCreation;  // 1 the reader semaphore, 2 the writer semaphore
  DWORD error;
  tessel::result_t code;
};

void PrintTo(const LockFailureCase& c, std::ostream* os) { *os << c.name; }

class StoreLockFailure : public vesktest::VeskTest, public ::testing::WithParamInterface<LockFailureCase> {};

INSTANTIATE_TEST_SUITE_P(
    Semaphores, StoreLockFailure,
    ::testing::Values(LockFailureCase{"ReaderOutOfMemory", 1, ERROR_NOT_ENOUGH_MEMORY, 0x80000041},
                      LockFailureCase{"WriterAccessDenied", 2, ERROR_ACCESS_DENIED, 0x80000045}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(StoreLockFailure, ThrowsTheCheckExceptionAtLine56) {
  const LockFailureCase& c = GetParam();
  winsim::failSemaphoreCreation(c.failingCreation, c.error);
  try {
    CSolvikConfig store;
    FAIL() << "no exception";
  } catch (const oru::CheckResultFailedException& e) {
    EXPECT_STREQ(e.file(), "Vesk/source/config/CSolvikConfig");
    EXPECT_EQ(e.line(), 56);
    EXPECT_EQ(e.code(), c.code);
  }
  // The fixture checks that no handle and no block was left behind.
}

// ---- getters ----

TEST_F(StoreTest, GettersAllocateNothing) {
  load({ruleRecord(1, S::kChess, 2, 3)}, {ruleRecord(1, S::kChess, 2, 0)});
  const uint64_t rootBefore = tesselsim::heapAllocations();
  const uint64_t processBefore = winsim::heapAllocations();
  uint64_t newCalls = 0;
  {
    AllocProbe probe;
    for (int i = 0; i < 50; ++i) {
      auto apps = store().getApplicationTree();
      auto resources = store().getResourceTree();
      auto rules = store().getRules();
      auto defaults = store().getDefaultRules();
      ASSERT_TRUE(apps && resources && rules && defaults);
    }
    newCalls = probe.count();
  }
  EXPECT_EQ(newCalls, 0u);
  EXPECT_EQ(tesselsim::heapAllocations(), rootBefore);
  EXPECT_EQ(winsim::heapAllocations(), processBefore);
}

TEST_F(StoreTest, ASnapshotOutlivesTheStore) {
  load({ruleRecord(1, S::kChess, 2, 3)});
  auto apps = store().getApplicationTree();
  auto rules = store().getRules();
  m_store.reset();
  EXPECT_TRUE(apps->getItem(S::kChess));
  EXPECT_TRUE(rules->findRule(S::kChess, 2));
}

// ---- rule ids and child ids ----

TEST_F(StoreTest, NewRuleIdsFollowTheCurrentList) {
  EXPECT_EQ(store().getNewRuleId(true), 0x20000000u);
  EXPECT_EQ(store().getNewRuleId(false), 0x40000000u);
  load({ruleRecord(0x20000003, S::kChess, 2, 3), ruleRecord(0x40000007, S::kChess, 3, 3),
        ruleRecord(0x1FFFFFFF, S::kTool, 2, 3)});
  EXPECT_EQ(store().getNewRuleId(true), 0x20000004u);
  EXPECT_EQ(store().getNewRuleId(false), 0x40000008u);
}

TEST_F(StoreTest, ResourceChildIdsInTreeOrder) {
  load();
  auto tree = store().getResourceTree();
  std::vector<uint32_t> out = {1, 2, 3};
  CSolvikConfig::getResourceChildIds(tree, m_ids.files, true, out);
  EXPECT_EQ(out, (std::vector<uint32_t>{m_ids.saves, m_ids.documents, m_ids.letter}));
  CSolvikConfig::getResourceChildIds(tree, m_ids.files, false, out);
  EXPECT_EQ(out, (std::vector<uint32_t>{m_ids.saves, m_ids.documents}));
  CSolvikConfig::getResourceChildIds(tree, m_ids.letter, true, out);
  EXPECT_TRUE(out.empty());
  out = {4};
  CSolvikConfig::getResourceChildIds(tree, 0x7777, true, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace storetest
