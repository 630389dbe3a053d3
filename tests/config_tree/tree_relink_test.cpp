// The generic tree over plain values, and the relinking subtree move: no node is made or
// freed, the moved nodes keep their values (counted items their counts) and the order of
// children, and a target inside the moved subtree is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/tree/CTreeBase.h"
#include "config_tree/test_item.h"
#include "config_tree/tree_links.h"
#include "support/vesk_test.h"

namespace treetest {
namespace {

using solvik::vesk::CTreeBase;
using solvik::vesk::ValueItems;

struct Value {
  uint32_t id = 0;
  std::string text;
};
using ValueTree = CTreeBase<Value, ValueItems<Value>>;
using ValueNode = ValueTree::node_type;

// "id" and text per node in pre-order, children in brackets (by the depth that the
// parent links give).
std::string shape(const ValueTree& tree) {
  std::string out;
  int prevDepth = -1;
  for (auto it = tree.begin(); tree.is_valid(it); ++it) {
    int depth = 0;
    for (const ValueNode* up = it.node()->parent; up; up = up->parent) ++depth;
    if (depth > prevDepth) {
      if (prevDepth >= 0) out += '[';
    } else {
      out.append(static_cast<std::size_t>(prevDepth - depth), ']');
      out += ' ';
    }
    out += std::to_string(it->id) + it->text;
    prevDepth = depth;
  }
  if (prevDepth > 0) out.append(static_cast<std::size_t>(prevDepth), ']');
  return out;
}

class TreeRelinkTest : public vesktest::VeskTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(ValueTree::liveNodes(), 0) << "value nodes left";
    EXPECT_EQ(TestItem::live.load(), 0) << "items left alive";
    VeskTest::TearDown();
  }
};

TEST_F(TreeRelinkTest, ValuesLiveInTheirNodes) {
  ValueTree tree;
  ValueNode* a = tree.insert(nullptr, Value{1, "a"}).node();
  ValueNode* b = tree.insert(a, Value{2, "b"}).node();
  tree.append_child(a, Value{3, "c"});
  EXPECT_EQ(shape(tree), "2b 1a[3c]");
  EXPECT_EQ((*ValueTree::pre_order_iterator(b)).text, "b");
  // A copied subtree copies the values.
  ValueNode* place = tree.append_child(b, Value{}).node();
  ValueNode* copy = tree.replace(place, a).node();
  copy->data.text = "A";
  EXPECT_EQ(shape(tree), "2b[1A[3c]] 1a[3c]");
  EXPECT_EQ(ValueTree::liveNodes(), 2 + 5);
  tree.erase(b);
  EXPECT_EQ(shape(tree), "1a[3c]");
}

TEST_F(TreeRelinkTest, MoveRelinksWithoutMakingNodes) {
  ValueTree tree;
  // 1[2[4 5] 3] 6[7]
  ValueNode* one = tree.insert(nullptr, Value{1, ""}).node();
  ValueNode* two = tree.append_child(one, Value{2, ""}).node();
  ValueNode* three = tree.append_child(one, Value{3, ""}).node();
  ValueNode* four = tree.append_child(two, Value{4, ""}).node();
  tree.append_child(two, Value{5, ""});
  ValueNode* six = tree.insert(nullptr, Value{6, ""}).node();
  ValueNode* seven = tree.append_child(six, Value{7, ""}).node();
  ASSERT_EQ(shape(tree), "1[2[4 5] 3] 6[7]");
  const int32_t nodes = ValueTree::liveNodes();

  // A first child with its subtree, to the end of another parent's children.
  ASSERT_TRUE(tree.move_subtree(two, seven));
  EXPECT_EQ(shape(tree), "1[3] 6[7[2[4 5]]]");
  EXPECT_EQ(one->first_child, three);
  EXPECT_EQ(three->prev_sibling, nullptr);
  EXPECT_EQ(two->parent, seven);
  EXPECT_EQ(four->parent, two);
  // A top-level node: the sentinels close over the gap.
  ASSERT_TRUE(tree.move_subtree(six, three));
  EXPECT_EQ(shape(tree), "1[3[6[7[2[4 5]]]]]");
  EXPECT_EQ(tree.headNode()->next_sibling, one);
  EXPECT_EQ(tree.feetNode()->prev_sibling, one);
  EXPECT_EQ(one->next_sibling, tree.feetNode());
  EXPECT_EQ(six->next_sibling, nullptr);
  // After an existing child: the order of children is kept.
  ASSERT_TRUE(tree.move_subtree(four, three));
  EXPECT_EQ(shape(tree), "1[3[6[7[2[5]]] 4]]");
  EXPECT_EQ(three->last_child, four);
  EXPECT_EQ(ValueTree::liveNodes(), nodes);

  // Into itself or below itself: refused, nothing changes.
  EXPECT_FALSE(tree.move_subtree(six, six));
  EXPECT_FALSE(tree.move_subtree(six, two));
  EXPECT_EQ(shape(tree), "1[3[6[7[2[5]]] 4]]");
}

TEST_F(TreeRelinkTest, CountedItemsKeepTheirCountsAndCacheEntries) {
  TestTree tree;
  auto* root = tree.insertChild(nullptr, makeItem(1, 1, u"root")).node();
  auto* a = tree.appendChild(root, makeItem(2, 1, u"a")).node();
  auto* b = tree.appendChild(root, makeItem(3, 1, u"b")).node();
  auto* a1 = tree.appendChild(a, makeItem(4, 2, u"a1")).node();
  const uint32_t refs = a1->data->refs.load();
  ASSERT_TRUE(tree.move_subtree(a, b));
  EXPECT_TRUE(linksHold(tree));
  EXPECT_EQ(a1->data->refs.load(), refs);
  EXPECT_EQ(tree.findNodeNoLock(4), a1);
  EXPECT_EQ(b->first_child, a);
  EXPECT_FALSE(tree.move_subtree(root, a1));
  EXPECT_TRUE(linksHold(tree));
}

}  // namespace
}  // namespace treetest
