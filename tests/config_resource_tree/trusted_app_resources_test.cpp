#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <future>
#include <vector>

#include "config/records/data/cPrivilege.h"
#include "config/records/data/cResourceData.h"
#include "config_resource_tree/resource_tree_fixture.h"
#include "locks/actor.h"
#include "locks/lock_waits.h"
#include "solvik/common/oru/exceptions.h"

namespace restreetest {
namespace {

using solvik::vesk::cPrivilege;
using solvik::vesk::cResourceData;
using vesktest::ResourceRecordBuilder;

constexpr uint32_t kGroupId = 0x3FFFFFFF;

const cResourceData* fileData(const CResourcePtr& resource) {
  const tessel::IRecord* data = resource ? resource->data() : nullptr;
  if (!data || data->getIID() != cResourceData::kIID) return nullptr;
  return static_cast<const cResourceData*>(static_cast<const tessel::cRecord*>(data));
}

std::u16string pathOf(const CResourcePtr& resource) {
  const cResourceData* file = fileData(resource);
  return file ? std::u16string(file->Path.c_str(), file->Path.length()) : u"<none>";
}

class TrustedAppsTest : public ResourceTreeTest {
 protected:
  struct Result {
    bool ok = false;
    bool changed = false;
    std::vector<uint32_t> added;
  };

  Result sync(CResourceTree& tree, const std::vector<std::u16string>& paths, bool changed = false) {
    Result r;
    r.changed = changed;
    std::vector<CResourcePtr> added;
    r.ok = tree.syncTrustedAppResources(paths, r.changed, added);
    for (auto& a : added) r.added.push_back(a->id());
    return r;
  }

  // The paths of the group's members, in order.
  std::vector<std::u16string> members(const CResourceTree& tree) {
    std::deque<CResourcePtr> children;
    tree.getChildren(kGroupId, false, children);
    std::vector<std::u16string> out;
    for (auto& c : children) out.push_back(pathOf(c));
    return out;
  }
};

TEST_F(TrustedAppsTest, FirstCallCreatesTheGroupAndItsMembers) {
  ResourceRecordBuilder b;
  vesktest::SkeletonIds ids = vesktest::buildSkeleton(b);
  auto tree = load(b.root());
  Result r = sync(*tree, {u"C:\\Apps\\one.exe", u"D:two.exe", u"C:\\Apps\\"});
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.added, (std::vector<uint32_t>{0x40000000, 0x40000001, 0x40000002}));
  EXPECT_EQ(traceTexts(400), (std::vector<std::string>{
                                 "vesk\tcreate trusted app resource group",
                                 "vesk\tadd trusted app resource: id=1073741824, path=C:\\Apps\\one.exe",
                                 "vesk\tadd trusted app resource: id=1073741825, path=D:two.exe",
                                 "vesk\tadd trusted app resource: id=1073741826, path=C:\\Apps\\",
                             }));
  CResourcePtr group = tree->getItem(kGroupId);
  ASSERT_TRUE(group);
  EXPECT_TRUE(group->isGroup());
  EXPECT_EQ(group->flags(), 0x322u);
  EXPECT_EQ(group->parentId(), ids.systemData);
  EXPECT_TRUE(group->isNamed("QXProtected applications"));
  std::deque<uint32_t> parents;
  tree->getParentIds(kGroupId, parents);
  EXPECT_EQ(parents, (std::deque<uint32_t>{kGroupId, ids.systemData, 1}));

  const char* names[] = {"one.exe", "two.exe", ""};
  for (int i = 0; i < 3; ++i) {
    CResourcePtr member = tree->getItem(0x40000000 + i);
    ASSERT_TRUE(member) << i;
    EXPECT_EQ(member->parentId(), kGroupId);
    EXPECT_EQ(member->flags(), 0x322u);
    EXPECT_TRUE(member->isNamed(names[i])) << i;
    const cResourceData* file = fileData(member);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Recursive, 0u);
    EXPECT_EQ(file->Operation, 0);
  }
  EXPECT_EQ(members(*tree), (std::vector<std::u16string>{u"C:\\Apps\\one.exe", u"D:two.exe", u"C:\\Apps\\"}));
  EXPECT_TRUE(treetest::linksHold(*tree));
}

TEST_F(TrustedAppsTest, WithoutSystemDataTheCallFails) {
  ResourceRecordBuilder b;
  b.addGroup(1, u"QXPrivileges");
  auto tree = load(b.root());
  Result r = sync(*tree, {u"C:\\a.exe"});
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.changed);
  EXPECT_TRUE(r.added.empty());
  EXPECT_EQ(traceTexts(400), (std::vector<std::string>{"vesk\tcreate trusted app resource group",
                                                       "vesk\tCan't find parent resource QXSystemData"}));
  EXPECT_EQ(preOrderIds(*tree), (std::vector<uint32_t>{1, 2}));
  // `changed` stays as it came in.
  EXPECT_TRUE(sync(*tree, {}, true).changed);
}

