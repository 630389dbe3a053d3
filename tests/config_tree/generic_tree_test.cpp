#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "config_tree/test_item.h"
#include "config_tree/tree_links.h"
#include "locks/events.h"
#include "support/vesk_test.h"

namespace treetest {
namespace {

using solvik::vesk::CTreeBase;

// The tree with its own index in reach.
class Tree : public TestTree {
 public:
  using TestTree::specialIndex;
};

class GenericTreeTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    m_tree = std::make_unique<Tree>();
  }
  void TearDown() override {
    m_tree.reset();
    EXPECT_EQ(TestItem::live.load(), 0) << "items left alive";
    EXPECT_EQ(CTreeBase<TestItem>::liveNodes(), 0) << "nodes left alive";
    VeskTest::TearDown();
  }

  Tree& tree() { return *m_tree; }

  // root(1) { a(2) { a1(4), a2(5) }, b(3) }
  void buildSmall() {
    m_root = tree().insertChild(nullptr, makeItem(1, 1, u"root")).node();
    m_a = tree().appendChild(m_root, makeItem(2, 1, u"a")).node();
    m_b = tree().appendChild(m_root, makeItem(3, 1, u"b")).node();
    m_a1 = tree().appendChild(m_a, makeItem(4, 2, u"a1")).node();
    m_a2 = tree().appendChild(m_a, makeItem(5, 2, u"a2")).node();
    ASSERT_TRUE(linksHold(tree()));
  }

  std::vector<uint32_t> preOrderIds() const {
    std::vector<uint32_t> ids;
    for (auto it = m_tree->begin(); m_tree->is_valid(it); ++it) ids.push_back(it->id);
    return ids;
  }

  static std::vector<uint32_t> ids(const std::deque<ItemPtr>& items) {
    std::vector<uint32_t> out;
    for (auto& item : items) out.push_back(item->id);
    return out;
  }

  std::unique_ptr<Tree> m_tree;
  Tree::Node* m_root = nullptr;
  Tree::Node* m_a = nullptr;
  Tree::Node* m_b = nullptr;
  Tree::Node* m_a1 = nullptr;
  Tree::Node* m_a2 = nullptr;
};

TEST_F(GenericTreeTest, EmptyTreeHasOnlyTheSentinels) {
  EXPECT_TRUE(tree().empty());
  EXPECT_FALSE(tree().is_valid(tree().begin()));
  EXPECT_FALSE(tree().is_valid(tree().headNode()));
  EXPECT_FALSE(tree().is_valid(tree().feetNode()));
  EXPECT_EQ(tree().begin(), tree().end());
  EXPECT_TRUE(linksHold(tree()));
  EXPECT_EQ(CTreeBase<TestItem>::liveNodes(), 2);
}

TEST_F(GenericTreeTest, PreOrderVisitsChildrenBeforeTheNextSibling) {
  buildSmall();
  EXPECT_EQ(preOrderIds(), (std::vector<uint32_t>{1, 2, 4, 5, 3}));
  auto it = Tree::pre_order_iterator(m_a);
  it.skip_children();
  ++it;
  EXPECT_EQ(it.node(), m_b);
}

TEST_F(GenericTreeTest, InsertWithNullPositionAppendsAtTheEndOfTheTopLevel) {
  auto first = tree().insertChild(nullptr, makeItem(10, 10, u"x"));
  auto second = tree().insertChild(nullptr, makeItem(11, 11, u"y"));
  ASSERT_TRUE(linksHold(tree()));
  EXPECT_EQ(tree().begin(), first);
  EXPECT_EQ(second.node()->next_sibling, tree().feetNode());
  EXPECT_EQ(first.node()->prev_sibling, tree().headNode());
  // In front of a first child: the parent's first child follows.
  auto child = tree().appendChild(first.node(), makeItem(12, 10, u"c"));
  auto front = tree().insertChild(child.node(), makeItem(13, 10, u"d"));
  ASSERT_TRUE(linksHold(tree()));
  EXPECT_EQ(first.node()->first_child, front.node());
  EXPECT_EQ(first.node()->last_child, child.node());
  EXPECT_EQ(front.node()->parent, first.node());
}

