/*
 * Checks the application tree by loading a small record tree, editing or querying it, and
 * comparing the result with the records written back. Most cases begin with the standard skeleton;
 * others build or alter the records before the load. Three kinds of state have to stay in step
 * through every edit: the node links, the lookup structures (id and name cache, template map,
 * launch chain list) and the application counts for the four trust levels. Calls ending in NoLock
 * and the direct add and erase calls leave locking to the caller, whereas ordinary queries are
 * made outside a hold. Failed allocations are injected by number, and the injection is switched
 * off again before results are checked.
 */
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "config_tree/app_tree_fixture.h"
#include "platform/tessel/control.h"
#include "solvik/common/oru/allocate.h"
#include "utils/CVeskUtils.h"

namespace treetest {
namespace {

using Counts = CApplicationTree::Counts;

// A record line without its items (the tree does not keep them).
std::string withoutItems(const std::string& line) { return line.substr(0, line.find(" items=")); }

bool contains(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& line : lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// ---- load and write-back ----

TEST_F(AppTreeTest, SkeletonLoadsAndComesBackEqual) {
  loadSkeleton();
  // A wrong parent id met during the load would leave its repair line here, so an empty list shows
  // that the skeleton was taken as it is.
  EXPECT_TRUE(traceTexts(300).empty());
  EXPECT_EQ(preOrderIds(), S::preOrder());
  std::vector<std::string> source = vesktest::recordTreeLines(records());
  std::vector<std::string> back = writtenBack();
  ASSERT_EQ(back.size(), source.size());
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(withoutItems(back[i]), withoutItems(source[i]));
    // The items vector is not kept by the tree: it comes back empty.
    EXPECT_EQ(back[i].substr(back[i].find(" items=")), " items=");
  }
  // A second write-back into a fresh record checks the links from the records to their holders,
  // which the text lines do not compare.
  cApplication dest;
  EXPECT_EQ(tree().convert(dest), 0u);
  EXPECT_TRUE(vesktest::wrongHolderLinks(dest).empty());
}

TEST_F(AppTreeTest, WrongParentIdIsRepairedWithOneLine) {
  vesktest::buildAppSkeleton(records());
  // The record still hangs below Games, but its parent id now says 0. The position decides: the
  // load sets the id back to the group that holds the record.
  cApplication::findById(records(), S::kChess)->parentId = 0;
  tree().load(records());
  ASSERT_TRUE(linksHold(tree()));
  // The trace prints ids as signed decimals. Games is 0x80000011, which is 2147483665, and less
  // 4294967296 that gives -2147483631.
  EXPECT_EQ(traceTexts(300), (std::vector<std::string>{"vesk\tInconsistency in external tree: 1, 0, -2147483631, "
                                                       "-2147483631, fix it"}));
  EXPECT_EQ(tree().getItem(S::kChess)->getParentId(), S::kGames);
  EXPECT_TRUE(contains(writtenBack(), "    15 parent=80000011 "));
}

// A group whose parent id names an earlier sibling goes below that sibling's record, and
// its own children follow it there.
TEST_F(AppTreeTest, ChildrenFollowTheRecordThatReceivedTheirParent) {
  loadSkeleton();
  // Only the id inside the item changes; the node stays where it was. The write-back places
  // records by parent id, so the tree and the written records differ in shape from here on.
  itemOf(S::kSystemTools)->setParentId(S::kExplorer);
  std::vector<std::string> back = writtenBack();
  EXPECT_TRUE(traceTexts(300).empty());
  ASSERT_EQ(back.size(), S::preOrder().size());
  // Each level is indented by two spaces and ids are in hex. Explorer (a) is at four, the moved
  // group 80000010 at six below it, and that group's child b at eight, which shows that the
  // subtree came along.
  EXPECT_EQ(back[2].substr(0, 6), "    a ");
  EXPECT_EQ(back[3].substr(0, 27), "      80000010 parent=a fla");
  EXPECT_EQ(back[4].substr(0, 33), "        b parent=80000010 flags=2");
}

// The parent id must name a record the write-back can still reach from the node's own place. High
// is a sibling branch of Low, so Games finds no receiver there.
TEST_F(AppTreeTest, ChildWithoutAReceivingRecordIsLeftOutWithItsSubtree) {
  loadSkeleton();
  itemOf(S::kGames)->setParentId(S::kHigh);  // not below QXAppRestrictedLow
  std::vector<std::string> back = writtenBack();
  EXPECT_EQ(traceTexts(300), (std::vector<std::string>{"vesk\tInconsistency in CTreeImpl tree:  -2147483631, "
                                                       "-2147483642, -2147483643, -2147483647"}));
  // Four records are missing: Games, Online, the online game and chess. Unzip is below Low but
  // outside Games, so it stays.
  EXPECT_EQ(back.size(), S::preOrder().size() - 4);
  EXPECT_FALSE(contains(back, "chess"));
  EXPECT_TRUE(contains(back, "unzip"));
}

TEST_F(AppTreeTest, EmptyTreeWritesOnlyTheLevel350Line) {
  vesktest::buildAppSkeleton(records());
  std::vector<std::string> before = vesktest::recordTreeLines(records());
  // An empty tree is no error: the call returns 0 and still empties the destination, which held
  // the whole skeleton before.
  EXPECT_EQ(tree().convert(records()), 0u);
  ASSERT_EQ(tesselsim::traceLines().size(), 1u);
  EXPECT_EQ(tesselsim::traceLines()[0].level, 350u);
  EXPECT_EQ(tesselsim::traceLines()[0].text, "vesk\tCTreeImpl::convert: is_valid(current)==false.");
  // The root record's children were emptied before; its own fields stay.
  std::vector<std::string> after = vesktest::recordTreeLines(records());
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0], before[0]);
}

