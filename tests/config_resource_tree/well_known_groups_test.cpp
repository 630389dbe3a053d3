#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <future>
#include <vector>

#include "config/records/data/cPrivilege.h"
#include "config/records/data/cResourceData.h"
#include "config_resource_tree/resource_tree_fixture.h"
#include "locks/actor.h"
#include "locks/lock_waits.h"

namespace restreetest {
namespace {

using solvik::SpinRwLock;
using solvik::vesk::cPrivilege;
using solvik::vesk::cResourceData;
using vesktest::ResourceRecordBuilder;

// The skeleton with containers below QXProcessContainers:
//   Container 3 (100, privilege type 3)
//     Dest container 4 (110, type 4)
//       QXDestAppTrusted (111) { type 7 (112) }
//       QXDestAppRestrictedLow (113) { }
//       QXPrivileges (114) { type 7 (115), type 2 (116), type 9 (117) }
//     QXDestNoContainer (120) { QXPrivileges (121) { type 2 (122) } }
//     QXCriticalPrivilege (130) { type 1 (131) }
//   QXSourceNoContainer { QXDestNoContainer { trust groups (RestrictedHi: type 3 (140)),
//                                               QXPrivileges { 1, 2, 3, 7 } } }
// and below QXSystemData a file with number 0x10, then QXWndMessages (150) { 0x10 (151),
// 0x20 (152) } and QXCOMObjMap (160) { "{CLSID-A}" (161) }.
class WellKnownGroupsTest : public ResourceTreeTest {
 protected:
  void SetUp() override {
    ResourceTreeTest::SetUp();
    m_b = std::make_unique<ResourceRecordBuilder>();
    ResourceRecordBuilder& b = *m_b;
    m_ids = vesktest::buildSkeleton(b);
    const uint32_t pc = m_ids.processContainers;
    b.addPrivilege(pc, u"Container 3", 3, 0x20, 100);
    b.addPrivilege(100, u"Dest container 4", 4, 0x20, 110);
    b.addGroup(110, u"QXDestAppTrusted", 0x20, 111);
    b.addPrivilege(111, u"trusted 7", 7, 0x20, 112);
    b.addGroup(110, u"QXDestAppRestrictedLow", 0x20, 113);
    b.addGroup(110, u"QXPrivileges", 0x20, 114);
    b.addPrivilege(114, u"dest 7", 7, 0x20, 115);
    b.addPrivilege(114, u"dest 2", 2, 0x20, 116);
    b.addPrivilege(114, u"dest 9", 9, 0x20, 117);
    b.addGroup(100, u"QXDestNoContainer", 0x20, 120);
    b.addGroup(120, u"QXPrivileges", 0x20, 121);
    b.addPrivilege(121, u"no dest 2", 2, 0x20, 122);
    b.addGroup(100, u"QXCriticalPrivilege", 0x20, 130);
    b.addPrivilege(130, u"critical 1", 1, 0x20, 131);
    b.addPrivilege(m_ids.destTrustLevels[2], u"restricted hi 3", 3, 0x20, 140);
    b.addFile(m_ids.systemData, u"decoy", u"C:\\decoy", 0x10, 0, 0x22, 149);
    b.addGroup(m_ids.systemData, u"QXWndMessages", 0x20, 150);
    b.addFile(150, u"WM 10", u"", 0x10, 0, 0x22, 151);
    b.addFile(150, u"WM 20", u"", 0x20, 0, 0x22, 152);
    b.addGroup(m_ids.systemData, u"QXCOMObjMap", 0x20, 160);
    b.addFile(160, u"class A", u"{CLSID-A}", 0, 0, 0x22, 161);
    m_tree = load(b.root());
  }
  void TearDown() override {
    m_tree.reset();
    m_b.reset();
    ResourceTreeTest::TearDown();
  }