TEST_F(GenericTreeTest, EraseFixesTheParentsChildLinks) {
  buildSmall();
  // Last child: the previous sibling becomes the last child.
  auto following = tree().erase(Tree::pre_order_iterator(m_a2));
  ASSERT_TRUE(linksHold(tree()));
  EXPECT_EQ(following.node(), m_b);
  EXPECT_EQ(m_a->last_child, m_a1);
  EXPECT_EQ(m_a1->next_sibling, nullptr);
  // Only child: no children left.
  following = tree().erase(Tree::pre_order_iterator(m_a1));
  ASSERT_TRUE(linksHold(tree()));
  EXPECT_EQ(following.node(), m_b);
  EXPECT_EQ(m_a->first_child, nullptr);
  EXPECT_EQ(m_a->last_child, nullptr);
  // The last top-level subtree is followed by feet.
  following = tree().erase(Tree::pre_order_iterator(m_root));
  ASSERT_TRUE(linksHold(tree()));
  EXPECT_EQ(following.node(), tree().feetNode());
  EXPECT_TRUE(tree().empty());
  EXPECT_EQ(tree().cacheSizeNoLock(), 0u);
}

TEST_F(GenericTreeTest, EraseTakesTheWholeSubtreeOutOfCacheAndIndexes) {
  buildSmall();
  tree().specialIndex().calls.clear();
  tree().erase(Tree::pre_order_iterator(m_a));
  ASSERT_TRUE(linksHold(tree()));
  EXPECT_EQ(preOrderIds(), (std::vector<uint32_t>{1, 3}));
  for (uint32_t id : {2u, 4u, 5u}) EXPECT_FALSE(tree().getItem(id)) << id;
  EXPECT_TRUE(tree().getItem(3));
  using Call = std::pair<char, uint32_t>;
  EXPECT_EQ(tree().specialIndex().calls, (std::vector<Call>{{'-', 2}, {'-', 4}, {'-', 5}}));
}

TEST_F(GenericTreeTest, EraseOfAnInvalidIteratorClearsTheCachesOnly) {
  buildSmall();
  tree().specialIndex().calls.clear();
  auto back = tree().erase(tree().end());
  EXPECT_EQ(back, tree().end());
  EXPECT_EQ(traceTexts(400), (std::vector<std::string>{"vesk\tclean up tree items cache"}));
  EXPECT_EQ(tree().specialIndex().calls, (std::vector<std::pair<char, uint32_t>>{{'c', 0}}));
  EXPECT_FALSE(tree().getItem(1));
  EXPECT_EQ(tree().cacheSizeNoLock(), 0u);
  EXPECT_EQ(preOrderIds(), (std::vector<uint32_t>{1, 2, 4, 5, 3}));
  EXPECT_TRUE(linksHold(tree()));
}

TEST_F(GenericTreeTest, ParentIdsRunFromTheItemUpward) {
  buildSmall();
  struct Case {
    uint32_t id;
    std::vector<uint32_t> expected;
  } cases[] = {{1, {1}}, {2, {2, 1}}, {5, {5, 2, 1}}, {99, {}}};
  for (const Case& c : cases) {
    std::deque<uint32_t> out{77};
    tree().getParentIds(c.id, out);
    EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end()), c.expected) << c.id;
    std::deque<ItemPtr> items;
    tree().getParents(c.id, items);
    EXPECT_EQ(ids(items), c.expected) << c.id;
  }
}

TEST_F(GenericTreeTest, ChildrenInBothForms) {
  buildSmall();
  std::deque<ItemPtr> out;
  tree().getChildren(1, out);
  EXPECT_EQ(ids(out), (std::vector<uint32_t>{2, 4, 5, 3}));
  tree().getChildren(1, false, out);
  EXPECT_EQ(ids(out), (std::vector<uint32_t>{2, 3}));
  tree().getChildren(1, true, out);
  EXPECT_EQ(ids(out), (std::vector<uint32_t>{2, 4, 5, 3}));
  tree().getChildren(2, out);
  EXPECT_EQ(ids(out), (std::vector<uint32_t>{4, 5}));
  tree().getChildren(4, out);
  EXPECT_TRUE(out.empty());
  tree().getChildren(99, true, out);
  EXPECT_TRUE(out.empty());
}

