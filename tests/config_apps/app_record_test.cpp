// The application record: layout, slot table, deep copy with holder links, growth of
// the children vector, the tree operations and their failure codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/records/cAppRecordItem.h"
#include "config/records/cApplication.h"
#include "config/records/move_bytes.h"
#include "app_fixture.h"

namespace {

using solvik::vesk::cAppRecordItem;
using solvik::vesk::cApplication;
using solvik::vesk::moveBytes;
using vesktest::AppRecordSpec;
using vesktest::AppRecordTreeBuilder;
using vesktest::AppSkeleton;
using vesktest::recordTreeLines;
using vesktest::specOf;
using vesktest::wrongHolderLinks;

ptrdiff_t offsetIn(const void* record, const void* field) {
  return static_cast<const char*>(field) - static_cast<const char*>(record);
}

TEST(AppRecordLayout, FieldsSitAtTheirOffsets) {
  cApplication r;
  EXPECT_EQ(offsetIn(&r, &r.id), 8);
  EXPECT_EQ(offsetIn(&r, &r.parentId), 12);
  EXPECT_EQ(offsetIn(&r, &r.children), 16);
  EXPECT_EQ(offsetIn(&r, &r.holder), 28);
  EXPECT_EQ(offsetIn(&r, &r.flags), 32);
  EXPECT_EQ(offsetIn(&r, &r.hash), 40);
  EXPECT_EQ(offsetIn(&r, &r.m_sName), 48);
  EXPECT_EQ(offsetIn(&r, &r.sInfo), 60);
  EXPECT_EQ(offsetIn(&r, &r.groupPath), 72);
  EXPECT_EQ(offsetIn(&r, &r.items), 84);
  EXPECT_EQ(offsetIn(&r, &r.launchChain), 96);
  EXPECT_EQ(r.header(), 1u);
  cAppRecordItem item;
  EXPECT_EQ(offsetIn(&item, &item.firstValue), 8);
  EXPECT_EQ(offsetIn(&item, &item.secondValue), 12);
  EXPECT_EQ(offsetIn(&item, &item.values), 16);
  EXPECT_EQ(item.header(), 1u);
  // Records in a vector stay 8-aligned (the 64-bit fields on 8-byte offsets).
  cApplication several[3];
  for (auto& each : several) EXPECT_EQ(reinterpret_cast<uintptr_t>(&each.flags) % 8, 0u);
}

struct MoveCase {
  const char* what;
  int to;
  int from;
  uint32_t count;
  const char* expected;
};

TEST(MoveBytes, CopiesLikeAMemoryMoveInBothOverlapDirections) {
  const MoveCase cases[] = {
      {"destination below the source, overlapping", 0, 2, 5, "2345656789"},
      {"destination inside the source range", 2, 0, 5, "0101234789"},
      {"destination one past the source start", 1, 0, 9, "0012345678"},
      {"apart", 6, 0, 3, "0123450129"},
      {"nothing for a count of 0", 0, 5, 0, "0123456789"},
      {"onto itself", 3, 3, 4, "0123456789"},
  };
  for (const MoveCase& c : cases) {
    char buffer[11] = "0123456789";
    moveBytes(buffer + c.to, buffer + c.from, c.count);
    EXPECT_STREQ(buffer, c.expected) << c.what;
  }
}

class AppRecordTest : public vesktest::AppRecordsTest {};

TEST_F(AppRecordTest, SlotTableAnswersForBothTypes) {
  cApplication app;
  cAppRecordItem item;
  tessel::IRecord* a = &app;
  tessel::IRecord* i = &item;
  EXPECT_EQ(a->getIID(), 0xBF8D1300u);
  EXPECT_EQ(i->getIID(), 0xBF8D3E00u);
  EXPECT_TRUE(a->isBasedOn(0xBF8D1300u));
  EXPECT_TRUE(a->isBasedOn(0xFFFFFFFFu));
  EXPECT_FALSE(a->isBasedOn(0xBF8D3E00u));
  EXPECT_TRUE(i->isBasedOn(0xBF8D3E00u));
  EXPECT_TRUE(i->isBasedOn(0xFFFFFFFFu));
  EXPECT_FALSE(i->isBasedOn(0xBF8D1300u));
  EXPECT_EQ(a->getSize(), 112u);
  EXPECT_EQ(i->getSize(), 28u);
  EXPECT_EQ(a->slot5(), 0u);
  EXPECT_EQ(a->slot10(), 0u);
  EXPECT_EQ(i->slot11(), 0u);
}

struct AssignCase {
  const char* what;
  bool otherType;
  bool strict;
  bool checkOnly;
  tessel::result_t result;
  bool copied;
};

TEST_F(AppRecordTest, AssignChecksTheSourceTypeAndCanOnlyCheck) {
  const AssignCase cases[] = {
      {"another type", true, false, false, 0x8000005D, false},
      {"another type, strict", true, true, false, 0x800000C0, false},
      {"another type, check only", true, false, true, 0x8000005D, false},
      {"same type, check only", false, false, true, 0, false},
      {"same type", false, false, false, 0, true},
  };
  for (const AssignCase& c : cases) {
    cApplication source;
    vesktest::fillAppRecord(source, vesktest::appSpec(5, 0x80000003, u"C:\\a.exe", 0x2));
    cAppRecordItem otherType;
    cApplication target;
    vesktest::fillAppRecord(target, vesktest::appSpec(9, 0, u"old"));
    const tessel::IRecord* from = c.otherType ? static_cast<const tessel::IRecord*>(&otherType) : &source;
    EXPECT_EQ(static_cast<tessel::IRecord&>(target).assign(from, c.strict, c.checkOnly), c.result) << c.what;
    EXPECT_EQ(target.id, c.copied ? 5u : 9u) << c.what;
    EXPECT_EQ(vesktest::textOf(target.m_sName), c.copied ? u"C:\\a.exe" : u"old") << c.what;
  }
  cAppRecordItem item;
  cApplication app;
  EXPECT_EQ(static_cast<tessel::IRecord&>(item).assign(&app, false, false), 0x8000005Du);
  EXPECT_EQ(static_cast<tessel::IRecord&>(item).assign(&app, true, false), 0x800000C0u);
  EXPECT_EQ(static_cast<tessel::IRecord&>(item).assign(nullptr, false, false), 0x80000046u);
}

TEST_F(AppRecordTest, ItemRecordCopiesItsValues) {
  cAppRecordItem source;
  source.firstValue = 3;
  source.secondValue = 4;
  source.values.push_back(10);
  source.values.push_back(11);
  cAppRecordItem copy(source);
  EXPECT_EQ(copy.firstValue, 3u);
  EXPECT_EQ(copy.secondValue, 4u);
  ASSERT_EQ(copy.values.size(), 2u);
  EXPECT_EQ(copy.values[1], 11u);
  cAppRecordItem assigned;
  EXPECT_EQ(assigned.assign(&source, false, true), 0u);
  EXPECT_TRUE(assigned.values.empty());
  EXPECT_EQ(assigned.assign(&source, false, false), 0u);
  EXPECT_EQ(assigned.values.size(), 2u);
}

TEST_F(AppRecordTest, CopyOfASkeletonIsEqualWithLinksIntoTheNewTree) {
  cApplication original;
  vesktest::buildAppSkeleton(original);
  EXPECT_TRUE(wrongHolderLinks(original).empty());
  cApplication copy(original);
  EXPECT_EQ(recordTreeLines(copy), recordTreeLines(original));
  EXPECT_TRUE(wrongHolderLinks(copy).empty());
  // Items come back unchanged.
  const cApplication* game = cApplication::findById(copy, AppSkeleton::kOnlineGame);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(specOf(*game).items, specOf(*cApplication::findById(original, AppSkeleton::kOnlineGame)).items);
}

TEST_F(AppRecordTest, SubtreeCopiedOutAndAssignedIntoAnotherTreeLinksIntoThatTree) {
  cApplication first;
  vesktest::buildAppSkeleton(first);
  const cApplication* low = cApplication::findById(first, AppSkeleton::kLow);
  ASSERT_NE(low, nullptr);
  cApplication out(*low);  // copied out of the tree

  cApplication second;
  AppRecordTreeBuilder(second).group(0x80000020, AppSkeleton::kRoot, u"Target");
  cApplication& target = second.children[0];
  EXPECT_EQ(target.assign(&out, false, false), 0u);
  EXPECT_EQ(recordTreeLines(target), recordTreeLines(*low));
  EXPECT_TRUE(wrongHolderLinks(second).empty());
  // Every copied child's link points into the new tree, none into the old one.
  const cApplication* games = cApplication::findById(target, AppSkeleton::kGames);
  ASSERT_NE(games, nullptr);
  EXPECT_EQ(games->holder, &target);
  EXPECT_EQ(games->children[0].holder, games);
  // Both sit below the root: the parent id stays, and so does the record's own link.
  EXPECT_EQ(target.holder, &second);
}

TEST_F(AppRecordTest, CopyOfALooseRecordLeavesLinksAsTheSourceHadThem) {
  // A record outside any tree whose first child carries no link: the copy sets none.
  cApplication loose;
  vesktest::fillAppRecord(loose, vesktest::appSpec(0x80000030, 0x80000003, u"Loose"));
  cApplication child;
  vesktest::fillAppRecord(child, vesktest::appSpec(7, 0x80000030, u"c.exe"));
  ASSERT_EQ(cApplication::appendChildRecord(loose, child), 0u);
  loose.children[0].holder = nullptr;
  cApplication copy(loose);
  ASSERT_EQ(copy.children.size(), 1u);
  EXPECT_EQ(copy.children[0].holder, nullptr);
  // With the link present the copy points its own children at itself.
  loose.children[0].holder = &loose;
  cApplication linked(loose);
  EXPECT_EQ(linked.children[0].holder, &linked);
}

TEST_F(AppRecordTest, AssignMatchesTheChildCountBothWays) {
  cApplication three;
  AppRecordTreeBuilder b(three);
  b.app(1, AppSkeleton::kRoot, u"a").app(2, AppSkeleton::kRoot, u"b").app(3, AppSkeleton::kRoot, u"c");
  cApplication one;
  AppRecordTreeBuilder(one).app(9, AppSkeleton::kRoot, u"z");

  cApplication grown(one);
  EXPECT_EQ(grown.assign(&three, false, false), 0u);
  EXPECT_EQ(recordTreeLines(grown), recordTreeLines(three));
  EXPECT_TRUE(wrongHolderLinks(grown).empty());

  cApplication shrunk(three);
  EXPECT_EQ(shrunk.assign(&one, false, false), 0u);
  EXPECT_EQ(recordTreeLines(shrunk), recordTreeLines(one));
}

TEST_F(AppRecordTest, HolderLinkIsKeptWhileTheParentIdStays) {
  cApplication tree;
  AppRecordTreeBuilder(tree).app(1, AppSkeleton::kRoot, u"a");
  cApplication& slot = tree.children[0];
  ASSERT_EQ(slot.holder, &tree);
  cApplication sameParent;
  vesktest::fillAppRecord(sameParent, vesktest::appSpec(2, AppSkeleton::kRoot, u"b"));
  EXPECT_EQ(slot.assign(&sameParent, false, false), 0u);
  EXPECT_EQ(slot.holder, &tree);
  cApplication otherParent;
  vesktest::fillAppRecord(otherParent, vesktest::appSpec(3, 0x80000003, u"c"));
  EXPECT_EQ(slot.assign(&otherParent, false, false), 0u);
  EXPECT_EQ(slot.holder, nullptr);
}

TEST_F(AppRecordTest, ChildrenGrowToTwiceAndTwoMovingRecordsAndRelinkingBelow) {
  cApplication parent;
  vesktest::fillAppRecord(parent, vesktest::appSpec(0x80000003, AppSkeleton::kRoot, u"QXAppTrusted"));
  std::vector<uint32_t> capacities;
  for (uint32_t i = 1; i <= 15; ++i) {
    // Each child brings a child of its own, whose link must follow its holder's move.
    cApplication child;
    vesktest::fillAppRecord(child, vesktest::appSpec(0x80000100 + i, 0x80000003, u"group"));
    cApplication grandchild;
    vesktest::fillAppRecord(grandchild, vesktest::appSpec(i, 0x80000100 + i, u"app.exe"));
    ASSERT_EQ(cApplication::appendChildRecord(child, grandchild), 0u);
    ASSERT_EQ(cApplication::appendChildRecord(parent, child), 0u);
    capacities.push_back(parent.children.capacity());
    ASSERT_TRUE(wrongHolderLinks(parent).empty()) << "after " << i;
  }
  EXPECT_EQ(capacities, (std::vector<uint32_t>{2, 2, 6, 6, 6, 6, 14, 14, 14, 14, 14, 14, 14, 14, 30}));
  EXPECT_EQ(parent.children.byteSize(), 15u * 112u);
  for (uint32_t i = 0; i < 15; ++i) {
    EXPECT_EQ(parent.children[i].id, 0x80000101 + i);
    EXPECT_EQ(parent.children[i].children[0].id, i + 1);
  }
}

TEST_F(AppRecordTest, FindByIdEdges) {
  cApplication tree;
  vesktest::buildAppSkeleton(tree);
  // A record with id 0 is never found.
  AppRecordTreeBuilder extra(tree);
  cApplication zero;
  vesktest::fillAppRecord(zero, vesktest::appSpec(0, AppSkeleton::kRoot, u"zero"));
  ASSERT_EQ(cApplication::appendChildRecord(tree, zero), 0u);
  EXPECT_EQ(cApplication::findById(tree, 0), nullptr);

  cApplication* parent = nullptr;
  EXPECT_EQ(cApplication::findById(tree, AppSkeleton::kRoot, &parent), &tree);
  EXPECT_EQ(parent, nullptr);

  parent = nullptr;
  cApplication* game = cApplication::findById(tree, AppSkeleton::kOnlineGame, &parent);
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->id, AppSkeleton::kOnlineGame);
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->id, AppSkeleton::kOnline);  // the direct holder, not an upper level

  cApplication preset;
  parent = &preset;
  EXPECT_NE(cApplication::findById(tree, AppSkeleton::kChess, &parent), nullptr);
  EXPECT_EQ(parent, &preset);  // a parent already given is not overwritten

  EXPECT_EQ(cApplication::findById(tree, 12345), nullptr);
  const cApplication& constTree = tree;
  EXPECT_EQ(cApplication::findById(constTree, AppSkeleton::kDropper)->id, AppSkeleton::kDropper);
}

