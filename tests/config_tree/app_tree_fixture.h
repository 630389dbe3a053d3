// The application tree over the standard record skeleton, with helpers to make items and
// to read the tree back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/apps/CApplicationTree.h"
#include "config_tree/tree_links.h"
#include "support/app_records.h"
#include "support/vesk_test.h"

namespace treetest {

using solvik::vesk::AppGroupInfo;
using solvik::vesk::cApplication;
using solvik::vesk::CApplication;
using solvik::vesk::CApplicationPtr;
using solvik::vesk::CApplicationTree;
using solvik::vesk::CTreeBase;
using S = vesktest::AppSkeleton;

// Starts each test with an empty record root and an empty tree. Loading is a separate step, so a
// test can first spoil, extend or replace the records and then load them itself.
class AppTreeTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    vesktest::registerAppRecordTypes();
    m_records = std::make_unique<cApplication>();
    m_tree = std::make_unique<CApplicationTree>();
  }
  void TearDown() override {
    // Both owners go before the node count is read, because a tree that still stood would count
    // its own nodes as left alive. The base class is torn down last.
    m_tree.reset();
    m_records.reset();
    EXPECT_EQ(CTreeBase<CApplication>::liveNodes(), 0) << "nodes left alive";
    VeskTest::TearDown();
  }

  CApplicationTree& tree() { return *m_tree; }
  cApplication& records() { return *m_records; }

  void loadSkeleton() {
    vesktest::buildAppSkeleton(records());
    tree().load(records());
    ASSERT_TRUE(linksHold(tree()));
  }

  // The item is built from a filled record, the same constructor input a loaded application has.
  // It belongs to no tree until the test inserts it, so its parent id may name a group that does
  // not exist.
  static CApplicationPtr makeApp(uint32_t id, uint32_t parentId, std::u16string name, uint64_t flags = 0,
                                 uint64_t hash = 0) {
    cApplication record;
    vesktest::AppRecordSpec spec;
    spec.id = id;
    spec.parentId = parentId;
    spec.name = std::move(name);
    spec.flags = flags;
    spec.hash = hash;
    EXPECT_EQ(vesktest::fillAppRecord(record, spec), 0u);
    return CApplicationPtr(new CApplication(record));
  }

  // One more record below the record with its parent id.
  static void addRecord(cApplication& root, uint32_t id, uint32_t parentId, std::u16string name, uint64_t flags = 0,
                        std::vector<uint32_t> chain = {}) {
    vesktest::AppRecordSpec spec;
    spec.id = id;
    spec.parentId = parentId;
    spec.name = std::move(name);
    spec.flags = flags;
    spec.launchChain = std::move(chain);
    cApplication record;
    EXPECT_EQ(vesktest::fillAppRecord(record, spec), 0u);
    // The parent is searched from the root, so a group has to be added before its members.
    cApplication* parent = cApplication::findById(root, parentId);
    ASSERT_TRUE(parent) << std::hex << parentId;
    EXPECT_EQ(cApplication::appendChildRecord(*parent, record), 0u);
  }

  static oru::vector_t<uint32_t> chainOf(std::initializer_list<uint32_t> ids) {
    oru::vector_t<uint32_t> v;
    for (uint32_t id : ids) v.push_back(id);
    return v;
  }

  static std::vector<uint32_t> idsOf(const oru::vector_t<uint32_t>& v) { return std::vector<uint32_t>(v.begin(), v.end()); }

  // Walks the nodes without taking the tree's lock, so no other thread may be writing. Templates
  // show up here although getItem does not find them.
  std::vector<uint32_t> preOrderIds() const {
    std::vector<uint32_t> ids;
    for (auto it = m_tree->begin(); m_tree->is_valid(it); ++it) ids.push_back(it->getId());
    return ids;
  }

  // The tree written back, one line per record.
  std::vector<std::string> writtenBack() {
    cApplication back;
    {
      // convert runs inside the caller's hold, and the hold ends before the lines are made from
      // the separate copy.
      CApplicationTree::SharedHolder hold(tree());
      EXPECT_EQ(tree().convert(back), 0u);
    }
    return vesktest::recordTreeLines(back);
  }

  // The tree's item of `id`; a missing one ends the test.
  CApplicationPtr itemOf(uint32_t id) const {
    // getItem does not find templates, so asking for one throws as well.
    CApplicationPtr item = m_tree->getItem(id);
    if (!item) throw std::logic_error("no item " + std::to_string(id));
    return item;
  }

  CApplicationTree::Counts counts() const { return m_tree->getApplicationCounts(); }

  int32_t levelOf(uint32_t id) const {
    // 99 is neither a trust level (0 to 3) nor the -1 for no level, so a query that left the value
    // alone would be noticed.
    int32_t level = 99;
    m_tree->getRestrictionGroup(level, id);
    return level;
  }

  std::unique_ptr<cApplication> m_records;
  std::unique_ptr<CApplicationTree> m_tree;
};

}  // namespace treetest