TEST_F(AppTreeTest, WriteBackReplacesStaleChildren) {
  loadSkeleton();
  cApplication dest;
  // The destination starts with another root name and a group the tree does not know. Both must be
  // gone afterwards, so the root's own fields are overwritten too, unlike with an empty tree.
  vesktest::AppRecordTreeBuilder(dest, u"Old").group(0x80000099, S::kRoot, u"Stale").app(99, 0x80000099, u"x.exe");
  EXPECT_EQ(tree().convert(dest), 0u);
  std::vector<std::string> lines = vesktest::recordTreeLines(dest);
  EXPECT_EQ(lines.size(), S::preOrder().size());
  EXPECT_FALSE(contains(lines, "Stale"));
  EXPECT_TRUE(contains(lines, "name=\"Applications\""));
}

TEST_F(AppTreeTest, EveryFailedHeapAllocationOfTheWriteBackIsReported) {
  loadSkeleton();
  uint64_t allocations;
  {
    cApplication dest;
    // A run without failures counts the allocations. The count starts after dest is made, just as
    // the failure below is armed after dest is made, so the numbers of both runs refer to the same
    // allocations.
    const uint64_t start = tesselsim::heapAllocations();
    ASSERT_EQ(tree().convert(dest), 0u);
    allocations = tesselsim::heapAllocations() - start;
  }
  ASSERT_GT(allocations, 0u);
  // Numbers start at 1, since 0 switches the injection off. Every single failure must reach the
  // result code; a 0 would mean that a record was lost silently.
  for (uint32_t nth = 1; nth <= allocations; ++nth) {
    cApplication dest;
    tesselsim::failHeapAllocation(nth);
    tessel::result_t r = tree().convert(dest);
    // Switched off before the check, so that neither the test framework nor the clean-up of dest
    // meets an armed failure.
    tesselsim::failHeapAllocation(0);
    EXPECT_NE(r, 0u) << "allocation " << nth;
  }
}

// Every root-heap allocation of a load failed in turn: the load throws, or every cached
// application can be found by its name (a name key made empty would hide it).
TEST_F(AppTreeTest, LoadWithoutMemoryForANameKeyThrows) {
  vesktest::buildAppSkeleton(records());
  tesselsim::setTraceThreshold(300);
  uint64_t total = 0;
  {
    CApplicationTree scratch;
    const uint64_t start = tesselsim::heapAllocations();
    scratch.load(records());
    total = tesselsim::heapAllocations() - start;
  }
  ASSERT_GT(total, 0u);
  for (uint64_t n = 1; n <= total; ++n) {
    // Each round needs a new tree, because a load that threw may have stopped halfway.
    auto tree = std::make_unique<CApplicationTree>();
    tesselsim::failHeapAllocation(static_cast<uint32_t>(n));
    bool thrown = false;
    try {
      tree->load(records());
    } catch (const oru::bad_allocation&) {
      thrown = true;
    }
    tesselsim::failHeapAllocation(0);
    // Throwing is one of the two accepted outcomes. Only a load that claims success has to prove
    // that its names can be found.
    if (thrown) continue;
    std::vector<std::u16string> names;
    {
      // Names are collected inside the hold and looked up after it ends, because a query that
      // takes the tree's lock itself must not run within a hold. Templates are skipped, as they
      // are not in the cache that the name lookup uses.
      CApplicationTree::SharedHolder hold(*tree);
      for (auto it = tree->begin(); tree->is_valid(it); ++it)
        if (!it->isTemplateApp()) names.push_back(solvik::vesk::CVeskUtils::utf8ToWString(it->getNameUtf8()));
    }
    for (const std::u16string& name : names) {
      CApplicationPtr found;
      EXPECT_TRUE(tree->findApplicationByName(found, name)) << "allocation " << n;
    }
    // The first allocation number that fails the check ends the loop, so the output is not flooded
    // by the same failure for later numbers.
    if (HasFailure()) break;
  }
}