TEST_F(GenericTreeTest, NodeKeptOutOfTheCacheIsInTheTreeAndInTheIndex) {
  buildSmall();
  tree().specialIndex().calls.clear();
  auto node = tree().appendChild(m_b, makeItem(6, 3, u"tpl", 0x10000));
  ASSERT_TRUE(linksHold(tree()));
  EXPECT_FALSE(tree().getItem(6));
  EXPECT_FALSE(tree().isCachedNoLock(node.node()));
  EXPECT_EQ(preOrderIds().back(), 6u);
  EXPECT_EQ(tree().specialIndex().calls, (std::vector<std::pair<char, uint32_t>>{{'+', 6}}));
  // Not found by name either: the name key holds only cached nodes.
  EXPECT_FALSE(tree().findByName(u"tpl", [](const ItemPtr&) { return true; }));
  std::deque<uint32_t> none;
  tree().getParentIds(6, none);
  EXPECT_TRUE(none.empty());
}

// A node whose name key or index entry cannot be made leaves the tree again and the
// exception passes on: no node stays in the tree that its id would not find.
TEST_F(GenericTreeTest, NodeThatCannotEnterTheCacheLeavesTheTreeAgain) {
  enum class Failure { kNameKey, kIndex };
  struct Case {
    const char* name;
    bool insert;  // insertChild in front of a1, else appendChild below a
    Failure failure;
  } cases[] = {
      {"append, name key", false, Failure::kNameKey},
      {"append, index", false, Failure::kIndex},
      {"insert, name key", true, Failure::kNameKey},
      {"insert, index", true, Failure::kIndex},
  };
  buildSmall();
  const std::vector<uint32_t> before = preOrderIds();
  const std::size_t cached = tree().cacheSizeNoLock();
  const int32_t nodes = CTreeBase<TestItem>::liveNodes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree().specialIndex().calls.clear();
    ItemPtr item = makeItem(9, 2, u"a3");
    auto place = [&] { return c.insert ? tree().insertChild(m_a1, item) : tree().appendChild(m_a, item); };
    if (c.failure == Failure::kNameKey)
      tesselsim::failHeapAllocation(1);
    else
      tree().specialIndex().failNext = true;
    EXPECT_THROW(place(), std::bad_alloc);
    tesselsim::failHeapAllocation(0);

    ASSERT_TRUE(linksHold(tree()));
    EXPECT_EQ(preOrderIds(), before);
    EXPECT_EQ(CTreeBase<TestItem>::liveNodes(), nodes);
    EXPECT_EQ(item->refs.load(), 1u) << "only the test's own reference is left";
    EXPECT_FALSE(tree().getItem(9));
    EXPECT_FALSE(tree().findByName(u"a3", [](const ItemPtr&) { return true; }));
    EXPECT_EQ(tree().cacheSizeNoLock(), cached);
    EXPECT_TRUE(tree().specialIndex().calls.empty());

    // With the memory there the same item goes in and is found.
    auto placed = place();
    EXPECT_EQ(tree().getItem(9), item);
    tree().erase(placed);
  }
}

TEST_F(GenericTreeTest, ErasingADuplicateKeepsTheFirstNodesEntry) {
  buildSmall();
  auto duplicate = tree().appendChild(m_b, makeItem(4, 3, u"dup"));
  ASSERT_TRUE(linksHold(tree()));
  EXPECT_FALSE(tree().isCachedNoLock(duplicate.node()));
  EXPECT_EQ(tree().getItem(4)->name, u"a1");
  std::deque<uint32_t> parents;
  tree().getParentIds(4, parents);
  EXPECT_EQ(std::vector<uint32_t>(parents.begin(), parents.end()), (std::vector<uint32_t>{4, 2, 1}));

  tree().erase(duplicate);
  ASSERT_TRUE(linksHold(tree()));
  ASSERT_TRUE(tree().getItem(4));
  EXPECT_EQ(tree().getItem(4)->name, u"a1");
  EXPECT_TRUE(tree().findByName(u"a1", [](const ItemPtr&) { return true; }));
}

