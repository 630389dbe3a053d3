// Lookups on record trees: by name, the trust level of an application, and the
// pre-order iterator with its frame stack on the root heap.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "config/records/app_record_lookup.h"
#include "config/records/cApplicationTreeIterator.h"

namespace {

using namespace solvik::vesk;
using vesktest::AppRecordTreeBuilder;
using S = vesktest::AppSkeleton;

class AppRecordLookupTest : public vesktest::AppRecordsTest {
 protected:
  void SetUp() override {
    AppRecordsTest::SetUp();
    vesktest::buildAppSkeleton(m_tree);
  }
  void TearDown() override {
    m_owned.reset();  // back to the root heap before it is counted
    AppRecordsTest::TearDown();
  }
  uint32_t idOrZero(const cApplication* r) const { return r ? r->id : 0; }
  std::unique_ptr<cApplication> m_owned = std::make_unique<cApplication>();
  cApplication& m_tree = *m_owned;
};

struct NameCase {
  const char* what;
  uint32_t start;
  std::u16string name;
  bool groupsOnly;
  std::optional<uint32_t> excluded;
  uint32_t found;  // 0: none
};

TEST_F(AppRecordLookupTest, FindByName) {
  // An application record with a child group, and two nested groups of one name.
  AppRecordTreeBuilder b(m_tree, u"Applications");
  b.app(60, S::kUntrusted, u"C:\\holder.exe").group(0x80000061, 60, u"Below an application");
  b.group(0x80000050, S::kHigh, u"Dup").group(0x80000051, 0x80000050, u"Dup");
  const NameCase cases[] = {
      {"a group", S::kRoot, u"QXAppRestrictedHi", true, {}, S::kHigh},
      {"an application", S::kRoot, u"C:\\Games\\chess.exe", false, {}, S::kChess},
      {"an application, groups only", S::kRoot, u"C:\\Games\\chess.exe", true, {}, 0},
      {"the start record itself", S::kGames, u"Games", true, {}, S::kGames},
      {"names compare exactly", S::kRoot, u"qxapprestrictedhi", true, {}, 0},
      {"an empty name", S::kRoot, u"", false, {}, 0},
      {"groups only stops at an application", S::kRoot, u"Below an application", true, {}, 0},
      {"started on an application, groups only", 60, u"Below an application", true, {}, 0},
      {"started on an application", 60, u"Below an application", false, {}, 0x80000061},
      {"the first match depth first", S::kRoot, u"Dup", true, {}, 0x80000050},
      {"an excluded id still searches below it", S::kRoot, u"Dup", true, 0x80000050, 0x80000051},
      {"the same name twice", S::kRoot, u"C:\\Windows\\explorer.exe", false, {}, S::kExplorer},
      {"twice, the first excluded", S::kRoot, u"C:\\Windows\\explorer.exe", false, S::kExplorer, S::kChain},
  };
  for (const NameCase& c : cases) {
    cApplication* start = cApplication::findById(m_tree, c.start);
    ASSERT_NE(start, nullptr) << c.what;
    EXPECT_EQ(idOrZero(cApplication::findByName(*start, c.name, c.groupsOnly, c.excluded)), c.found) << c.what;
  }
}

struct LevelCase {
  const char* what;
  uint32_t id;
  int32_t level;
};

TEST_F(AppRecordLookupTest, TrustLevelOfApplications) {
  AppRecordTreeBuilder b(m_tree, u"Applications");
  b.app(61, S::kRoot, u"C:\\top.exe").group(0x80000062, S::kRoot, u"Other").app(62, 0x80000062, u"C:\\other.exe");
  const LevelCase cases[] = {
      {"below a trust group", S::kTool, 2},
      {"below a sub-group", S::kNotepad, 0},
      {"two sub-groups down", S::kOnlineGame, 1},
      {"a launch chain", S::kChain, 1},
      {"a template", S::kSetup, 2},
      {"untrusted", S::kDropper, 3},
      {"a trust group itself", S::kLow, -1},
      {"the root", S::kRoot, -1},
      {"no trust group above", 62, -1},
      {"right below the root", 61, -1},
      {"absent", 4711, -1},
  };
  for (const LevelCase& c : cases) EXPECT_EQ(getTrustGroupLevel(m_tree, c.id), c.level) << c.what;
}

TEST_F(AppRecordLookupTest, WalkEndsOnParentCyclesAndMissingParents) {
  // Parent ids that say otherwise than the nesting: 70 -> 0x80000071 -> 0x80000072 ->
  // 0x80000071 again; 73 names a parent no record has; 74 names parent 0.
  AppRecordTreeBuilder b(m_tree, u"Applications");
  b.group(0x80000071, S::kRoot, u"Cycle A").group(0x80000072, S::kRoot, u"Cycle B");
  b.app(70, S::kRoot, u"C:\\cycle.exe").app(73, S::kRoot, u"C:\\lost.exe").app(74, S::kRoot, u"C:\\zero.exe");
  cApplication::findById(m_tree, 0x80000071)->parentId = 0x80000072;
  cApplication::findById(m_tree, 0x80000072)->parentId = 0x80000071;
  cApplication::findById(m_tree, 70)->parentId = 0x80000071;
  cApplication::findById(m_tree, 73)->parentId = 0x80000999;
  cApplication::findById(m_tree, 74)->parentId = 0;
  EXPECT_EQ(getTrustGroupLevel(m_tree, 70), -1);
  EXPECT_EQ(getTrustGroupLevel(m_tree, 73), -1);
  EXPECT_EQ(getTrustGroupLevel(m_tree, 74), -1);
  // A record that is its own parent, below the root.
  cApplication::findById(m_tree, 0x80000072)->parentId = 0x80000072;
  EXPECT_EQ(getTrustGroupLevel(m_tree, 70), -1);
}

TEST_F(AppRecordLookupTest, OnlyTheFirstGroupOfATrustNameCounts) {
  cApplication tree;
  AppRecordTreeBuilder b(tree);
  b.group(0x80000020, S::kRoot, u"Other")
      .group(0x80000021, 0x80000020, u"QXAppTrusted")
      .app(1, 0x80000021, u"C:\\first.exe")
      .group(S::kTrusted, S::kRoot, u"QXAppTrusted")
      .app(2, S::kTrusted, u"C:\\second.exe")
      .group(S::kUntrusted, S::kRoot, u"QXAppUntrusted")
      .group(0x80000022, S::kUntrusted, u"QXAppTrusted")
      .app(3, 0x80000022, u"C:\\third.exe");
  EXPECT_EQ(getTrustGroupLevel(tree, 1), 0);   // the first one found depth first
  EXPECT_EQ(getTrustGroupLevel(tree, 2), -1);  // its group has the name but is not the first
  EXPECT_EQ(getTrustGroupLevel(tree, 3), 3);
}

TEST_F(AppRecordLookupTest, StartRecordCountsWhenItIsATrustGroup) {
  const cApplication* high = cApplication::findById(m_tree, S::kHigh);
  ASSERT_NE(high, nullptr);
  EXPECT_EQ(getTrustGroupLevel(*high, S::kTool), 2);
  // An application record as the start: no trust group, even with one below.
  cApplication app;
  app.id = 80;
  app.parentId = 0x80000003;
  cApplication group;
  vesktest::fillAppRecord(group, vesktest::appSpec(0x80000081, 80, u"QXAppTrusted"));
  ASSERT_EQ(cApplication::appendChildRecord(app, group), 0u);
  cApplication inner;
  vesktest::fillAppRecord(inner, vesktest::appSpec(82, 0x80000081, u"C:\\inner.exe"));
  ASSERT_EQ(cApplication::appendChildRecord(app.children[0], inner), 0u);
  EXPECT_EQ(getTrustGroupLevel(app, 82), 0);  // found among the start record's children
}

std::vector<uint32_t> walk(cApplicationTreeIterator& it) {
  std::vector<uint32_t> out;
  while (const cApplication* r = it.next()) out.push_back(r->id);
  return out;
}

TEST_F(AppRecordLookupTest, IteratorWalksInPreOrderBelowTheStart) {
  cApplicationTreeIterator all(m_tree);
  std::vector<uint32_t> expected(S::preOrder().begin() + 1, S::preOrder().end());
  EXPECT_EQ(walk(all), expected);
  EXPECT_EQ(all.next(), nullptr);
  EXPECT_EQ(all.result(), 0u);

  cApplication small;
  AppRecordTreeBuilder b(small);
  b.group(0x8000000A, S::kRoot, u"A").app(1, 0x8000000A, u"A1").app(2, 0x8000000A, u"A2").group(0x8000000B, S::kRoot, u"B");
  cApplicationTreeIterator it(small);
  EXPECT_EQ(walk(it), (std::vector<uint32_t>{0x8000000A, 1, 2, 0x8000000B}));
  EXPECT_EQ(it.next(), nullptr);

  cApplicationTreeIterator leaf(*cApplication::findById(m_tree, S::kDropper));
  EXPECT_EQ(leaf.next(), nullptr);
  EXPECT_EQ(leaf.next(), nullptr);
}

TEST_F(AppRecordLookupTest, IteratorEndsWithTheHeapCodeWhenItsStackCannotGrow) {
  // Frames: 2 at first, then 6, then 14. A chain nine groups deep needs all three.
  cApplication deep;
  AppRecordTreeBuilder b(deep);
  uint32_t parent = S::kRoot;
  for (uint32_t i = 1; i <= 9; ++i) {
    b.group(0x80000100 + i, parent, u"level");
    parent = 0x80000100 + i;
  }
  b.app(5, parent, u"C:\\bottom.exe");
  struct Case {
    uint32_t failingAllocation;
    size_t returnedBeforeEnd;
  };
  for (Case c : {Case{1, 0}, Case{2, 1}, Case{3, 5}, Case{4, 10}}) {
    cApplicationTreeIterator it(deep);
    tesselsim::failHeapAllocation(c.failingAllocation);
    std::vector<uint32_t> got = walk(it);
    tesselsim::failHeapAllocation(0);
    EXPECT_EQ(got.size(), c.returnedBeforeEnd) << c.failingAllocation;
    // Records come in order, none twice, and the end stays an end with the code kept.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], i < 9 ? 0x80000101 + i : 5u);
    EXPECT_EQ(it.result(), c.returnedBeforeEnd == 10 ? 0u : 0x80000041u) << c.failingAllocation;
    EXPECT_EQ(it.next(), nullptr);
  }
}

}  // namespace