// A lookup whose key cannot be made is out of memory, not "not found".
TEST_F(AppTreeTest, LookupWithoutMemoryForItsKeyThrows) {
  vesktest::buildAppSkeleton(records());
  CApplicationTree tree;
  tree.load(records());
  CApplicationPtr found;
  // The name is found once before the failure, so the exception below can only come from the
  // missing key memory and not from a missing application. The last lookup shows that the failure
  // left the cache usable.
  ASSERT_TRUE(tree.findApplicationByName(found, u"QXAppUntrusted"));
  tesselsim::failHeapAllocation(1);
  EXPECT_THROW(tree.findApplicationByName(found, u"QXAppUntrusted"), oru::bad_allocation);
  tesselsim::failHeapAllocation(0);
  EXPECT_TRUE(tree.findApplicationByName(found, u"QXAppUntrusted"));
}

// ---- cache and indexes ----

TEST_F(AppTreeTest, TemplatesAndLaunchChainsAreIndexedApart) {
  loadSkeleton();
  // The template is a node of the tree, yet the id lookup misses it; only the template map
  // answers. The reverse holds for an ordinary application such as the tool, which the template
  // map does not know.
  EXPECT_FALSE(tree().getItem(S::kSetup));
  CApplicationPtr setup;
  ASSERT_TRUE(tree().findTemplateApplication(setup, S::kSetup));
  EXPECT_EQ(setup->getId(), S::kSetup);
  EXPECT_FALSE(tree().findTemplateApplication(setup, S::kTool));
  EXPECT_EQ(idsOf(tree().launchChainIdsNoLock()), (std::vector<uint32_t>{S::kChain}));
  EXPECT_TRUE(contains(traceTexts(400), "vesk\tapptree: insert template app (appId=30)"));
}

TEST_F(AppTreeTest, ErasingADuplicateTemplateKeepsTheFirstInTheMap) {
  loadSkeleton();
  CApplicationPtr first;
  ASSERT_TRUE(tree().findTemplateApplication(first, S::kSetup));
  auto high = tree().findNodeNoLock(S::kHigh);
  // A second template with an id already in the map goes into the tree as a node, but the map
  // keeps the first item.
  auto second = tree().appendChild(high, makeApp(S::kSetup, S::kHigh, u"C:\\other-setup.exe", 0x10000));
  ASSERT_TRUE(linksHold(tree()));
  CApplicationPtr found;
  ASSERT_TRUE(tree().findTemplateApplication(found, S::kSetup));
  EXPECT_EQ(found, first);
  // Erasing by id alone would drop the first template's entry here. The entry may go only when it
  // holds the very item being erased, which is why the pointers are compared and not just the ids.
  tree().erase(second);
  ASSERT_TRUE(linksHold(tree()));
  ASSERT_TRUE(tree().findTemplateApplication(found, S::kSetup));
  EXPECT_EQ(found, first);
}

// A launch chain whose list entry cannot be made leaves the tree again, and its cache
// entry with it.
TEST_F(AppTreeTest, ApplicationThatCannotBeIndexedLeavesTheTreeAgain) {
  loadSkeleton();
  auto* low = tree().findNodeNoLock(S::kLow);
  // The list full to its capacity, so that the next entry needs a new block.
  const auto& list = tree().launchChainIdsNoLock();
  // Ids run upwards from 0x20000070, so the list has to fill up within the seven ids before
  // 0x20000077, which the failing insert uses.
  for (uint32_t id = 0x20000070; list.size() != list.capacity(); ++id)
    tree().appendChild(low, makeApp(id, S::kLow, u"C:\\chain.exe", 0x204001));
  // Both snapshots are taken after the filling, so they include the added chains and differ from
  // the final state only if the failed insert left something behind.
  const std::vector<uint32_t> before = preOrderIds();
  const std::vector<uint32_t> chains = idsOf(list);
  constexpr uint32_t kNewChain = 0x20000077;
  CApplicationPtr item = makeApp(kNewChain, S::kLow, u"C:\\chain.exe", 0x204001);
  winsim::failHeapAllocation(1);  // the list's block comes from the process heap
  // By the time the list entry fails, the node and the cache entry already exist. Both have to be
  // undone before the exception leaves, or the tree would hold a chain that the list does not
  // name.
  EXPECT_THROW(tree().appendChild(low, item), std::bad_alloc);
  winsim::failHeapAllocation(0);
  ASSERT_TRUE(linksHold(tree()));
  EXPECT_EQ(preOrderIds(), before);
  EXPECT_FALSE(tree().getItem(kNewChain));
  EXPECT_EQ(idsOf(tree().launchChainIdsNoLock()), chains);
}

