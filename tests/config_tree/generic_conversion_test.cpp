#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_tree/test_item.h"
#include "config_tree/tree_links.h"
#include "support/vesk_test.h"

namespace treetest {
namespace {

using solvik::vesk::CTreeBase;

TestRecord rec(uint32_t id, uint32_t parentId, std::u16string name, std::vector<TestRecord> children = {},
               uint32_t flags = 0) {
  TestRecord r;
  r.id = id;
  r.parentId = parentId;
  r.name = std::move(name);
  r.children = std::move(children);
  r.flags = flags;
  return r;
}

// "id(parent)[children]" for a whole record tree.
std::string shape(const TestRecord& r) {
  std::string out = std::to_string(r.id) + "(" + std::to_string(r.parentId) + ")";
  if (!r.children.empty()) {
    out += "[";
    for (size_t i = 0; i < r.children.size(); ++i) out += (i ? " " : "") + shape(r.children[i]);
    out += "]";
  }
  return out;
}

class GenericConversionTest : public vesktest::VeskTest {
 protected:
  void TearDown() override {
    g_failAppend = 0;
    EXPECT_EQ(TestItem::live.load(), 0);
    EXPECT_EQ(CTreeBase<TestItem>::liveNodes(), 0);
    VeskTest::TearDown();
  }

  static constexpr uint32_t R = kTestRootId;

