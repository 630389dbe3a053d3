/*
 * Exercises the resource tree from loading to destruction: building from records, writing back,
 * the items cache, erasing, id generation and the searches. A test typically fills a record
 * builder, loads a tree from it and compares ids, trace lines and links with what the builder
 * holds. Code inside a holder's scope looks resources up with the NoLock form, and getItem is used
 * outside such scopes; the fixture fails a checked build in which one thread takes a spin lock
 * twice. Trees and resources must be gone when a test body ends, since the fixture then expects no
 * live nodes or root heap blocks.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "config/records/data/cPrivilege.h"
#include "config/records/data/cResourceData.h"
#include "config_resource_tree/resource_tree_fixture.h"
#include "platform/tessel/control.h"
#include "platform/windows/control.h"
#include "solvik/common/oru/allocate.h"
#include "solvik/common/oru/exceptions.h"

namespace restreetest {
namespace {

using solvik::vesk::cPrivilege;
using solvik::vesk::cResourceData;
using vesktest::ResourceRecordBuilder;

// ---- build and write-back ----

TEST_F(ResourceTreeTest, SkeletonWritesBackWithSameFieldsAndSeparateData) {
  ResourceRecordBuilder b;
  vesktest::SkeletonIds ids = vesktest::buildSkeleton(b);
  b.addFile(ids.systemData, u"notepad.exe", u"C:\\Windows\\notepad.exe", 1, 2, 0x10022);
  auto tree = load(b.root());
  ASSERT_TRUE(treetest::linksHold(*tree));
  EXPECT_TRUE(traceTexts().empty());
  EXPECT_EQ(idOf(*tree, tree->processContainers()), vesktest::kProcessContainersId);

  cResource back;
  {
    // The scope releases the shared lock before the getItem calls further down.
    CResourceTree::SharedHolder hold(*tree);
    EXPECT_EQ(tree->convert(back), 0u);
  }
  std::string why;
  EXPECT_TRUE(vesktest::sameTree(b.root(), back, &why)) << why;
  // Nor does the written record share data with the resource it came from.
  const uint32_t privilege = ids.privilegeByType.at(7);
  // Stops the test here if the record was not written, because the next line dereferences it.
  ASSERT_NE(back.findById(privilege), nullptr);
  EXPECT_NE(back.findById(privilege)->data.get(), tree->getItem(privilege)->data());
  // Together with the line above, this shows that the tree's data object is distinct from both the
  // source record's and the written one's.
  EXPECT_NE(tree->getItem(privilege)->data(), b.record(privilege).data.get());
  EXPECT_TRUE(traceTexts().empty());
}

TEST_F(ResourceTreeTest, WriteBackEmptiesTheRootRecordFirst) {
  ResourceRecordBuilder b;
  vesktest::buildSkeleton(b);
  auto tree = load(b.root());
  // The destination starts with its own name, flags and a child with id 77, so anything the
  // write-back fails to replace or remove shows up in the comparison.
  ResourceRecordBuilder stale(u"Old root", 0x7);
  stale.addGroup(1, u"stale group", 0x20, 77);
  {
    CResourceTree::SharedHolder hold(*tree);
    EXPECT_EQ(tree->convert(stale.root()), 0u);
  }
  std::string why;
  EXPECT_TRUE(vesktest::sameTree(b.root(), stale.root(), &why)) << why;
  EXPECT_EQ(stale.root().findById(77), nullptr);
}

TEST_F(ResourceTreeTest, EmptyTreeWritesOnlyTheLine) {
  CResourceTree tree;
  cResource back;
  // A marker value: an empty tree counts as success, yet must leave the destination as it was.
  back.id = 9;
  EXPECT_EQ(tree.convert(back), 0u);
  EXPECT_EQ(back.id, 9u);
  EXPECT_EQ(traceTexts(350), (std::vector<std::string>{"vesk\tCTreeImpl::convert: is_valid(current)==false."}));
}

// Every allocation of a write-back that fails is reported, and the written records are
// freed with the destination.
TEST_F(ResourceTreeTest, WriteBackReportsEachFailedAllocation) {
  ResourceRecordBuilder b;
  vesktest::buildSkeleton(b);
  auto tree = load(b.root());
  CResourceTree::SharedHolder hold(*tree);
  // The first, undisturbed run counts the allocations of one write-back. The loop then repeats it
  // with allocation 1, 2 and so on up to that count failing.
  const uint64_t before = tesselsim::heapAllocations();
  {
    cResource back;
    ASSERT_EQ(tree->convert(back), 0u);
  }
  const uint64_t count = tesselsim::heapAllocations() - before;
  // Guards against a loop that hardly runs and so passes without testing much.
  ASSERT_GT(count, 10u);
  for (uint32_t n = 1; n <= count; ++n) {
    cResource back;
    tesselsim::failHeapAllocation(n);
    EXPECT_NE(tree->convert(back), 0u) << "allocation " << n;
    // Zero disarms the failure before the next round. The partly written record is freed at the
    // end of the loop body, and the fixture's final heap check would show a leak.
    tesselsim::failHeapAllocation(0);
  }
}

// A build whose allocation fails throws; the half-built tree is destroyed whole.
TEST_F(ResourceTreeTest, BuildThrowsOnEachFailedAllocation) {
  ResourceRecordBuilder b;
  vesktest::buildSkeleton(b);
  const uint64_t before = tesselsim::heapAllocations();
  // The temporary tree dies at the end of this statement. load() also looks up and sets the
  // process containers, while the loop below only constructs and builds, so the count fits only as
  // long as those extra steps allocate nothing from this heap.
  load(b.root());
  const uint64_t count = tesselsim::heapAllocations() - before;
  ASSERT_GT(count, 10u);
  for (uint32_t n = 1; n <= count; ++n) {
    bool threw = false;
    tesselsim::failHeapAllocation(n);
    try {
      CResourceTree tree;
      tree.buildFromRecord(b.root());
    } catch (const oru::Exception&) {
      threw = true;
    }
    // Runs on both paths, after the tree has been destroyed, so an armed failure cannot reach the
    // next round.
    tesselsim::failHeapAllocation(0);
    EXPECT_TRUE(threw) << "allocation " << n;
  }
}

// A member whose parent id names a record elsewhere below the parent record lands there,
// and that record takes the member's low six flag bits besides.
TEST_F(ResourceTreeTest, MemberPlacedElsewhereLendsItsLowSixFlagBits) {
  ResourceRecordBuilder b;
  b.addGroup(1, u"A", 0x20, 10);
  b.addGroup(10, u"X", 0x100, 11);
  b.addFile(1, u"c.exe", u"C:\\c.exe", 0, 0, 0x1EB, 12);
  auto tree = load(b.root());
  {
    CResourceTree::ExclusiveHolder hold(*tree);
    // Changes the parent id stored in the resource and nothing else; the node stays a child of the
    // root. The write-back therefore has to place the record by id, not by the node's position.
    tree->getItemNoLock(12)->setParentId(11);
  }
  cResource back;
  {
    CResourceTree::SharedHolder hold(*tree);
    EXPECT_EQ(tree->convert(back), 0u);
  }
  ASSERT_EQ(back.children.size(), 1u);  // A only: the member went below X
  const cResource* x = back.findById(11);
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->children.size(), 1u);
  EXPECT_EQ(x->children[0].id, 12u);
  EXPECT_EQ(x->children[0].flags, 0x1EBu);
  // 0x1EB & 0x3F is 0x2B, so X ends with 0x100 | 0x2B = 0x12B. The member keeps its full 0x1EB,
  // and A, which only lies on the way to X, keeps 0x20.
  EXPECT_EQ(x->flags, 0x100u | (0x1EBu & 0x3F));
  EXPECT_EQ(back.findById(10)->flags, 0x20u);
  EXPECT_TRUE(vesktest::holderLinksHold(back));
}

TEST_F(ResourceTreeTest, ChildWithAForeignParentIdIsRepairedOnBuild) {
  ResourceRecordBuilder b;
  b.addGroup(1, u"A", 0x20, 10);
  // The record sits below the root, whose id is 1, but claims parent 0. The build goes by the
  // actual position, corrects the id in the resource and leaves one trace line.
  b.record(10).parentId = 0;
  auto tree = load(b.root());
  EXPECT_EQ(traceTexts(300), (std::vector<std::string>{"vesk\tInconsistency in external tree: 0, 0, 1, 1, fix it"}));
  EXPECT_EQ(tree->getItem(10)->parentId(), 1u);
}

// ---- items cache ----

TEST_F(ResourceTreeTest, NoCacheFlagKeepsANodeOutOfTheCacheOnly) {
  ResourceRecordBuilder b;
  // 0x10020 differs from the 0x20 of the visible group by the bit 0x10000, which keeps a node out
  // of the cache. The file below carries the bit itself, so this test does not show whether
  // children inherit it.
  b.addGroup(1, u"Hidden group", 0x10020, 10);
  b.addFile(10, u"hidden.exe", u"C:\\hidden.exe", 0, 0, 0x10022, 11);
  b.addGroup(1, u"Shown", 0x20, 12);
  auto tree = load(b.root());
  ASSERT_TRUE(treetest::linksHold(*tree));
  EXPECT_NE(nodeOf(*tree, 10), nullptr);
  EXPECT_FALSE(tree->getItem(10));
  EXPECT_FALSE(tree->getItem(11));
  EXPECT_FALSE(tree->findByName(u"Hidden group"));
  EXPECT_FALSE(tree->findByName(u"hidden.exe"));
  EXPECT_EQ(idOf(tree->findByName(u"Shown")), 12u);
  // The pre-order searches walk the tree, not the cache.
  EXPECT_EQ(idOf(*tree, tree->findByName(u"Hidden group", false, Iterator())), 10u);
  cResourceData probe;
  ASSERT_EQ(probe.Path.assign(u"C:\\hidden.exe"), 0u);
  // Unlike the findByName call above, which may start from an invalid iterator, findByData needs a
  // valid start.
  EXPECT_EQ(idOf(*tree, tree->findByData(&probe, true, true, tree->begin())), 11u);
}

TEST_F(ResourceTreeTest, EraseOfAnInvalidIteratorEmptiesTheCacheOnly) {
  ResourceRecordBuilder b;
  vesktest::buildSkeleton(b);
  auto tree = load(b.root());
  const auto before = preOrderIds(*tree);
  {
    CResourceTree::ExclusiveHolder hold(*tree);
    // An invalid iterator names no node, so the call clears the whole cache, returns an invalid
    // iterator and leaves the nodes in place.
    Iterator next = tree->erase(Iterator());
    EXPECT_FALSE(tree->is_valid(next));
  }
  EXPECT_EQ(traceTexts(400), (std::vector<std::string>{"vesk\tclean up tree items cache"}));
  EXPECT_EQ(preOrderIds(*tree), before);
  EXPECT_FALSE(tree->getItem(1));
  EXPECT_FALSE(tree->getItem(vesktest::kProcessContainersId));
  // The group is still in the tree, but this form of findByName asks the cache and so misses it.
  EXPECT_FALSE(tree->findByName(u"QXPrivileges"));
  EXPECT_EQ(tree->cacheSizeNoLock(), 0u);
}

// Two nodes with one id: the first owns the cache entry. Erasing the second must leave
// the first findable; erasing the first leaves the id unfound (the second never had an
// entry), and nothing dangles.
TEST_F(ResourceTreeTest, EraseDropsOnlyTheErasedNodesOwnCacheEntry) {
  ResourceRecordBuilder b;
  b.addGroup(1, u"first", 0x20, 10);
  b.addGroup(1, u"second", 0x20, 10);
  b.addGroup(1, u"third", 0x20, 11);
  {
    auto tree = load(b.root());
    // Children keep the order in which the builder added them, so these two pointers are the nodes
    // named "first" and "second", both with id 10.
    Node* first = tree->begin().node()->first_child;
    Node* second = first->next_sibling;
    CResourceTree::ExclusiveHolder hold(*tree);
    // The iterator returned is the node after the erased one, here "third" with id 11.
    Iterator next = tree->erase(Iterator(second));
    EXPECT_EQ(idOf(*tree, next), 11u);
    ASSERT_TRUE(tree->getItemNoLock(10));
    EXPECT_TRUE(tree->getItemNoLock(10)->isNamed("first"));
    EXPECT_TRUE(treetest::linksHold(*tree));
  }
  {
    // A fresh tree from the same records, so that the other erase order starts from the same
    // state.
    auto tree = load(b.root());
    Node* first = tree->begin().node()->first_child;
    CResourceTree::ExclusiveHolder hold(*tree);
    tree->erase(Iterator(first));
    EXPECT_FALSE(tree->getItemNoLock(10));
    EXPECT_TRUE(tree->getItemNoLock(11));
    EXPECT_TRUE(treetest::linksHold(*tree));
  }
}

TEST_F(ResourceTreeTest, EraseTakesTheWholeSubtreeOutOfTheCache) {
  ResourceRecordBuilder b;
  vesktest::SkeletonIds ids = vesktest::buildSkeleton(b);
  auto tree = load(b.root());
  CResourceTree::ExclusiveHolder hold(*tree);
  // The tree's stored position refers to the group about to be erased. It is dropped first so that
  // it cannot be left pointing at a removed node.
  tree->setProcessContainers(Iterator());
  Iterator next = tree->erase(at(*tree, ids.processContainers));
  // The result lies past the whole erased subtree, not at one of its former descendants.
  EXPECT_EQ(idOf(*tree, next), ids.systemData);
  EXPECT_FALSE(tree->getItemNoLock(ids.destinationLevel));
  EXPECT_FALSE(tree->getItemNoLock(ids.destPrivilegeByType.at(1)));
  EXPECT_TRUE(tree->getItemNoLock(ids.systemData));
  EXPECT_TRUE(treetest::linksHold(*tree));
}

TEST_F(ResourceTreeTest, NewIdsComeFromTheGeneratedRange) {
  // In these cases ids below 0x40000000 do not move the start of the range. From there on the
  // largest id counts, not the last one added: 0x40000005 before 0x40000002 gives 0x40000006. For
  // 0x80000003 the next id also takes the bit 0x40000000, which gives 0xC0000004.
  struct Case {
    std::vector<uint32_t> ids;
    uint32_t expected;
  } cases[] = {
      {{}, 0x40000000},
      {{2, 5198, 0x3FFFFFFE}, 0x40000000},
      {{0x3FFFFFFF}, 0x40000000},
      {{0x40000005, 0x40000002}, 0x40000006},
      {{0x80000003}, 0xC0000004},
  };
  for (const Case& c : cases) {
    ResourceRecordBuilder b;
    for (uint32_t id : c.ids) b.addGroup(1, u"g", 0x20, id);
    auto tree = load(b.root());
    EXPECT_EQ(tree->newResourceIdNoLock(), c.expected) << "largest id " << (c.ids.empty() ? 1 : c.ids.front());
  }
}

TEST_F(ResourceTreeTest, PrivilegeResourcesNeedTheFlagAndPrivilegeData) {
  ResourceRecordBuilder b;
  b.addPrivilege(1, u"p1", 1, 0x20, 10);
  // 0x1F has the five lower bits but not 0x20, so this privilege is left out, whereas 0x21 below
  // qualifies.
  b.addPrivilege(1, u"p2 without flag", 2, 0x1F, 11);
  b.addGroup(1, u"group with flag", 0x20, 12);
  b.addPrivilege(12, u"p3", 3, 0x21, 13);
  b.addFile(1, u"file", u"C:\\f", 0, 0, 0x20, 14);
  // The bit 0x10000 keeps a node out of the cache but not out of this list.
  b.addPrivilege(1, u"p4", 4, 0x10020, 15);
  auto tree = load(b.root());
  // The list starts with an unrelated entry to show that the call replaces its contents instead of
  // appending.
  std::vector<CResourcePtr> out{tree->getItem(14)};
  tree->getPrivilegeResources(out);
  std::vector<uint32_t> got;
  for (auto& r : out) got.push_back(r->id());
  // Groups and files with the flag are missing because they carry no privilege data. Id 13 shows
  // that the search goes below the first level, and the order is that of the tree.
  EXPECT_EQ(got, (std::vector<uint32_t>{10, 13, 15}));
}

// ---- searches ----

class ResourceSearchTest : public ResourceTreeTest {
 protected:
  // Root { A(10) { B(11) { C(12) }, m(13, file "shared") }, D(14) { E(15) }, F(16),
  //        shared(17, file) } ; "Grüppe"(18) under F
  void SetUp() override {
    // The base set-up registers the record types and has to come before any record is built.
    ResourceTreeTest::SetUp();
    m_b = std::make_unique<ResourceRecordBuilder>();
    ResourceRecordBuilder& b = *m_b;
    b.addGroup(1, u"A", 0x20, 10);
    b.addGroup(10, u"B", 0x20, 11);
    b.addGroup(11, u"C", 0x20, 12);
    b.addFile(10, u"shared", u"C:\\m.exe", 1, 0, 0x22, 13);
    b.addGroup(1, u"D", 0x20, 14);
    b.addGroup(14, u"E", 0x20, 15);
    b.addGroup(1, u"F", 0x20, 16);
    b.addFile(1, u"shared", u"C:\\n.exe", 2, 0, 0x22, 17);
    b.addGroup(16, u"Gr\u00fcppe", 0x20, 18);
    m_tree = load(b.root());
  }
  void TearDown() override {
    // Tree and builder must be released before the base tear-down, which checks that no nodes or
    // heap blocks are left.
    m_tree.reset();
    m_b.reset();
    ResourceTreeTest::TearDown();
  }
  // Returns 0 when nothing is found; no resource in this tree has that id.
  uint32_t byName(const char16_t* name, bool direct, uint32_t startId) const {
    return idOf(*m_tree, m_tree->findByName(name, direct, startId ? at(*m_tree, startId) : Iterator()));
  }

  std::unique_ptr<ResourceRecordBuilder> m_b;
  std::unique_ptr<CResourceTree> m_tree;
};

TEST_F(ResourceSearchTest, FindByNameCases) {
  // These lookups walk the tree, and only groups below the start can match. The walk stays inside
  // the start's subtree: from 10 it does not reach D, although D comes next in pre-order, and from
  // the childless 12 it finds nothing at all.
  struct Case {
    const char16_t* name;
    bool direct;
    uint32_t start;  // 0: an invalid start, which means the root
    uint32_t expected;
    const char* what;
  } cases[] = {
      {u"C", false, 0, 12, "pre-order reaches every depth"},
      {u"C", true, 0, 0, "direct children only"},
      {u"C", true, 11, 12, "direct child of the start"},
      {u"B", true, 10, 11, "direct child group"},
      {u"shared", false, 0, 0, "members are never found"},
      {u"c", false, 0, 0, "case-sensitive"},
      {u"Gr\u00fcppe", false, 0, 18, "UTF-8 bytes of a non-ASCII name"},
      {u"GR\u00dcPPE", false, 0, 0, "UTF-8 bytes, other case"},
      {u"", false, 0, 0, "empty name"},
      {nullptr, false, 0, 0, "missing name"},
      {u"D", false, 10, 0, "the walk ends after the start's subtree"},
      {u"E", false, 14, 15, "inside the start's subtree"},
      {u"F", false, 12, 0, "a start without children finds nothing after it"},
      {u"A", false, 10, 0, "the start itself is not a candidate"},
      {u"Root", false, 0, 0, "nor is the root"},
  };
  for (const Case& c : cases) EXPECT_EQ(byName(c.name, c.direct, c.start), c.expected) << c.what;
}

TEST_F(ResourceSearchTest, CachedNameLookupFindsGroupsAndMembersCaseSensitively) {
  EXPECT_EQ(idOf(m_tree->findByName(u"C")), 12u);
  // Members too: one of the two of that name, in the key's order.
  const uint32_t shared = idOf(m_tree->findByName(u"shared"));
  // Which of the two files wins depends on the key's order, so either id is accepted.
  EXPECT_TRUE(shared == 13 || shared == 17) << shared;
  EXPECT_EQ(idOf(m_tree->findByName(u"Gr\u00fcppe")), 18u);
  EXPECT_FALSE(m_tree->findByName(u"c"));
  EXPECT_FALSE(m_tree->findByName(u"GR\u00dcPPE"));
  EXPECT_FALSE(m_tree->findByName(u"missing"));
}

// No memory for the name's conversion is a failure of the search, never "not found":
// each form throws, and the same search without the failure answers normally. The
// name is long enough that its UTF-8 copy needs the heap.
TEST_F(ResourceSearchTest, NameConversionWithoutMemoryThrows) {
  static constexpr char16_t kLong[] = u"No group has this rather long name";
  // The conversions draw on two separate heaps, so each case names the one whose next allocation
  // has to fail.
  enum class Heap { Root, Process };
  struct Case {
    const char* what;
    Heap heap;
    std::function<uint32_t()> search;
  } cases[] = {
      {"walk, pointer form", Heap::Process, [&] { return byName(kLong, false, 0); }},
      {"walk, view form", Heap::Process,
       [&] { return idOf(*m_tree, m_tree->findByName(std::u16string_view(kLong), false, Iterator())); }},
      {"cached, key", Heap::Root, [&] { return idOf(m_tree->findByName(kLong)); }},
      {"cached, UTF-8 bytes", Heap::Process, [&] { return idOf(m_tree->findByName(kLong)); }},
  };
  for (const Case& c : cases) {
    // Arms the very next allocation. The search objects were created with the table, so the
    // failure falls into the search itself.
    if (c.heap == Heap::Root)
      tesselsim::failHeapAllocation(1);
    else
      winsim::failHeapAllocation(1);
    EXPECT_THROW(c.search(), oru::bad_allocation) << c.what;
    // Both heaps are disarmed, whichever was armed, so the repeated search runs normally. Its 0
    // then means that no group has the name.
    tesselsim::failHeapAllocation(0);
    winsim::failHeapAllocation(0);
    EXPECT_EQ(c.search(), 0u) << c.what;
  }
  // The tree must still answer ordinary searches after the exceptions.
  EXPECT_EQ(byName(u"C", false, 0), 12u);
}

TEST_F(ResourceSearchTest, FindByDataCases) {
  // With byName set the path decides, otherwise the Recursive word does. m serves only path
  // searches, so its Recursive is left alone; other has a path that is not in the tree but shares
  // Recursive 1 with file 13, which separates the two criteria.
  cResourceData m, n, other;
  ASSERT_EQ(m.Path.assign(u"C:\\m.exe"), 0u);
  ASSERT_EQ(n.Path.assign(u"C:\\n.exe"), 0u);
  ASSERT_EQ(other.Path.assign(u"C:\\other.exe"), 0u);
  n.Recursive = 2;
  other.Recursive = 1;
  cPrivilege privilege(3);
  struct Case {
    const tessel::IRecord* probe;
    bool byName;
    bool recursive;
    uint32_t start;
    uint32_t expected;
    const char* what;
  } cases[] = {
      {&m, true, true, 1, 13, "by path, in depth"},
      {&m, true, false, 1, 0, "not a direct child of the root"},
      {&m, true, false, 10, 13, "direct child of A"},
      {&n, true, true, 1, 17, "by path"},
      {&n, false, true, 1, 17, "by Recursive word"},
      {&other, false, true, 1, 13, "Recursive 1 is m's, whatever the path"},
      {&other, true, true, 1, 0, "no such path"},
      {&n, true, true, 10, 0, "the walk ends after the start's subtree"},
      {&m, true, true, 12, 0, "a start without children"},
      {&m, true, true, 0, 0, "an invalid start finds nothing"},
      {&privilege, false, true, 1, 0, "no privilege in the tree"},
      {nullptr, false, true, 1, 0, "no probe"},
  };
  for (const Case& c : cases) {
    // Here 0 gives an invalid start that finds nothing, whereas the findByName cases treat it as
    // the root.
    Iterator start = c.start ? at(*m_tree, c.start) : Iterator();
    EXPECT_EQ(idOf(*m_tree, m_tree->findByData(c.probe, c.byName, c.recursive, start)), c.expected) << c.what;
  }
}

TEST_F(ResourceTreeTest, FileNameStartCases) {
  // The name begins after the last backslash or slash, or after a drive's colon when neither
  // follows: "C:name.exe" gives "name.exe". A text ending in a separator or in the drive gives an
  // empty name, and a text without either is returned whole.
  struct Case {
    std::u16string text;
    std::u16string expected;
  } cases[] = {
      {u"C:", u""},
      {u"C:name.exe", u"name.exe"},
      {u"C:\\dir\\", u""},
      {u"C:\\dir\\app.exe", u"app.exe"},
      {u"\\\\server/share/tool.exe", u"tool.exe"},
      {u"dir/app", u"app"},
      {u"app.exe", u"app.exe"},
      {u"C", u"C"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    const char16_t* begin = c.text.data();
    const char16_t* end = begin + c.text.size();
    const char16_t* start = CResourceTree::findFileNameStart(begin, end);
    // The result must lie within the text, since the next line builds a string from it up to the
    // end.
    ASSERT_TRUE(start >= begin && start <= end);
    EXPECT_EQ(std::u16string(start, end), c.expected) << std::string(c.text.begin(), c.text.end());
  }
  EXPECT_TRUE(CResourceTree::isPathSeparator(u'\\'));
  EXPECT_TRUE(CResourceTree::isPathSeparator(u'/'));
  // The colon is not a separator, although findFileNameStart also stops after one in a drive
  // prefix.
  EXPECT_FALSE(CResourceTree::isPathSeparator(u':'));
}

TEST_F(ResourceTreeTest, AResourceOutlivesTheTreeThatHeldIt) {
  ResourceRecordBuilder b;
  vesktest::SkeletonIds ids = vesktest::buildSkeleton(b);
  auto tree = load(b.root());
  CResourcePtr kept = tree->getItem(ids.auxPrivilege);
  tree.reset();
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->isNamed("Whitelist untrusted"));
  // The tree gave up its reference when it was destroyed, so this pointer is the sole owner and
  // frees the resource when the test body ends.
  EXPECT_EQ(kept->refCount(), 1u);
}

}  // namespace
}  // namespace restreetest
