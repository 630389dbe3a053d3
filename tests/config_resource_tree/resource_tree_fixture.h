// Shared set-up of the resource tree tests: the record types registered, trees loaded
// from builder records the way the settings store loads them, and a check at the end
// that no node, resource or root heap block outlived the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/resources/CResourceTree.h"
#include "config/resources/WellKnownResources.h"
#include "config_tree/tree_links.h"
#include "platform/tessel/control.h"
#include "solvik/common/helpers/spin_rw_lock.h"
#include "support/resource_records.h"
#include "support/vesk_test.h"

namespace restreetest {

using solvik::vesk::CResource;
using solvik::vesk::CResourcePtr;
using solvik::vesk::CResourceTree;
using solvik::vesk::cResource;
using Node = CResourceTree::Node;
using Iterator = CResourceTree::iterator;

class ResourceTreeTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    vesktest::registerResourceRecordTypes();
#if VESK_CHECKED_BUILD
    m_nestingReports = solvik::lockNestingReports();
#endif
  }

  void TearDown() override {
#if VESK_CHECKED_BUILD
    EXPECT_EQ(solvik::lockNestingReports(), m_nestingReports) << "a spin lock was taken twice on one thread";
#endif
    EXPECT_EQ(solvik::vesk::CTreeBase<CResource>::liveNodes(), 0) << "tree nodes left";
    EXPECT_EQ(tesselsim::heapLiveBlocks(), 0u) << "root heap blocks left";
    VeskTest::TearDown();
  }

  // A tree built from `root` as the store builds it: the process-containers position
  // is the group among the root's direct children.
  static std::unique_ptr<CResourceTree> load(const cResource& root) {
    auto tree = std::make_unique<CResourceTree>();
    tree->buildFromRecord(root);
    tree->setProcessContainers(tree->findByName(u"QXProcessContainers", true, tree->begin()));
    return tree;
  }

  // The node of `id`, found by walking the tree (the cache is not asked).
  static Node* nodeOf(const CResourceTree& tree, uint32_t id) {
    for (Iterator it = tree.begin(); tree.is_valid(it); ++it)
      if (it->id() == id) return it.node();
    return nullptr;
  }
  static Iterator at(const CResourceTree& tree, uint32_t id) { return Iterator(nodeOf(tree, id)); }

  static uint32_t idOf(const CResourceTree& tree, Iterator it) { return tree.is_valid(it) ? it->id() : 0; }
  static uint32_t idOf(const CResourcePtr& resource) { return resource ? resource->id() : 0; }

  static std::vector<uint32_t> preOrderIds(const CResourceTree& tree) {
    std::vector<uint32_t> ids;
    for (Iterator it = tree.begin(); tree.is_valid(it); ++it) ids.push_back(it->id());
    return ids;
  }

 private:
  uint32_t m_nestingReports = 0;
};

}  // namespace restreetest