TEST_F(GenericTreeTest, SameNamesAreAllInTheNameKey) {
  buildSmall();
  tree().appendChild(m_b, makeItem(7, 3, u"twin"));
  tree().appendChild(m_b, makeItem(8, 3, u"twin"));
  tree().appendChild(m_a, makeItem(9, 2, u"twin"));
  ASSERT_TRUE(linksHold(tree()));
  std::vector<uint32_t> seen;
  auto none = tree().findByName(u"twin", [&seen](const ItemPtr& item) {
    seen.push_back(item->id);
    return false;
  });
  EXPECT_FALSE(none);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<uint32_t>{7, 8, 9}));
  // The first candidate that passes is returned.
  auto hit = tree().findByName(u"twin", [](const ItemPtr& item) { return item->id != 7 && item->id != 9; });
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->id, 8u);
  EXPECT_FALSE(tree().findByName(u"nobody", [](const ItemPtr&) { return true; }));
}

TEST_F(GenericTreeTest, NameKeyIsTheNameTheNodeEnteredWith) {
  buildSmall();
  ItemPtr item = tree().getItem(3);
  item->name = u"renamed";
  // The entry keeps the name it was hashed with; nothing is recomputed from the item.
  EXPECT_EQ(tree().findByName(u"b", [](const ItemPtr&) { return true; }), item);
  EXPECT_FALSE(tree().findByName(u"renamed", [](const ItemPtr&) { return true; }));
  tree().erase(Tree::pre_order_iterator(m_b));
  ASSERT_TRUE(linksHold(tree()));
  EXPECT_FALSE(tree().findByName(u"b", [](const ItemPtr&) { return true; }));
  EXPECT_EQ(item->refs.load(), 1u);
}

TEST_F(GenericTreeTest, MoveSubtreeRelinksAndReindexes) {
  buildSmall();
  ItemPtr a = tree().getItem(2);
  tree().specialIndex().calls.clear();
  auto moved = tree().moveSubtree(m_a, m_b);
  ASSERT_TRUE(tree().is_valid(moved));
  ASSERT_TRUE(linksHold(tree()));
  EXPECT_EQ(preOrderIds(), (std::vector<uint32_t>{1, 3, 2, 4, 5}));
  EXPECT_EQ(moved.item(), a);
  EXPECT_EQ(moved.node()->parent, m_b);
  std::deque<uint32_t> parents;
  tree().getParentIds(5, parents);
  EXPECT_EQ(std::vector<uint32_t>(parents.begin(), parents.end()), (std::vector<uint32_t>{5, 2, 3, 1}));
  using Call = std::pair<char, uint32_t>;
  EXPECT_EQ(tree().specialIndex().calls,
            (std::vector<Call>{{'-', 2}, {'-', 4}, {'-', 5}, {'+', 2}, {'+', 4}, {'+', 5}}));
  // Items are shared, not copied: one reference from the tree, one here.
  EXPECT_EQ(a->refs.load(), 2u);
}

TEST_F(GenericTreeTest, MoveIntoItsOwnSubtreeMovesNothing) {
  buildSmall();
  for (Tree::Node* target : {m_a, m_a1}) {
    auto moved = tree().moveSubtree(m_a, target);
    EXPECT_FALSE(tree().is_valid(moved));
    ASSERT_TRUE(linksHold(tree()));
    EXPECT_EQ(preOrderIds(), (std::vector<uint32_t>{1, 2, 4, 5, 3}));
  }
}