  std::unique_ptr<ResourceRecordBuilder> m_b;
  std::unique_ptr<CResourceTree> m_tree;
  vesktest::SkeletonIds m_ids;
};

TEST_F(WellKnownGroupsTest, PrivilegeLookups) {
  EXPECT_EQ(idOf(m_tree->getPrivilege(7)), m_ids.privilegeByType.at(7));
  EXPECT_EQ(idOf(m_tree->getPrivilege(1)), m_ids.privilegeByType.at(1));
  // Type 9 exists only in a QXPrivileges group below a destination level.
  EXPECT_FALSE(m_tree->getPrivilege(9));
  EXPECT_FALSE(m_tree->getPrivilege(52));
  EXPECT_EQ(idOf(m_tree->getAuxPrivilege()), m_ids.auxPrivilege);
  EXPECT_TRUE(traceTexts().empty());
}

TEST_F(WellKnownGroupsTest, ContainerLookups) {
  const uint32_t skeletonDest1 = m_ids.destPrivilegeByType.at(1);
  struct Case {
    const char* what;
    std::function<CResourcePtr()> lookup;
    uint32_t expected;
  } cases[] = {
      {"source container, in depth", [&] { return m_tree->getSourceContainerPrivilege(3, 1); }, 131},
      {"source container, first in pre-order", [&] { return m_tree->getSourceContainerPrivilege(3, 7); }, 112},
      {"no container of the type: QXSourceNoContainer",
       [&] { return m_tree->getSourceContainerPrivilege(9, 1); }, skeletonDest1},
      {"critical privilege", [&] { return m_tree->getCriticalPrivilege(3, 1); }, 131},
      {"critical: no container of the type, no fallback", [&] { return m_tree->getCriticalPrivilege(9, 1); }, 0},
      {"critical: type missing in the group", [&] { return m_tree->getCriticalPrivilege(3, 7); }, 0},
      {"trust group holds it", [&] { return m_tree->getInterAppAccessPrivilege(3, 4, 0, 7); }, 112},
      {"trust group lacks it: QXPrivileges", [&] { return m_tree->getInterAppAccessPrivilege(3, 4, 1, 7); }, 115},
      {"trust group missing: QXPrivileges", [&] { return m_tree->getInterAppAccessPrivilege(3, 4, 2, 7); }, 115},
      {"trust level 4 names no group", [&] { return m_tree->getInterAppAccessPrivilege(3, 4, 4, 7); }, 115},
      {"trust level 4, other type", [&] { return m_tree->getInterAppAccessPrivilege(3, 4, 4, 2); }, 116},
      {"no destination container: QXDestNoContainer",
       [&] { return m_tree->getInterAppAccessPrivilege(3, 9, 0, 2); }, 122},
      {"both fallbacks, trust group", [&] { return m_tree->getInterAppAccessPrivilege(9, 9, 2, 3); }, 140},
      {"both fallbacks, QXPrivileges",
       [&] { return m_tree->getInterAppAccessPrivilege(9, 9, 0, 3); }, m_ids.destPrivilegeByType.at(3)},
      {"type nowhere", [&] { return m_tree->getInterAppAccessPrivilege(3, 4, 0, 52); }, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(idOf(c.lookup()), c.expected) << c.what;
}

TEST_F(WellKnownGroupsTest, ContainerLookupsGiveNothingWithoutThePosition) {
  {
    CResourceTree::ExclusiveHolder hold(*m_tree);
    m_tree->setProcessContainers(Iterator());
  }
  EXPECT_FALSE(m_tree->getSourceContainerPrivilege(3, 1));
  EXPECT_FALSE(m_tree->getCriticalPrivilege(3, 1));
  EXPECT_FALSE(m_tree->getInterAppAccessPrivilege(3, 4, 0, 7));
  EXPECT_FALSE(m_tree->getInterAppAccessPrivilege(9, 9, 0, 3));
  // The named lookups from the root do not need it.
  EXPECT_TRUE(m_tree->getPrivilege(7));
}

TEST_F(ResourceTreeTest, ContainerLookupsWithoutFallbackGroups) {
  ResourceRecordBuilder b;
  const uint32_t pc = b.addGroup(1, u"QXProcessContainers", 0x20, vesktest::kProcessContainersId);
  b.addPrivilege(pc, u"Container 3", 3, 0x20, 100);
  b.addGroup(100, u"QXPrivileges", 0x20, 101);
  b.addPrivilege(101, u"seven", 7, 0x20, 102);
  auto tree = load(b.root());
  EXPECT_EQ(idOf(tree->getSourceContainerPrivilege(3, 7)), 102u);
  EXPECT_FALSE(tree->getSourceContainerPrivilege(4, 7));
  EXPECT_FALSE(tree->getInterAppAccessPrivilege(4, 1, 0, 7));
  EXPECT_FALSE(tree->getInterAppAccessPrivilege(3, 1, 0, 7));
  EXPECT_FALSE(tree->getPrivilege(7));  // no QXPrivileges at the top
  EXPECT_FALSE(tree->getAuxPrivilege());
}

TEST_F(WellKnownGroupsTest, FindInGroupByDataLooksBelowTheGroupOnly) {
  cResourceData number;
  number.Recursive = 0x10;
  cResourceData other;
  other.Recursive = 0x30;
  cResourceData clsid;
  ASSERT_EQ(clsid.Path.assign(u"{CLSID-A}"), 0u);
  EXPECT_EQ(idOf(m_tree->findInGroupByData(u"QXWndMessages", &number, false)), 151u);
  EXPECT_FALSE(m_tree->findInGroupByData(u"QXWndMessages", &other, false));
  EXPECT_EQ(idOf(m_tree->findInGroupByData(u"QXCOMObjMap", &clsid, true)), 161u);
  EXPECT_FALSE(m_tree->findInGroupByData(u"QXCOMObjMap", &number, false));
  EXPECT_FALSE(m_tree->findInGroupByData(u"QXMissing", &number, false));
  EXPECT_FALSE(m_tree->findInGroupByData(u"qxwndmessages", &number, false));
  EXPECT_FALSE(m_tree->findInGroupByData(u"QXWndMessages", nullptr, false));
}

TEST_F(WellKnownGroupsTest, IsInContainerOfType) {
  std::deque<uint32_t> path;
  m_tree->getParentIds(112, path);
  ASSERT_EQ(path, (std::deque<uint32_t>{112, 111, 110, 100, 5198, 1}));
  struct Case {
    std::deque<uint32_t> ids;
    uint32_t type;
    bool expected;
    const char* what;
  } cases[] = {
      {path, 4, true, "fourth from the end is the type-4 container"},
      {path, 3, false, "another type"},
      {{110, 100, 5198, 1}, 4, true, "exactly four ids"},
      {{100, 5198, 1}, 3, false, "three ids"},
      {{}, 3, false, "no ids"},
      {{110, 100, 5199, 1}, 4, false, "next-to-last is not 5198"},
      {{999, 100, 5198, 1}, 4, false, "not in the cache"},
      {{120, 100, 5198, 1}, 4, false, "a group has no privilege record"},
      {{151, 100, 5198, 1}, 0x10, false, "file data is not a privilege record"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m_tree->isInContainerOfType(c.ids, c.type), c.expected) << c.what;
    std::vector<uint32_t> asVector(c.ids.begin(), c.ids.end());
    EXPECT_EQ(m_tree->isInContainerOfType(asVector, c.type), c.expected) << c.what << " (vector)";
  }
  {
    CResourceTree::ExclusiveHolder hold(*m_tree);
    m_tree->setProcessContainers(Iterator());
  }
  EXPECT_FALSE(m_tree->isInContainerOfType(path, 4)) << "no position";
}

// The id 5198 is fixed: a process-containers group with another id is not recognised
// in a resource path, though the position is set.
TEST_F(ResourceTreeTest, ContainerPathNeedsTheFixedId) {
  ResourceRecordBuilder b;
  const uint32_t pc = b.addGroup(1, u"QXProcessContainers", 0x20, 6000);
  b.addPrivilege(pc, u"Container 3", 3, 0x20, 100);
  b.addPrivilege(100, u"Dest container 4", 4, 0x20, 110);
  auto tree = load(b.root());
  ASSERT_EQ(idOf(*tree, tree->processContainers()), 6000u);
  std::deque<uint32_t> path;
  tree->getParentIds(110, path);
  path.push_front(0);  // a resource below the destination container
  ASSERT_EQ(path, (std::deque<uint32_t>{0, 110, 100, 6000, 1}));
  EXPECT_FALSE(tree->isInContainerOfType(path, 4));
}

// Each lookup takes the tree's lock (shared): with a writer announced on the word it
// waits (it is seen trying again and again), and it goes on once the writer leaves.
void expectWaitsForTheLock(CResourceTree& tree, uint32_t announce, const std::function<void()>& call,
                           const char* what) {
  std::atomic<uint32_t>& word = tree.lock().word();
  locktest::Actor caller;
  locktest::LockWaits waits;
  word.fetch_add(announce);
  std::future<void> done = waits.start(caller, call);
  EXPECT_FALSE(locktest::isReady(done)) << what << " did not wait for the lock";
  word.fetch_sub(announce);
  EXPECT_TRUE(locktest::finishes(done)) << what;
  EXPECT_EQ(word.load(), 0u) << what << " left the lock held";
}

TEST_F(WellKnownGroupsTest, LookupsTakeTheTreeLock) {
  std::deque<uint32_t> path{110, 100, 5198, 1};
  cResourceData number;
  number.Recursive = 0x10;
  std::vector<CResourcePtr> privileges;
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"getPrivilege", [&] { m_tree->getPrivilege(7); }},
      {"getAuxPrivilege", [&] { m_tree->getAuxPrivilege(); }},
      {"getSourceContainerPrivilege", [&] { m_tree->getSourceContainerPrivilege(3, 1); }},
      {"getCriticalPrivilege", [&] { m_tree->getCriticalPrivilege(3, 1); }},
      {"getInterAppAccessPrivilege", [&] { m_tree->getInterAppAccessPrivilege(9, 9, 2, 3); }},
      {"findInGroupByData", [&] { m_tree->findInGroupByData(u"QXWndMessages", &number, false); }},
      {"isInContainerOfType", [&] { m_tree->isInContainerOfType(path, 4); }},
      {"findByName", [&] { m_tree->findByName(u"QXSystemData"); }},
      {"getPrivilegeResources", [&] { m_tree->getPrivilegeResources(privileges); }},
  };
  for (const auto& [what, call] : calls) expectWaitsForTheLock(*m_tree, SpinRwLock::kWriter, call, what);
}

}  // namespace
}  // namespace restreetest