TEST_F(TrustedAppsTest, ShrunkListRemovesTheDroppedMember) {
  ResourceRecordBuilder b;
  vesktest::buildSkeleton(b);
  auto tree = load(b.root());
  ASSERT_TRUE(sync(*tree, {u"C:\\a.exe", u"C:\\b.exe"}).changed);
  tesselsim::clearTrace();
  Result r = sync(*tree, {u"C:\\a.exe"});
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.changed);
  EXPECT_TRUE(r.added.empty());
  EXPECT_EQ(members(*tree), (std::vector<std::u16string>{u"C:\\a.exe"}));
  EXPECT_FALSE(tree->getItem(0x40000001));
  EXPECT_EQ(traceTexts(400), (std::vector<std::string>{"vesk\tremove trusted app resource: path=C:\\b.exe"}));
  // Nothing more to do: unchanged.
  Result again = sync(*tree, {u"C:\\a.exe"});
  EXPECT_TRUE(again.ok);
  EXPECT_FALSE(again.changed);
  EXPECT_TRUE(treetest::linksHold(*tree));
}

// A call that adds keeps stale members; the next call that adds nothing removes them.
TEST_F(TrustedAppsTest, ACallThatAddsDoesNotPrune) {
  ResourceRecordBuilder b;
  vesktest::buildSkeleton(b);
  auto tree = load(b.root());
  sync(*tree, {u"C:\\a.exe", u"C:\\b.exe"});
  Result r = sync(*tree, {u"C:\\c.exe"});
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.added, (std::vector<uint32_t>{0x40000002}));
  EXPECT_EQ(members(*tree), (std::vector<std::u16string>{u"C:\\a.exe", u"C:\\b.exe", u"C:\\c.exe"}));
  Result prune = sync(*tree, {u"C:\\c.exe"});
  EXPECT_TRUE(prune.changed);
  EXPECT_EQ(members(*tree), (std::vector<std::u16string>{u"C:\\c.exe"}));
}

// A caller with a partial list passes `changed` set: missing paths are added and
// nothing is removed.
TEST_F(TrustedAppsTest, ChangedOnEntryNeverPrunes) {
  ResourceRecordBuilder b;
  vesktest::buildSkeleton(b);
  auto tree = load(b.root());
  sync(*tree, {u"C:\\a.exe", u"C:\\b.exe"});
  Result r = sync(*tree, {u"C:\\b.exe"}, true);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.added.empty());
  EXPECT_EQ(members(*tree), (std::vector<std::u16string>{u"C:\\a.exe", u"C:\\b.exe"}));
  Result add = sync(*tree, {u"C:\\c.exe"}, true);
  EXPECT_EQ(add.added.size(), 1u);
  EXPECT_EQ(members(*tree), (std::vector<std::u16string>{u"C:\\a.exe", u"C:\\b.exe", u"C:\\c.exe"}));
}

TEST_F(TrustedAppsTest, APathAnyFileResourceHasAddsNothing) {
  ResourceRecordBuilder b;
  vesktest::SkeletonIds ids = vesktest::buildSkeleton(b);
  b.addFile(ids.privileges, u"elsewhere", u"C:\\known.exe", 0, 0, 0x22, 300);
  auto tree = load(b.root());
  Result r = sync(*tree, {u"C:\\known.exe", u"C:\\known.exe", u"C:\\new.exe", u"C:\\new.exe"});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.added, (std::vector<uint32_t>{0x40000000}));
  EXPECT_EQ(members(*tree), (std::vector<std::u16string>{u"C:\\new.exe"}));
}

// Members without file data go at the first prune: a group, a privilege (whose 12-byte
// record must not be read as file data) and a record of a kind nobody knows.
TEST_F(TrustedAppsTest, NonFileMembersDoNotSurviveThePrune) {
  ResourceRecordBuilder b;
  vesktest::SkeletonIds ids = vesktest::buildSkeleton(b);
  const uint32_t group = b.addGroup(ids.systemData, u"QXProtected applications", 0x322, kGroupId);
  b.addFile(group, u"a.exe", u"C:\\a.exe", 0, 0, 0x322, 400);
  b.addPrivilege(group, u"privilege", 7, 0x322, 401);
  b.addGroup(group, u"empty", 0x322, 402);
  vesktest::UnknownDataRecord unknown;
  unknown.word = 5;
  b.addRecord(group, u"unknown", &unknown, 0x322, 403);
  b.addFile(group, u"b.exe", u"C:\\b.exe", 0, 0, 0x322, 404);
  // After the group's subtree: not a member, whatever its path.
  b.addFile(ids.systemData, u"after", u"C:\\after.exe", 0, 0, 0x322, 405);
  auto tree = load(b.root());
  Result r = sync(*tree, {u"C:\\a.exe"});
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.changed);
  EXPECT_TRUE(r.added.empty());
  EXPECT_EQ(members(*tree), (std::vector<std::u16string>{u"C:\\a.exe"}));
  for (uint32_t id : {401u, 402u, 403u, 404u}) EXPECT_FALSE(tree->getItem(id)) << id;
  EXPECT_TRUE(tree->getItem(405));
  // The existing group was used: no creation line; only the file member has a path to log.
  EXPECT_EQ(traceTexts(400), (std::vector<std::string>{"vesk\tremove trusted app resource: path=C:\\b.exe"}));
  EXPECT_TRUE(treetest::linksHold(*tree));
}