TEST_F(GenericTreeTest, ReplacePutsTheSourceSubtreeInThePositionsPlace) {
  buildSmall();
  // Structural operations only, so the cache never hears of x.
  auto x = tree().append_child(m_b, makeItem(20, 3, u"x"));
  tree().append_child(x.node(), makeItem(21, 20, u"x1"));
  // Structural only: the cache is not touched.
  auto replaced = tree().replace(x.node(), m_a);
  ASSERT_TRUE(tree().is_valid(replaced));
  EXPECT_EQ(replaced.node()->parent, m_b);
  EXPECT_EQ(m_b->first_child, replaced.node());
  EXPECT_EQ(m_b->last_child, replaced.node());
  EXPECT_EQ(preOrderIds(), (std::vector<uint32_t>{1, 2, 4, 5, 3, 2, 4, 5}));
  EXPECT_EQ(tree().getItem(2)->refs.load(), 3u);  // two nodes and the pointer here
  // Put the cache back in step before the checker looks: erase the copy through the
  // tree (its nodes have no entries of their own, so the originals keep theirs).
  tree().erase(replaced);
  ASSERT_TRUE(linksHold(tree()));
  EXPECT_TRUE(tree().getItem(4));
}

TEST_F(GenericTreeTest, NextFreeIdComparesUnsigned) {
  struct Case {
    std::vector<uint32_t> ids;
    uint32_t start;
    uint32_t expected;
  } cases[] = {
      {{}, 0x40000000, 0x40000000},
      {{1, 5, 3}, 0, 6},
      {{1, 0x80000007, 120}, 0, 0x80000008},
      {{0x40000005, 2}, 0x40000000, 0x40000006},
      {{7, 8}, 100, 100},
  };
  for (const Case& c : cases) {
    Tree t;
    if (!c.ids.empty()) {
      auto top = t.insertChild(nullptr, makeItem(c.ids[0], 0, u"t"));
      for (size_t i = 1; i < c.ids.size(); ++i) t.appendChild(top.node(), makeItem(c.ids[i], 0, u"n"));
    }
    EXPECT_EQ(t.nextFreeId(c.start), c.expected);
  }
}

TEST_F(GenericTreeTest, DestroyingTheTreeReleasesEveryItem) {
  buildSmall();
  ItemPtr kept = tree().getItem(5);
  m_tree.reset();
  EXPECT_EQ(TestItem::live.load(), 1);
  EXPECT_EQ(kept->refs.load(), 1u);
  EXPECT_EQ(CTreeBase<TestItem>::liveNodes(), 0);
}

// Readers take the lock shared once per query; a writer edits under the exclusive hold.
// With the nesting check on (checked builds) a nested hold would abort the run. Readers
// and the writer run a fixed number of rounds from one start line; no check depends on
// how the rounds interleave.
TEST_F(GenericTreeTest, QueriesRunAgainstAWriter) {
  buildSmall();
#if VESK_CHECKED_BUILD
  const uint32_t reports = solvik::lockNestingReports();
#endif
  constexpr int kReaders = 3, kReads = 100, kWrites = 300;
  locktest::StartLine start(kReaders + 1);
  std::atomic<int> late{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      std::deque<uint32_t> ids;
      std::deque<ItemPtr> items;
      if (!start.arrive()) late.fetch_add(1);
      for (int read = 0; read < kReads; ++read) {
        tree().getParentIds(5, ids);
        tree().getChildren(1, items);
        if (ItemPtr item = tree().getItem(4)) {
          EXPECT_EQ(item->id, 4u);
        }
        tree().findByName(u"a2", [](const ItemPtr& item) { return item->id == 5; });
        {
          Tree::SharedHolder hold(tree());
          tree().getItemNoLock(2);
          tree().nextFreeIdNoLock(0);
        }
      }
    });
  }
  if (!start.arrive()) late.fetch_add(1);
  for (int round = 0; round < kWrites; ++round) {
    Tree::ExclusiveHolder hold(tree());
    auto node = tree().findNodeNoLock(2);
    tree().moveSubtree(node, round % 2 ? m_root : m_b);
    auto extra = tree().appendChild(m_root, makeItem(100 + round, 1, u"extra"));
    tree().erase(extra);
    EXPECT_TRUE(linksHold(tree()));
  }
  for (auto& t : readers) t.join();
  EXPECT_EQ(late.load(), 0);
#if VESK_CHECKED_BUILD
  EXPECT_EQ(solvik::lockNestingReports(), reports);
#endif
  EXPECT_EQ(tree().lock().value(), 0u);
}

}  // namespace
}  // namespace treetest