// A template whose flag was cleared (here through a child's clearTemplateFlag) still
// leaves the template map when its node is erased: the map never answers with an item
// that is gone from the tree, and a later template with that id gets in.
TEST_F(AppTreeTest, ErasedTemplateLeavesTheMapWhateverItsFlagsNow) {
  constexpr uint32_t kTemplateGroup = 0x80000060;
  constexpr uint32_t kMember = 61;
  vesktest::buildAppSkeleton(records());
  addRecord(records(), kTemplateGroup, S::kLow, u"Templates", 0x10000);
  addRecord(records(), kMember, kTemplateGroup, u"C:\\member.exe");
  tree().load(records());
  CApplicationPtr group;
  ASSERT_TRUE(tree().findTemplateApplication(group, kTemplateGroup));
  // The call is given the member, but the flag disappears from the group above it. The group's
  // item now looks like an ordinary one while the template map still holds it.
  tree().clearTemplateFlag(itemOf(kMember));
  ASSERT_EQ(group->getFlags() & 0x10000u, 0u);

  // The node is found by walking the tree, since a template is not in the id index.
  CApplicationTree::Node* node = nullptr;
  for (auto it = tree().begin(); tree().is_valid(it); ++it)
    if (it->getId() == kTemplateGroup) node = it.node();
  ASSERT_TRUE(node);
  tree().erase(CApplicationTree::pre_order_iterator(node));
  ASSERT_TRUE(linksHold(tree()));
  // The member was below the erased group and went with it, so exactly the skeleton is left.
  EXPECT_EQ(preOrderIds(), S::preOrder());
  CApplicationPtr found;
  EXPECT_FALSE(tree().findTemplateApplication(found, kTemplateGroup));

  // A stale entry would keep this item out, because the map prefers the first template of an id.
  CApplicationPtr next = makeApp(kTemplateGroup, S::kHigh, u"Templates", 0x10000);
  tree().appendChild(tree().findNodeNoLock(S::kHigh), next);
  ASSERT_TRUE(tree().findTemplateApplication(found, kTemplateGroup));
  EXPECT_EQ(found, next);
}

TEST_F(AppTreeTest, ClearCachesEmptiesCacheMapAndList) {
  loadSkeleton();
  tesselsim::clearTrace();
  // Erasing the end position removes no node; it empties the lookup structures only. That is why
  // the ids below are still complete while the lookups by id find nothing.
  tree().erase(tree().end());
  EXPECT_EQ(traceTexts(400),
            (std::vector<std::string>{"vesk\tclean up tree items cache", "vesk\tapptree: clean up template apps"}));
  EXPECT_FALSE(tree().getItem(S::kExplorer));
  CApplicationPtr setup;
  EXPECT_FALSE(tree().findTemplateApplication(setup, S::kSetup));
  EXPECT_TRUE(tree().launchChainIdsNoLock().empty());
  EXPECT_EQ(preOrderIds(), S::preOrder());
}

// ---- trust levels and lookups ----