TEST_F(TrustedAppsTest, EmptyListEmptiesTheGroup) {
  ResourceRecordBuilder b;
  vesktest::buildSkeleton(b);
  auto tree = load(b.root());
  sync(*tree, {u"C:\\a.exe", u"C:\\b.exe"});
  Result r = sync(*tree, {});
  EXPECT_TRUE(r.changed);
  EXPECT_TRUE(members(*tree).empty());
  EXPECT_TRUE(tree->getItem(kGroupId));
}

// The whole run is one exclusive hold: with a reader inside, the sync waits.
TEST_F(TrustedAppsTest, SyncHoldsTheLockExclusively) {
  ResourceRecordBuilder b;
  vesktest::buildSkeleton(b);
  auto tree = load(b.root());
  std::atomic<uint32_t>& word = tree->lock().word();
  locktest::Actor caller;
  locktest::LockWaits waits;
  word.fetch_add(solvik::SpinRwLock::kReader);
  std::future<void> done = waits.start(caller, [&] {
    bool changed = false;
    std::vector<CResourcePtr> added;
    tree->syncTrustedAppResources({u"C:\\a.exe"}, changed, added);
  });
  EXPECT_FALSE(locktest::isReady(done)) << "the sync did not wait for the reader";
  EXPECT_FALSE(tree->getItemNoLock(kGroupId)) << "the group was made under a reader";
  word.fetch_sub(solvik::SpinRwLock::kReader);
  ASSERT_TRUE(locktest::finishes(done));
  EXPECT_EQ(word.load(), 0u);
  EXPECT_EQ(members(*tree), (std::vector<std::u16string>{u"C:\\a.exe"}));
}

// An allocation that fails during a sync throws and leaves a sound tree; a later sync
// completes the group.
TEST_F(TrustedAppsTest, FailedAllocationsLeaveASoundTree) {
  const std::vector<std::u16string> paths{u"C:\\a.exe", u"C:\\b.exe"};
  uint64_t count = 0;
  {
    ResourceRecordBuilder b;
    vesktest::buildSkeleton(b);
    auto tree = load(b.root());
    const uint64_t before = tesselsim::heapAllocations();
    sync(*tree, paths);
    count = tesselsim::heapAllocations() - before;
  }
  ASSERT_GT(count, 4u);
  for (uint32_t n = 1; n <= count; ++n) {
    ResourceRecordBuilder b;
    vesktest::buildSkeleton(b);
    auto tree = load(b.root());
    tesselsim::failHeapAllocation(n);
    bool threw = false;
    try {
      sync(*tree, paths);
    } catch (const oru::Exception&) {
      threw = true;
    }
    tesselsim::failHeapAllocation(0);
    EXPECT_TRUE(threw) << "allocation " << n;
    EXPECT_EQ(tree->lock().value(), 0u) << "allocation " << n;
    EXPECT_TRUE(treetest::linksHold(*tree)) << "allocation " << n;
    EXPECT_TRUE(sync(*tree, paths).ok);
    EXPECT_EQ(members(*tree), paths) << "allocation " << n;
  }
}

TEST_F(TrustedAppsTest, WrittenBackWithTheTree) {
  ResourceRecordBuilder b;
  vesktest::SkeletonIds ids = vesktest::buildSkeleton(b);
  auto tree = load(b.root());
  sync(*tree, {u"C:\\a.exe"});
  cResource back;
  {
    CResourceTree::SharedHolder hold(*tree);
    EXPECT_EQ(tree->convert(back), 0u);
  }
  const cResource* group = back.findById(kGroupId);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(back.findById(ids.systemData)->children.size(), 1u);
  ASSERT_EQ(group->children.size(), 1u);
  EXPECT_EQ(group->children[0].id, 0x40000000u);
  EXPECT_EQ(vesktest::utf8(group->children[0].name), "a.exe");
}

}  // namespace
}  // namespace restreetest
