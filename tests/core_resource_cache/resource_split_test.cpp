// The resources divided between the ordinary cache and the exclude-list cache, and the
// tree walk that collects them.
#include <deque>
#include <string>
#include <vector>

#include "config/resources/CResourceTree.h"
#include "core/resource_exclude_split.h"
#include "core_resource_cache/resource_cache_fixture.h"

namespace resourcecachetest {
namespace {

using solvik::vesk::CResourceTree;
using solvik::vesk::splitResourcesByExcludeList;

class ResourceSplitTest : public ResourceCacheTest {
 protected:
  // The names of both lists, in their order.
  struct Split {
    std::vector<std::string> ordinary;
    std::vector<std::string> excluded;
  };
  Split split() {
    // What the lists held before is dropped.
    std::vector<CResourcePtr> ordinary(1), excluded(1);
    splitResourcesByExcludeList(ordinary, excluded, storePtr());
    return {names(ordinary), names(excluded)};
  }
  static std::vector<std::string> names(const std::vector<CResourcePtr>& list) {
    std::vector<std::string> out;
    for (const CResourcePtr& r : list) out.push_back(r ? r->getNameUtf8().c_str() : "<null>");
    return out;
  }
};

TEST_F(ResourceSplitTest, OnlyDirectMembersOfTheExcludeListAreKeptApart) {
  load(R"({ "include": "skeleton.json",
    "resources": [
      { "under": "@QXSystemData", "name": "before", "file": { "Path": "C:\\before.exe" } },
      // Members of a group with id 0 before the exclude list is met: while no id is
      // remembered, no parent id names it.
      { "under": "@QXSystemData", "name": "zero", "id": 0, "children": [
        { "name": "inZero", "file": { "Path": "C:\\zero.exe" } } ] },
      { "under": "@QXResExludeList", "name": "direct", "file": { "Path": "C:\\direct.exe" } },
      { "under": "@QXResExludeList", "name": "key", "regkey": { "KeyPath": "HKLM\\Software\\X" } },
      { "under": "@QXResExludeList", "name": "sub", "children": [
        { "name": "nested", "file": { "Path": "C:\\nested.exe" } } ] },
      { "under": "@QXResExludeList", "name": "notForDriver", "flags": 0, "file": { "Path": "C:\\n.exe" } },
      { "under": "@QXResExludeList", "name": "privilege", "privilege": 17 },
      { "name": "after", "device": { "ClassGUID": "{g}", "TypeName": "USB" } }
    ] })");
  Split s = split();
  // Groups after the exclude list are listed like any resource (they give no items): a
  // subgroup is itself a direct member, its own members are not.
  EXPECT_EQ(s.ordinary, (std::vector<std::string>{"before", "inZero", "nested", "QXWhiteListCmdExcludeList", "after"}));
  EXPECT_EQ(s.excluded, (std::vector<std::string>{"direct", "key", "sub"}));
}

TEST_F(ResourceSplitTest, WithoutTheGroupNothingIsExcluded) {
  load(R"({ "resourceRoot": { "name": "Resources" },
    "resources": [
      { "name": "zero", "id": 0, "children": [ { "name": "inZero", "file": { "Path": "C:\\zero.exe" } } ] },
      { "name": "QXResExludeListX", "children": [ { "name": "lookalike", "file": { "Path": "C:\\l.exe" } } ] }
    ] })");
  Split s = split();
  EXPECT_EQ(s.ordinary, (std::vector<std::string>{"inZero", "lookalike"}));
  EXPECT_TRUE(s.excluded.empty());
}

TEST_F(ResourceSplitTest, CollectChildrenAppendsDirectChildrenOrTheWholeSubtree) {
  load(R"({ "resourceRoot": { "name": "Resources" },
    "resources": [
      { "name": "a", "children": [ { "name": "a1", "children": [ { "name": "a11" } ] }, { "name": "a2" } ] },
      { "name": "b" } ] })");
  std::deque<CResourcePtr> direct{resource(u"b")};
  auto tree = store().getResourceTree();
  CResourceTree::SharedHolder hold(*tree);
  CResourceTree::iterator a = tree->findByName(u"a", false, tree->begin());
  ASSERT_TRUE(tree->is_valid(a));

  tree->collectChildren(a.node(), false, direct);
  std::vector<CResourcePtr> subtree;
  tree->collectChildren(a.node(), true, subtree);
  std::vector<CResourcePtr> none;
  tree->collectChildren(tree->end().node(), true, none);

  EXPECT_EQ(names(std::vector<CResourcePtr>(direct.begin(), direct.end())), (std::vector<std::string>{"b", "a1", "a2"}));
  EXPECT_EQ(names(subtree), (std::vector<std::string>{"a1", "a11", "a2"}));
  EXPECT_TRUE(none.empty()) << "a sentinel has no children to list";
}

}  // namespace
}  // namespace resourcecachetest