TEST_F(AppRecordTest, InsertRecordPlacesByParentId) {
  cApplication tree;
  vesktest::buildAppSkeleton(tree);

  // The root's stand-in renames the destination and appends nothing.
  cApplication rootStandIn;
  vesktest::fillAppRecord(rootStandIn, vesktest::appSpec(AppSkeleton::kRoot, AppSkeleton::kRoot, u"Renamed"));
  const uint32_t topLevel = tree.children.size();
  EXPECT_EQ(cApplication::insertRecord(tree, rootStandIn), 0u);
  EXPECT_EQ(vesktest::textOf(tree.m_sName), u"Renamed");
  EXPECT_EQ(tree.children.size(), topLevel);

  cApplication top;
  vesktest::fillAppRecord(top, vesktest::appSpec(0x80000040, AppSkeleton::kRoot, u"Top"));
  EXPECT_EQ(cApplication::insertRecord(tree, top), 0u);
  EXPECT_EQ(tree.children.back().id, 0x80000040u);
  EXPECT_EQ(tree.children.back().holder, &tree);

  cApplication deep;
  vesktest::fillAppRecord(deep, vesktest::appSpec(50, AppSkeleton::kOnline, u"C:\\deep.exe"));
  EXPECT_EQ(cApplication::insertRecord(tree, deep), 0u);
  cApplication* holder = nullptr;
  ASSERT_NE(cApplication::findById(tree, 50, &holder), nullptr);
  EXPECT_EQ(holder->id, AppSkeleton::kOnline);
  EXPECT_TRUE(wrongHolderLinks(tree).empty());

  cApplication orphan;
  vesktest::fillAppRecord(orphan, vesktest::appSpec(51, 0x80000999, u"C:\\orphan.exe"));
  std::vector<std::string> before = recordTreeLines(tree);
  EXPECT_EQ(cApplication::insertRecord(tree, orphan), 0x8000004Cu);
  EXPECT_EQ(recordTreeLines(tree), before);
}