  // root { 10 { 11, 12 { 13 } }, 20 }
  static TestRecord consistent() {
    return rec(R, R, u"root",
               {rec(10, R, u"g10", {rec(11, 10, u"a11"), rec(12, 10, u"g12", {rec(13, 12, u"a13")})}), rec(20, R, u"g20")});
  }
};

TEST_F(GenericConversionTest, ConsistentRecordsComeBackTheSame) {
  TestRecord source = consistent();
  TestTree tree;
  TestConversion::buildFromRecord(tree, source);
  ASSERT_TRUE(linksHold(tree));
  EXPECT_TRUE(traceTexts().empty());
  EXPECT_TRUE(tree.getItem(13));
  TestRecord back = rec(0, 0, u"");
  {
    TestTree::SharedHolder hold(tree);
    EXPECT_EQ(TestConversion::convert(tree, back), 0u);
  }
  EXPECT_EQ(shape(back), shape(source));
  EXPECT_EQ(back.children[0].children[1].name, u"g12");
  EXPECT_EQ(back.name, u"root");
  EXPECT_TRUE(traceTexts().empty());
}

TEST_F(GenericConversionTest, WrongParentIdIsRepairedWithOneLine) {
  TestRecord source = rec(R, R, u"root", {rec(10, 0, u"g10", {rec(11, 10, u"a11")})});
  TestTree tree;
  TestConversion::buildFromRecord(tree, source);
  ASSERT_TRUE(linksHold(tree));
  EXPECT_EQ(traceTexts(300),
            (std::vector<std::string>{"vesk\tInconsistency in external tree: 0, 0, -2147483647, -2147483647, fix it"}));
  EXPECT_EQ(tree.getItem(10)->parentId, R);
  TestRecord back;
  EXPECT_EQ(TestConversion::convert(tree, back), 0u);
  EXPECT_EQ(shape(back), "2147483649(2147483649)[10(2147483649)[11(10)]]");
}

TEST_F(GenericConversionTest, EmptyTreeWritesOnlyTheLevel350Line) {
  TestTree tree;
  TestRecord back = rec(5, 6, u"keep", {rec(7, 5, u"child")});
  EXPECT_EQ(TestConversion::convert(tree, back), 0u);
  EXPECT_EQ(traceTexts(), (std::vector<std::string>{"vesk\tCTreeImpl::convert: is_valid(current)==false."}));
  ASSERT_EQ(tesselsim::traceLines().size(), 1u);
  EXPECT_EQ(tesselsim::traceLines()[0].level, 350u);
  EXPECT_EQ(shape(back), "5(6)[7(5)]");  // no root record in it: nothing emptied
  EXPECT_EQ(back.name, u"keep");
}

TEST_F(GenericConversionTest, StaleChildrenOfTheDestinationRootGo) {
  TestTree tree;
  TestConversion::buildFromRecord(tree, consistent());
  TestRecord back = rec(R, R, u"old", {rec(99, R, u"stale", {rec(98, 99, u"stale2")})});
  EXPECT_EQ(TestConversion::convert(tree, back), 0u);
  EXPECT_EQ(shape(back), shape(consistent()));
}

// A child whose parent id names a record elsewhere goes there, and its own children
// follow it there, not under whatever record happens to be last under the parent.
TEST_F(GenericConversionTest, GrandchildrenFollowTheRecordThatReceivedTheirParent) {
  TestTree tree;
  auto root = tree.insertChild(nullptr, makeItem(R, R, u"root"));
  auto g10 = tree.appendChild(root.node(), makeItem(10, R, u"g10"));
  tree.appendChild(g10.node(), makeItem(11, 10, u"g11"));
  tree.appendChild(root.node(), makeItem(20, R, u"g20"));
  // Under root in the tree, but its parent id says 11.
  auto stray = tree.appendChild(root.node(), makeItem(30, 11, u"stray", 0x5));
  tree.appendChild(stray.node(), makeItem(31, 30, u"below-stray"));
  ASSERT_TRUE(linksHold(tree));
  TestRecord back;
  EXPECT_EQ(TestConversion::convert(tree, back), 0u);
  EXPECT_EQ(shape(back), "2147483649(2147483649)[10(2147483649)[11(10)[30(11)[31(30)]]] 20(2147483649)]");
  // The receiver elsewhere took the child's low flag bits (the hook).
  EXPECT_EQ(back.children[0].children[0].flags, 0x5u);
  EXPECT_TRUE(traceTexts().empty());
}

TEST_F(GenericConversionTest, ChildWithoutReceiverIsLoggedAndItsSubtreeSkipped) {
  struct Case {
    const char* what;
    uint32_t id;
    uint32_t parentId;
    std::string line;
    std::string shape;
  } cases[] = {
      {"no record with its parent id", 40, 77, "vesk\tInconsistency in CTreeImpl tree:  40, 77, 10, -2147483647",
       "2147483649(2147483649)[10(2147483649)[11(10)]]"},
      // Standing for the root: the parent takes its id, parent id and name.
      {"the root again", R, R, "vesk\tInconsistency in CTreeImpl tree:  -2147483647, -2147483647, -2147483647, -2147483647",
       "2147483649(2147483649)[10(2147483649)[11(10)]]"},
  };
  for (const Case& c : cases) {
    tesselsim::clearTrace();
    TestTree tree;
    auto root = tree.insertChild(nullptr, makeItem(R, R, u"root"));
    auto g10 = tree.appendChild(root.node(), makeItem(10, R, u"g10"));
    tree.appendChild(g10.node(), makeItem(11, 10, u"a11"));
    auto odd = tree.appendChild(c.id == R ? root.node() : g10.node(), makeItem(c.id, c.parentId, u"renamed"));
    tree.appendChild(odd.node(), makeItem(50, c.id, u"lost"));
    TestRecord back;
    EXPECT_EQ(TestConversion::convert(tree, back), 0u) << c.what;
    EXPECT_EQ(traceTexts(300), (std::vector<std::string>{c.line})) << c.what;
    EXPECT_EQ(shape(back), c.shape) << c.what;
    if (c.id == R) {
      EXPECT_EQ(back.name, u"renamed") << c.what;
    }
  }
}

TEST_F(GenericConversionTest, AFailedAppendIsReportedAndTheRestStillWritten) {
  TestTree tree;
  TestConversion::buildFromRecord(tree, consistent());
  g_failAppend = 2;
  TestRecord back;
  EXPECT_EQ(TestConversion::convert(tree, back), kTestFailure);
  EXPECT_EQ(shape(back), shape(consistent()));
}

}  // namespace
}  // namespace treetest