TEST_F(AppTreeTest, RestrictionGroupIsTheNearestTrustGroupName) {
  loadSkeleton();
  // A trust group has its own level, so Trusted gives 0 and Untrusted 3. The root has no trust
  // group above it, the template is outside the id index and 12345 does not exist; all three give
  // -1.
  struct Case {
    uint32_t id;
    int32_t level;
  } cases[] = {
      {S::kExplorer, 0}, {S::kNotepad, 0}, {S::kSystemTools, 0}, {S::kTrusted, 0}, {S::kOnlineGame, 1},
      {S::kGames, 1},    {S::kChain, 1},   {S::kTool, 2},        {S::kDropper, 3}, {S::kUntrusted, 3},
      {S::kRoot, -1},    {S::kSetup, -1},  {12345, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(levelOf(c.id), c.level) << std::hex << c.id;
  CApplicationPtr item;
  // 77 is no possible level. A hit replaces it, while a miss clears the item but leaves the level
  // as the caller set it.
  int32_t level = 77;
  ASSERT_TRUE(tree().getApplicationWithGroup(item, S::kNotepad, level));
  EXPECT_EQ(item->getId(), S::kNotepad);
  EXPECT_EQ(level, 0);
  level = 77;
  EXPECT_FALSE(tree().getApplicationWithGroup(item, 12345, level));
  EXPECT_FALSE(item);
  EXPECT_EQ(level, 77);
}

TEST_F(AppTreeTest, TrustGroupIdsAndGroupPaths) {
  loadSkeleton();
  EXPECT_EQ(tree().getTrustGroupId(0), S::kTrusted);
  EXPECT_EQ(tree().getTrustGroupId(1), S::kLow);
  EXPECT_EQ(tree().getTrustGroupId(2), S::kHigh);
  EXPECT_EQ(tree().getTrustGroupId(3), S::kUntrusted);
  // The path starts below the trust group, so Low itself has an empty one and Online gives
  // Games/Online. The extra name is appended as one more part, but it is dropped when there is no
  // trust level, as for the root with X.
  struct Case {
    uint32_t id;
    std::u16string extra;
    int32_t level;
    std::string path;
  } cases[] = {
      {S::kOnline, u"", 1, "Games/Online"},
      {S::kOnline, u"X", 1, "Games/Online/X"},
      {S::kLow, u"", 1, ""},
      {S::kSystemTools, u"", 0, "System Tools"},
      {S::kRoot, u"", -1, ""},
      {S::kRoot, u"X", -1, ""},
      {4242, u"", -1, ""},
  };
  for (const Case& c : cases) {
    // getGroupPath is called under a hold taken by the caller.
    CApplicationTree::SharedHolder hold(tree());
    AppGroupInfo group = tree().getGroupPath(c.id, c.extra);
    EXPECT_EQ(group.level, c.level) << std::hex << c.id;
    EXPECT_EQ(std::string(group.subGroupPath.view()), c.path) << std::hex << c.id;
  }
}

TEST_F(AppTreeTest, NameLookups) {
  loadSkeleton();
  CApplicationPtr item;
  ASSERT_TRUE(tree().findApplicationByName(item, u"C:\\Games\\chess.exe"));
  EXPECT_EQ(item->getId(), S::kChess);
  // A miss also resets the caller's pointer, so the chess item from the previous lookup does not
  // survive in it.
  EXPECT_FALSE(tree().findApplicationByName(item, u"C:\\Games\\checkers.exe"));
  EXPECT_FALSE(item);
  // Explorer and its launch chain share the name; the chain's entry is there too.
  ASSERT_TRUE(tree().findApplicationByName(item, u"C:\\Windows\\explorer.exe"));
  EXPECT_TRUE(item->getId() == S::kExplorer || item->getId() == S::kChain);
  EXPECT_TRUE(tree().hasAncestorNamed(S::kOnlineGame, u"Games"));
  EXPECT_TRUE(tree().hasAncestorNamed(S::kOnlineGame, u"Online"));
  EXPECT_FALSE(tree().hasAncestorNamed(S::kOnline, u"Online"));  // itself does not count
  // Ancestor names are compared with case, unlike the trust group names behind the trust level.
  EXPECT_FALSE(tree().hasAncestorNamed(S::kOnlineGame, u"games"));
  EXPECT_FALSE(tree().hasAncestorNamed(4242, u"Games"));
}

TEST_F(AppTreeTest, GroupApplicationsAndCounting) {
  loadSkeleton();
  // The null entry is there on purpose: the query has to replace what the list held, otherwise the
  // loop below would dereference it.
  std::deque<CApplicationPtr> apps{CApplicationPtr()};
  tree().getGroupApplications(S::kLow, apps);
  std::vector<uint32_t> ids;
  for (auto& app : apps) ids.push_back(app->getId());
  // Applications come in pre-order with the groups left out. The online game is in Games/Online
  // and therefore precedes chess, which is in Games itself. The launch chain is listed too.
  EXPECT_EQ(ids, (std::vector<uint32_t>{S::kOnlineGame, S::kChess, S::kUnzip, S::kChain}));
  tree().getGroupApplications(4242, apps);
  EXPECT_TRUE(apps.empty());
  CApplicationTree::SharedHolder hold(tree());
  auto low = tree().findNodeNoLock(S::kLow);
  EXPECT_EQ(tree().countApplications(0, low), 4u);
  // Mask 0 counts all four, the launch chain included. With 0x200000 the result is 3, the same
  // number the loader keeps for Low.
  EXPECT_EQ(tree().countApplications(0x200000, low), 3u);
  EXPECT_EQ(tree().countApplications(0x4000, low), 2u);  // unzip and the chain carry it
  EXPECT_EQ(tree().countApplications(0, nullptr), 0u);
}

// ---- counts ----

TEST_F(AppTreeTest, LoadCountsApplicationsButNotLaunchChains) {
  // The order is trust level 0 to 3. Explorer and notepad give 2, the online game, chess and unzip
  // give 3, the tool and the template give 2, and the dropper gives 1.
  loadSkeleton();
  // Templates are applications too; the launch chain below Low is not counted.
  EXPECT_EQ(counts(), (Counts{2, 3, 2, 1}));
}

TEST_F(AppTreeTest, LoadWithoutAnUntrustedGroupCountsZeroThere) {
  vesktest::AppRecordTreeBuilder(records())
      .group(S::kTrusted, S::kRoot, u"QXAppTrusted")
      .app(1, S::kTrusted, u"a.exe")
      .group(S::kHigh, S::kRoot, u"QXAppRestrictedHi")
      .app(2, S::kHigh, u"b.exe");
  tree().load(records());
  EXPECT_EQ(counts(), (Counts{1, 0, 1, 0}));
}

// A trust group spelled in another case: the byte compare of the group search misses
// it, the trust level (ignoring case) does not. The loader counts what the edits will
// uncount, so no count wraps below zero.
TEST_F(AppTreeTest, TrustGroupInAnotherCase) {
  vesktest::AppRecordTreeBuilder(records())
      .group(S::kTrusted, S::kRoot, u"qxappTRUSTED")
      .app(1, S::kTrusted, u"a.exe")
      .app(2, S::kTrusted, u"b.exe")
      .group(S::kUntrusted, S::kRoot, u"QXAppUntrusted");
  tree().load(records());
  EXPECT_EQ(counts(), (Counts{2, 0, 0, 0}));
  EXPECT_EQ(levelOf(1), 0);
  EXPECT_EQ(tree().getTrustGroupId(0), 0u);
  bool erased = false;
  // No group named exactly QXAppTrusted: nothing moves.
  EXPECT_FALSE(tree().changeApplicationParent(tree().getItem(1), AppGroupInfo(0, {}), false, erased));
  EXPECT_FALSE(erased);
  {
    // eraseApplication works under an exclusive hold taken by the caller. The hold ends before
    // counts(), which locks the tree itself.
    CApplicationTree::ExclusiveHolder hold(tree());
    tree().eraseApplication(1, erased);
    tree().eraseApplication(2, erased);
  }
  EXPECT_TRUE(erased);
  EXPECT_EQ(counts(), (Counts{0, 0, 0, 0}));
}

TEST_F(AppTreeTest, NoCountGoesBelowZero) {
  loadSkeleton();
  // A group renamed in place into a trust-group name moves its applications' level
  // under the counts' feet.
  itemOf(S::kGames)->setName(u"QXAppUntrusted");
  // Chess and the online game were counted at level 1 during the load but now report level 3, so
  // erasing them uncounts at the wrong level.
  ASSERT_EQ(levelOf(S::kChess), 3);
  bool erased = false;
  CApplicationTree::ExclusiveHolder hold(tree());
  tree().eraseApplication(S::kChess, erased);
  tree().eraseApplication(S::kOnlineGame, erased);
  // Level 3 held 1: the first erase takes it to 0, and the second has to stop there. Level 1 keeps
  // its 3, although two of those applications are gone.
  EXPECT_EQ(tree().getApplicationCountsNoLock(), (Counts{2, 3, 2, 0}));
}

TEST_F(AppTreeTest, CountsFollowInsertsErasesAndMoves) {
  loadSkeleton();
  bool erased = false;
  {
    CApplicationTree::ExclusiveHolder hold(tree());
    tree().addApplication(makeApp(50, S::kUntrusted, u"C:\\new.exe"));
    EXPECT_EQ(tree().getApplicationCountsNoLock(), (Counts{2, 3, 2, 2}));
    // Without an existing parent the application is not inserted. It is traced and the counts stay
    // as they were.
    tree().addApplication(makeApp(51, 4242, u"C:\\orphan.exe"));
    EXPECT_EQ(tree().getApplicationCountsNoLock(), (Counts{2, 3, 2, 2}));
    tree().eraseApplication(S::kTool, erased);
    EXPECT_TRUE(erased);
    EXPECT_EQ(tree().getApplicationCountsNoLock(), (Counts{2, 3, 1, 2}));
    // The loaded launch chain was never counted, so erasing it changes nothing.
    tree().eraseApplication(S::kChain, erased);
    EXPECT_EQ(tree().getApplicationCountsNoLock(), (Counts{2, 3, 1, 2}));
  }
  EXPECT_EQ(traceTexts(300), (std::vector<std::string>{"vesk\tcan not find parent: 4242"}));
  ASSERT_TRUE(linksHold(tree()));

  // An application from level 0 to level 2.
  erased = false;
  // Notepad leaves level 0 (2 to 1) and joins level 2 (1 to 2). Moving an application reports
  // erased, while the group move further down does not.
  EXPECT_TRUE(tree().changeApplicationParent(tree().getItem(S::kNotepad), AppGroupInfo(2, {}), false, erased));
  EXPECT_TRUE(erased);
  EXPECT_EQ(counts(), (Counts{1, 3, 2, 2}));
  // A group with two applications from level 1 to level 3.
  erased = false;
  EXPECT_TRUE(tree().changeApplicationParent(tree().getItem(S::kGames), AppGroupInfo(3, {}), false, erased));
  EXPECT_FALSE(erased);
  // The group itself is not counted, but its two applications are: level 1 goes from 3 to 1 and
  // level 3 from 2 to 4.
  EXPECT_EQ(counts(), (Counts{1, 1, 2, 4}));
  EXPECT_EQ(levelOf(S::kOnlineGame), 3);
  EXPECT_EQ(tree().getItem(S::kGames)->getParentId(), S::kUntrusted);
  ASSERT_TRUE(linksHold(tree()));
}

TEST_F(AppTreeTest, LaunchChainsLeaveTheCountsAlone) {
  loadSkeleton();
  const Counts before = counts();
  // Creating, moving and erasing a chain are checked in turn. If only one of them touched the
  // counts, a later edit would leave a count one too high or too low.
  CApplicationPtr chain = tree().createLaunchChainApp(chainOf({S::kChess, S::kUnzip}), S::kHigh, 2);
  ASSERT_TRUE(chain);
  EXPECT_EQ(counts(), before);
  bool erased = false;
  EXPECT_TRUE(tree().changeApplicationParent(chain, AppGroupInfo(3, {}), false, erased));
  EXPECT_EQ(counts(), before);
  {
    CApplicationTree::ExclusiveHolder hold(tree());
    tree().eraseApplication(chain->getId(), erased);
  }
  EXPECT_EQ(counts(), before);
  ASSERT_TRUE(linksHold(tree()));
}

// ---- moves ----

TEST_F(AppTreeTest, MoveCreatesMissingSubGroupsWithNewGroupIds) {
  vesktest::buildAppSkeleton(records());
  // High gets its own Games group but no Online below it. The move must reuse the first and create
  // only the second, even though a Games/Online already exists below Low.
  addRecord(records(), 0x80000020, S::kHigh, u"Games");
  tree().load(records());
  tesselsim::clearTrace();
  bool erased = false;
  AppGroupInfo target(2, oru::string_t("Games/Online"));
  ASSERT_TRUE(tree().changeApplicationParent(tree().getItem(S::kTool), target, true, erased));
  ASSERT_TRUE(linksHold(tree()));
  CApplicationPtr tool = tree().getItem(S::kTool);
  // The new group is reached through the tool's parent id, because its name alone would also fit
  // the Online below Low.
  auto online = tree().findNodeNoLock(tool->getParentId());
  ASSERT_TRUE(online);
  const uint32_t onlineId = online->data->getId();
  // The new number 0x21 follows 0x20 of the Games group added above, and the two top bits are set,
  // whereas the groups from the records have only the topmost one.
  EXPECT_EQ(onlineId, 0xC0000021u);
  EXPECT_EQ(onlineId & 0xC0000000u, 0xC0000000u);
  EXPECT_EQ(online->data->getParentId(), 0x80000020u);
  // The item's parent id and the node's parent link are stored separately, so both are checked.
  EXPECT_EQ(online->parent->data->getId(), 0x80000020u);
  // Online's default group is its parent's position; the tool's is the target.
  AppGroupInfo onlineGroup = online->data->getGroupInfo();
  EXPECT_EQ(onlineGroup.level, 2);
  EXPECT_EQ(std::string(onlineGroup.subGroupPath.view()), "Games");
  AppGroupInfo toolGroup = tool->getGroupInfo();
  EXPECT_EQ(toolGroup.level, 2);
  EXPECT_EQ(std::string(toolGroup.subGroupPath.view()), "Games/Online");
  // Made through the record constructor, which logs.
  EXPECT_TRUE(contains(traceTexts(400), "vesk\tCApplication::update: id: -1073741791, parentId: -2147483616, name: Online"));
  EXPECT_EQ(levelOf(S::kTool), 2);
  // The old Online below Low is untouched.
  EXPECT_EQ(tree().getItem(S::kOnline)->getParentId(), S::kGames);
}

TEST_F(AppTreeTest, MoveIntoTheGroupItIsInTakesHashAndFlags) {
  loadSkeleton();
  CApplicationPtr copy = tree().getItem(S::kChess)->clone();
  copy->setFlags(0x123);
  copy->setHash(0x9999);
  tesselsim::clearTrace();
  bool erased = false;
  // False means that nothing was moved, not that nothing changed: the flags and the hash of the
  // copy are still taken over into the tree's item.
  EXPECT_FALSE(tree().changeApplicationParent(copy, AppGroupInfo(1, oru::string_t("Games")), true, erased));
  EXPECT_FALSE(erased);
  EXPECT_EQ(traceTexts(400),
            (std::vector<std::string>{
                "vesk\tCApplicationTree::changeApplicationParent: app already in this group",
                "vesk\tCApplicationTree::changeApplicationParent: flags are differ (old = 0x0 new = 0x123), need update"}));
  CApplicationPtr inTree = tree().getItem(S::kChess);
  // The tree keeps its own item here. Only a real move puts the caller's item in its place.
  EXPECT_NE(inTree, copy);
  EXPECT_EQ(inTree->getFlags(), 0x123u);
  EXPECT_EQ(inTree->getHash(), 0x9999u);
  // The default group is not touched.
  EXPECT_EQ(std::string(inTree->getGroupInfo().subGroupPath.view()), "Games");
}

TEST_F(AppTreeTest, MovedApplicationItemReplacesTheTreesItem) {
  loadSkeleton();
  CApplicationPtr copy = tree().getItem(S::kUnzip)->clone();
  bool erased = false;
  ASSERT_TRUE(tree().moveApplicationToGroup(copy, S::kOnline, u"", true, erased));
  EXPECT_TRUE(erased);
  EXPECT_EQ(tree().getItem(S::kUnzip), copy);
  EXPECT_EQ(copy->getParentId(), S::kOnline);
  AppGroupInfo group = copy->getGroupInfo();
  EXPECT_EQ(group.level, 1);
  EXPECT_EQ(std::string(group.subGroupPath.view()), "Games/Online");
  // The move stays within level 1, so the application is uncounted and counted again: 3 - 1 + 1 =
  // 3.
  EXPECT_EQ(counts(), (Counts{2, 3, 2, 1}));
  ASSERT_TRUE(linksHold(tree()));
}

TEST_F(AppTreeTest, MoveIntoItsOwnSubtreeIsRefused) {
  loadSkeleton();
  const std::vector<std::string> before = writtenBack();
  const Counts countsBefore = counts();
  // In each case the target is the moved node itself or lies below it. Carrying out such a move
  // would cut the subtree off from the root or close it into a ring.
  struct Case {
    const char* what;
    uint32_t id;
    AppGroupInfo target;
  } cases[] = {
      {"a descendant", S::kGames, AppGroupInfo(1, oru::string_t("Games/Online"))},
      {"a new group below a descendant", S::kGames, AppGroupInfo(1, oru::string_t("Games/Online/New"))},
      {"itself", S::kGames, AppGroupInfo(1, oru::string_t("Games"))},
      {"a trust group into itself", S::kLow, AppGroupInfo(1, oru::string_t("Games"))},
      {"the root below a trust group", S::kRoot, AppGroupInfo(0, {})},
  };
  for (const Case& c : cases) {
    bool erased = false;
    EXPECT_FALSE(tree().changeApplicationParent(tree().getItem(c.id), c.target, true, erased)) << c.what;
    EXPECT_FALSE(erased) << c.what;
    ASSERT_TRUE(linksHold(tree())) << c.what;
    // The comparison also covers the case with the missing group New: the refusal has to come
    // before sub-groups are created, or an empty New would remain.
    EXPECT_EQ(writtenBack(), before) << c.what;
    EXPECT_EQ(counts(), countsBefore) << c.what;
  }
  // The same through the group id: a group that carries its own path.
  bool erased = false;
  EXPECT_FALSE(tree().moveApplicationToGroup(tree().getItem(S::kGames), S::kOnline, u"", true, erased));
  EXPECT_EQ(writtenBack(), before);
}

// A template's node is outside the id index: a move is refused and nothing changes,
// whether the item still carries the mark or is a copy whose mark was taken off.
TEST_F(AppTreeTest, MoveOfATemplateIsRefused) {
  loadSkeleton();
  CApplicationPtr setup;
  ASSERT_TRUE(tree().findTemplateApplication(setup, S::kSetup));
  CApplicationPtr unmarked = setup->clone();
  unmarked->clearFlags(solvik::vesk::kAppFlagTemplate);
  const std::vector<std::string> before = writtenBack();
  const Counts countsBefore = counts();
  for (const CApplicationPtr& item : {setup, unmarked}) {
    bool erased = false;
    // Games/New does not exist, so a refusal that came too late would leave a new group in the
    // written records.
    EXPECT_FALSE(tree().changeApplicationParent(item, AppGroupInfo(1, oru::string_t("Games/New")), true, erased));
    EXPECT_FALSE(erased);
    EXPECT_EQ(writtenBack(), before);
    EXPECT_EQ(counts(), countsBefore);
    const std::vector<uint32_t> ids = preOrderIds();
    // The unmarked copy looks like an ordinary application. Inserting it would give the tree a
    // second node with the template's id, so exactly one is expected.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), S::kSetup), 1);
  }
  CApplicationPtr still;
  ASSERT_TRUE(tree().findTemplateApplication(still, S::kSetup));
  EXPECT_EQ(still, setup);
}

TEST_F(AppTreeTest, MoveWithoutTheTrustGroupNodeIsRefused) {
  vesktest::AppRecordTreeBuilder(records()).group(S::kTrusted, S::kRoot, u"QXAppTrusted").app(1, S::kTrusted, u"a.exe");
  tree().load(records());
  bool erased = false;
  // Level 3 is a proper level, but these records have no group for it; -1 is no level at all. Both
  // are refused and the application stays below Trusted.
  EXPECT_FALSE(tree().changeApplicationParent(tree().getItem(1), AppGroupInfo(3, {}), false, erased));
  EXPECT_FALSE(tree().changeApplicationParent(tree().getItem(1), AppGroupInfo(-1, {}), false, erased));
  EXPECT_EQ(tree().getItem(1)->getParentId(), S::kTrusted);
  EXPECT_EQ(tree().getTrustGroupId(3), 0u);
}

}  // namespace
}  // namespace treetest