TEST_F(AppRecordTest, LinksOfOutsideRecordsAreNeverFollowed) {
  // Whatever word an outside record carries as its link, nothing reads through it.
  cApplication outside;
  vesktest::buildAppSkeleton(outside);
  auto* junk = reinterpret_cast<cApplication*>(uintptr_t{0x00000010});
  std::vector<cApplication*> all;
  for (uint32_t id : AppSkeleton::preOrder()) all.push_back(cApplication::findById(outside, id));
  for (cApplication* r : all) r->holder = junk;

  cApplication copy(outside);
  EXPECT_EQ(recordTreeLines(copy), recordTreeLines(outside));
  EXPECT_TRUE(wrongHolderLinks(copy).empty());

  cApplication tree;
  AppRecordTreeBuilder(tree).group(0x80000003, AppSkeleton::kRoot, u"QXAppTrusted");
  cApplication& low = *cApplication::findById(outside, AppSkeleton::kLow);
  EXPECT_EQ(cApplication::appendChildRecord(tree.children[0], low), 0u);
  EXPECT_TRUE(wrongHolderLinks(tree).empty());
}

TEST_F(AppRecordTest, CopyFromOwnSubtreeOrIntoOwnSubtreeIsSafe) {
  cApplication tree;
  vesktest::buildAppSkeleton(tree);
  cApplication expectedLow(*cApplication::findById(tree, AppSkeleton::kLow));

  // A record assigned from its own descendant becomes a copy of it.
  cApplication& low = *cApplication::findById(tree, AppSkeleton::kLow);
  EXPECT_EQ(low.assign(cApplication::findById(tree, AppSkeleton::kGames), false, false), 0u);
  EXPECT_EQ(low.id, AppSkeleton::kGames);
  EXPECT_EQ(recordTreeLines(low), recordTreeLines(*cApplication::findById(expectedLow, AppSkeleton::kGames)));

  // A record appended below its own parent while the parent's vector is full, and a
  // record appended into its own subtree.
  cApplication small;
  AppRecordTreeBuilder(small).app(1, AppSkeleton::kRoot, u"a").app(2, AppSkeleton::kRoot, u"b");
  ASSERT_EQ(small.children.size(), small.children.capacity());
  EXPECT_EQ(cApplication::appendChildRecord(small, small.children[0]), 0u);
  ASSERT_EQ(small.children.size(), 3u);
  EXPECT_EQ(small.children[2].id, 1u);
  EXPECT_EQ(cApplication::appendChildRecord(small.children[1], small), 0u);
  EXPECT_EQ(small.children[1].children[0].children.size(), 3u);
  EXPECT_TRUE(wrongHolderLinks(small).empty());
}

TEST_F(AppRecordTest, ResetThroughTheDescriptorKeepsTheHeader) {
  cApplication tree;
  vesktest::buildAppSkeleton(tree);
  tree.setHeader(7);
  EXPECT_EQ(static_cast<tessel::IRecord&>(tree).reset(), 0u);
  EXPECT_EQ(tree.header(), 7u);
  EXPECT_EQ(tree.id, 0u);
  EXPECT_TRUE(tree.children.empty());
  EXPECT_TRUE(tree.m_sName.empty());
}

// ---- failure codes ----

AppRecordSpec fullSpec() {
  AppRecordSpec s = vesktest::appSpec(77, 0x80000005, u"C:\\Program Files\\Some Vendor\\long-application-name.exe", 0x204001);
  s.hash = 0xABCDEF0123456789ull;
  s.info = u"cloud answer,/Signer Incorporated,/Version Text Of The Image";
  s.groupPath = u"QXAppRestrictedLow/Games/Online/And/Deeper";
  s.launchChain = {1, 2, 3, 4, 5};
  s.items = {{1, 2, {3, 4}}};
  return s;
}

TEST_F(AppRecordTest, AssignReturnsTheFirstHeapFailureAndCopiesTheRest) {
  const AppRecordSpec source = fullSpec();
  cApplication from;
  ASSERT_EQ(vesktest::fillAppRecord(from, source), 0u);
  // The allocations of the copy in order: name, info, group path, items block, the
  // item's values, launch chain. The n-th failing leaves that field as it was.
  for (uint32_t n = 1; n <= 6; ++n) {
    cApplication to;
    AppRecordSpec old = vesktest::appSpec(1, 0, u"o");
    old.info = u"i";
    old.groupPath = u"g";
    ASSERT_EQ(vesktest::fillAppRecord(to, old), 0u);
    tesselsim::failHeapAllocation(n);
    EXPECT_EQ(to.assign(&from, false, false), 0x80000041u) << "allocation " << n;
    tesselsim::failHeapAllocation(0);
    AppRecordSpec got = specOf(to);
    AppRecordSpec want = source;
    if (n == 1) want.name = old.name;
    if (n == 2) want.info = old.info;
    if (n == 3) want.groupPath = old.groupPath;
    if (n == 4) want.items = old.items;
    if (n == 5) want.items = {{1, 2, {}}};
    if (n == 6) want.launchChain = old.launchChain;
    EXPECT_EQ(got, want) << "allocation " << n;
  }
  cApplication to;
  tesselsim::failHeapAllocation(7);
  EXPECT_EQ(to.assign(&from, false, false), 0u);
  tesselsim::failHeapAllocation(0);
  EXPECT_EQ(specOf(to), source);
}

TEST_F(AppRecordTest, TreeOperationsReturnTheFirstHeapFailure) {
  cApplication tree;
  AppRecordTreeBuilder(tree).app(1, AppSkeleton::kRoot, u"a").app(2, AppSkeleton::kRoot, u"b");
  ASSERT_EQ(tree.children.size(), tree.children.capacity());
  cApplication record;
  ASSERT_EQ(vesktest::fillAppRecord(record, fullSpec()), 0u);
  record.parentId = AppSkeleton::kRoot;

  // The children vector cannot grow: nothing is appended.
  std::vector<std::string> before = recordTreeLines(tree);
  tesselsim::failHeapAllocation(1);
  EXPECT_EQ(cApplication::appendChildRecord(tree, record), 0x80000041u);
  tesselsim::failHeapAllocation(1);
  EXPECT_EQ(cApplication::insertRecord(tree, record), 0x80000041u);
  tesselsim::failHeapAllocation(0);
  EXPECT_EQ(recordTreeLines(tree), before);

  // The new slot is there but its name cannot be copied: appended, the rest copied.
  tesselsim::failHeapAllocation(2);
  EXPECT_EQ(cApplication::insertRecord(tree, record), 0x80000041u);
  tesselsim::failHeapAllocation(0);
  ASSERT_EQ(tree.children.size(), 3u);
  AppRecordSpec want = specOf(record);
  want.name.clear();
  EXPECT_EQ(specOf(tree.children[2]), want);
  EXPECT_TRUE(wrongHolderLinks(tree).empty());

  // The root's stand-in whose name cannot be copied.
  cApplication rootStandIn;
  vesktest::fillAppRecord(rootStandIn, vesktest::appSpec(AppSkeleton::kRoot, AppSkeleton::kRoot, u"A rather longer name"));
  tesselsim::failHeapAllocation(1);
  EXPECT_EQ(cApplication::insertRecord(tree, rootStandIn), 0x80000041u);
  tesselsim::failHeapAllocation(0);
  EXPECT_EQ(vesktest::textOf(tree.m_sName), u"Applications");
}

TEST_F(AppRecordTest, ChildCopyFailureIsReportedFromTheWholeTree) {
  cApplication tree;
  vesktest::buildAppSkeleton(tree);
  // Every single failing allocation of a whole-tree copy is reported, never lost.
  uint64_t start = tesselsim::heapAllocations();
  { cApplication probe(tree); }
  const uint64_t allocations = tesselsim::heapAllocations() - start;
  ASSERT_GT(allocations, 20u);
  for (uint32_t n = 1; n <= allocations; ++n) {
    cApplication copy;
    tesselsim::failHeapAllocation(n);
    EXPECT_EQ(copy.assign(&tree, false, false), 0x80000041u) << "allocation " << n;
    tesselsim::failHeapAllocation(0);
  }
}

}  // namespace
