// The resource node record and its typed data records: copies that own their
// buffers, the assign convention, children vectors whose growth keeps holder links,
// the record-tree add.
#include <functional>
#include <string>
#include <vector>

#include "config/records/data/DeviceInfo.h"
#include "config/records/data/RegKeyInfo.h"
#include "config/records/data/Severity.h"
#include "config/records/data/VeskNetZone.h"
#include "config/records/data/cPrivilege.h"
#include "config/records/cResource.h"
#include "config/records/data/cResourceData.h"
#include "solvik/common/tessel/record_ptr.h"
#include "support/resource_records.h"
#include "support/vesk_test.h"

namespace {

using namespace solvik::vesk;
using tessel::TesselString;
using vesktest::utf16;

class ResourceRecordTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    vesktest::registerResourceRecordTypes();
  }
};

// ---- data records: one table of the six kinds ----

template <class R>
struct Kind;

template <>
struct Kind<cResourceData> {
  static constexpr uint32_t kId = 0xBF8D0000, kBytes = 28;
  static void fill(cResourceData& r, int seed) {
    ASSERT_EQ(r.Path.assign(seed ? u"C:\\Program Files\\Seed\\one.exe" : u"D:\\x"), 0u);
    r.Recursive = 10 + seed;
    r.Operation = -seed;
  }
  static void expectSame(const cResourceData& a, const cResourceData& b) {
    EXPECT_EQ(utf16(a.Path), utf16(b.Path));
    EXPECT_NE(a.Path.data(), b.Path.data()) << "the copy owns its buffer";
    EXPECT_EQ(a.Recursive, b.Recursive);
    EXPECT_EQ(a.Operation, b.Operation);
  }
};
template <>
struct Kind<RegKeyInfo> {
  static constexpr uint32_t kId = 0xBF8D0100, kBytes = 36;
  static void fill(RegKeyInfo& r, int seed) {
    ASSERT_EQ(r.KeyPath.assign(seed ? u"HKLM\\Software\\Seed" : u"HKCU"), 0u);
    ASSERT_EQ(r.KeyValue.assign(seed ? u"ValueName" : u"v"), 0u);
    r.Recursive = uint8_t(seed);
    r.EmptyValue = uint8_t(seed + 1);
  }
  static void expectSame(const RegKeyInfo& a, const RegKeyInfo& b) {
    EXPECT_EQ(utf16(a.KeyPath), utf16(b.KeyPath));
    EXPECT_EQ(utf16(a.KeyValue), utf16(b.KeyValue));
    EXPECT_NE(a.KeyPath.data(), b.KeyPath.data());
    EXPECT_NE(a.KeyValue.data(), b.KeyValue.data());
    EXPECT_EQ(a.Recursive, b.Recursive);
    EXPECT_EQ(a.EmptyValue, b.EmptyValue);
  }
};
template <>
struct Kind<DeviceInfo> {
  static constexpr uint32_t kId = 0xBF8D0A00, kBytes = 32;
  static void fill(DeviceInfo& r, int seed) {
    ASSERT_EQ(r.ClassGUID.assign(seed ? u"{4d36e967-e325-11ce-bfc1-08002be10318}" : u"{}"), 0u);
    ASSERT_EQ(r.TypeName.assign(seed ? u"DiskDrive" : u"t"), 0u);
  }
  static void expectSame(const DeviceInfo& a, const DeviceInfo& b) {
    EXPECT_EQ(utf16(a.ClassGUID), utf16(b.ClassGUID));
    EXPECT_EQ(utf16(a.TypeName), utf16(b.TypeName));
    EXPECT_NE(a.ClassGUID.data(), b.ClassGUID.data());
  }
};
template <>
struct Kind<cPrivilege> {
  static constexpr uint32_t kId = 0xBF8D0C00, kBytes = 12;
  static void fill(cPrivilege& r, int seed) { r.m_nType = 30 + seed; }
  static void expectSame(const cPrivilege& a, const cPrivilege& b) { EXPECT_EQ(a.m_nType, b.m_nType); }
};
template <>
struct Kind<Severity> {
  static constexpr uint32_t kId = 0xBF8D0E00, kBytes = 12;
  static void fill(Severity& r, int seed) { r.Type = 4 + seed; }
  static void expectSame(const Severity& a, const Severity& b) { EXPECT_EQ(a.Type, b.Type); }
};
template <>
struct Kind<VeskNetZone> {
  static constexpr uint32_t kId = 0xBF8D1200, kBytes = 12;
  static void fill(VeskNetZone& r, int seed) { r.Id = 70 + seed; }
  static void expectSame(const VeskNetZone& a, const VeskNetZone& b) { EXPECT_EQ(a.Id, b.Id); }
};

template <class R>
class DataRecordTest : public ResourceRecordTest {};
using DataKinds = ::testing::Types<cResourceData, RegKeyInfo, DeviceInfo, cPrivilege, Severity, VeskNetZone>;
TYPED_TEST_SUITE(DataRecordTest, DataKinds);

TYPED_TEST(DataRecordTest, IdentityAndSize) {
  TypeParam r;
  EXPECT_EQ(r.getIID(), Kind<TypeParam>::kId);
  EXPECT_EQ(r.getSize(), Kind<TypeParam>::kBytes);
  EXPECT_EQ(sizeof(TypeParam), Kind<TypeParam>::kBytes);
  EXPECT_TRUE(r.isBasedOn(Kind<TypeParam>::kId));
  EXPECT_TRUE(r.isBasedOn(0xFFFFFFFF));
  EXPECT_FALSE(r.isBasedOn(cResource::kIID));
}

TYPED_TEST(DataRecordTest, CopiesOwnTheirBuffers) {
  {
    TypeParam source;
    Kind<TypeParam>::fill(source, 1);
    TypeParam assigned;
    Kind<TypeParam>::fill(assigned, 0);
    ASSERT_EQ(assigned.assign(&source, false, false), 0u);
    Kind<TypeParam>::expectSame(source, assigned);
    TypeParam constructed(source);
    Kind<TypeParam>::expectSame(source, constructed);
    // Through the root, as every held data record is made and released.
    tessel::cRecordPtr held;
    ASSERT_EQ(held.assign(&source), 0u);
    ASSERT_NE(held.get(), static_cast<tessel::IRecord*>(&source));
    Kind<TypeParam>::expectSame(source, *static_cast<const TypeParam*>(static_cast<const tessel::cRecord*>(held.get())));
  }
  // Each copy freed its own strings exactly once (the fixture checks the root heap
  // and the stand-in reports a double free).
}

TYPED_TEST(DataRecordTest, OtherSourcesAreRefused) {
  TypeParam target;
  Kind<TypeParam>::fill(target, 0);
  TypeParam reference;
  Kind<TypeParam>::fill(reference, 0);
  vesktest::UnknownDataRecord other;
  EXPECT_EQ(target.assign(&other, false, false), 0x8000005Du);
  EXPECT_EQ(target.assign(&other, true, false), 0x800000C0u);
  TypeParam source;
  Kind<TypeParam>::fill(source, 1);
  EXPECT_EQ(target.assign(&source, false, true), 0u) << "check only";
  // Neither a refused source nor a check changed anything.
  TypeParam copyOfTarget;
  ASSERT_EQ(copyOfTarget.assign(&target, false, false), 0u);
  Kind<TypeParam>::expectSame(reference, copyOfTarget);
}

TEST_F(ResourceRecordTest, StringCopyFailureStillCopiesTheWords) {
  cResourceData source;
  ASSERT_EQ(source.Path.assign(u"C:\\a\\b.exe"), 0u);
  source.Recursive = 3;
  source.Operation = 2;
  cResourceData target;
  tesselsim::failHeapAllocation(1);
  EXPECT_EQ(target.assign(&source, false, false), 0x80000041u);
  EXPECT_TRUE(target.Path.empty());
  EXPECT_EQ(target.Recursive, 3u);
  EXPECT_EQ(target.Operation, 2);

  RegKeyInfo key;
  ASSERT_EQ(key.KeyPath.assign(u"HKLM\\x"), 0u);
  ASSERT_EQ(key.KeyValue.assign(u"v"), 0u);
  key.Recursive = 1;
  RegKeyInfo keyTarget;
  tesselsim::failHeapAllocation(2);  // the value, after the path
  EXPECT_EQ(keyTarget.assign(&key, false, false), 0x80000041u);
  EXPECT_EQ(utf16(keyTarget.KeyPath), u"HKLM\\x");
  EXPECT_TRUE(keyTarget.KeyValue.empty());
  EXPECT_EQ(keyTarget.Recursive, 1u);
}

// ---- the node record ----

TEST_F(ResourceRecordTest, DefaultNodeRecord) {
  cResource r;
  EXPECT_EQ(r.getIID(), 0xBF8D0B00u);
  EXPECT_EQ(r.getSize(), 52u);
  EXPECT_EQ(r.header(), 1u);
  EXPECT_EQ(r.id, 0u);
  EXPECT_EQ(r.parentId, 0u);
  EXPECT_EQ(r.flags, 0x20u);
  EXPECT_TRUE(r.children.empty());
  EXPECT_TRUE(r.name.empty());
  EXPECT_FALSE(r.data);
  EXPECT_EQ(r.holder, nullptr);

  tessel::result_t code = 1;
  cResource* child = r.appendDefaultChild(&code);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(child->header(), 1u);
  EXPECT_EQ(child->flags, 0x20u) << "a default child takes part in the driver rules";
  EXPECT_EQ(child->id, 0u);
  EXPECT_FALSE(child->data);
  EXPECT_EQ(child->holder, &r);
}

TEST_F(ResourceRecordTest, NodeAssignConvention) {
  cResource target;
  target.id = 4;
  cPrivilege other(3);
  EXPECT_EQ(target.assign(&other, false, false), 0x8000005Du);
  EXPECT_EQ(target.assign(&other, true, false), 0x800000C0u);
  cResource source;
  source.id = 9;
  EXPECT_EQ(target.assign(&source, false, true), 0u);
  EXPECT_EQ(target.id, 4u);
  EXPECT_EQ(target.assign(&source, false, false), 0u);
  EXPECT_EQ(target.id, 9u);
}

// Grandchildren under every child, then enough appends to move the block several
// times: every link below must follow the records it points at.
TEST_F(ResourceRecordTest, GrowthKeepsEveryHolderLink) {
  vesktest::ResourceRecordBuilder b;
  uint32_t group = b.addGroup(1, u"Group");
  std::vector<uint32_t> children;
  for (int i = 0; i < 9; ++i) {
    uint32_t child = b.addGroup(group, u"Child");
    children.push_back(child);
    uint32_t grandchild = b.addFile(child, u"file", u"C:\\f.txt");
    b.addPrivilege(grandchild, u"great-grandchild", 5);
  }
  cResource& g = b.record(group);
  EXPECT_EQ(g.children.size(), 9u);
  EXPECT_GT(g.children.capacity(), 9u) << "the block moved on the way";
  EXPECT_TRUE(vesktest::holderLinksHold(b.root()));
  for (uint32_t i = 0; i < g.children.size(); ++i) {
    cResource& child = g.children[i];
    EXPECT_EQ(child.id, children[i]);
    ASSERT_EQ(child.children.size(), 1u);
    EXPECT_EQ(child.children[0].holder, &child) << "grandchild " << i;
    EXPECT_EQ(child.children[0].children[0].holder, &child.children[0]);
  }
  // The moved records still own their data: each file path is intact.
  auto& file = *static_cast<const cResourceData*>(static_cast<const tessel::cRecord*>(g.children[0].children[0].data.get()));
  EXPECT_EQ(utf16(file.Path), u"C:\\f.txt");
}

// A full children vector doubles, from one record, both by copy and by default record.
TEST_F(ResourceRecordTest, FullChildrenVectorDoubles) {
  cResource byCopy;
  cResource byDefault;
  cResource child;
  std::vector<uint32_t> copied, made;
  for (int i = 0; i < 9; ++i) {
    ASSERT_EQ(byCopy.appendChild(child), 0u);
    ASSERT_TRUE(byDefault.appendDefaultChild());
    copied.push_back(byCopy.children.capacity());
    made.push_back(byDefault.children.capacity());
  }
  const std::vector<uint32_t> expected{1, 2, 4, 4, 8, 8, 8, 8, 16};
  EXPECT_EQ(copied, expected);
  EXPECT_EQ(made, expected);
}

TEST_F(ResourceRecordTest, ReserveMovesAndRelinks) {
  vesktest::ResourceRecordBuilder b;
  uint32_t a = b.addGroup(1, u"A");
  b.addGroup(a, u"A1");
  cResource& root = b.root();
  const cResource* before = &root.children[0];
  ASSERT_EQ(root.children.reserve(40), 0u);
  EXPECT_EQ(root.children.capacity(), 40u);
  EXPECT_NE(&root.children[0], before);
  EXPECT_EQ(root.children[0].children[0].holder, &root.children[0]);
  EXPECT_EQ(root.children[0].holder, &root) << "the moved record keeps its own holder";
  // A refused block changes nothing.
  tesselsim::failHeapAllocation(1);
  EXPECT_EQ(root.children.reserve(100), 0x80000041u);
  EXPECT_EQ(root.children.capacity(), 40u);
  EXPECT_TRUE(vesktest::holderLinksHold(root));
}

TEST_F(ResourceRecordTest, HolderLinkIsNeverFollowed) {
  // A record from outside may carry any word in its holder field.
  cResource outside;
  outside.id = 3;
  outside.holder = reinterpret_cast<cResource*>(uintptr_t(0xDEADBEEF));
  outside.appendDefaultChild()->holder = reinterpret_cast<cResource*>(uintptr_t(0x1));
  cResource copy(outside);
  EXPECT_EQ(copy.holder, nullptr);
  EXPECT_EQ(copy.children[0].holder, &copy);
  cResource tree;
  tree.id = 1;
  for (int i = 0; i < 5; ++i) ASSERT_EQ(tree.appendChild(outside), 0u);
  EXPECT_TRUE(vesktest::holderLinksHold(tree));
}

TEST_F(ResourceRecordTest, ChildrenAssignFitsTheDestination) {
  vesktest::ResourceRecordBuilder small(u"S");
  for (int i = 0; i < 3; ++i) small.addFile(1, u"small", u"C:\\s");
  vesktest::ResourceRecordBuilder large(u"L");
  for (int i = 0; i < 5; ++i) large.addPrivilege(large.addGroup(1, u"large"), u"p", 7);

  cResource target;
  ASSERT_EQ(target.assign(&large.root(), false, false), 0u);  // grows, copies five
  std::string why;
  EXPECT_TRUE(vesktest::sameTree(large.root(), target, &why)) << why;
  ASSERT_EQ(target.assign(&small.root(), false, false), 0u);  // three assigned, two destroyed
  EXPECT_TRUE(vesktest::sameTree(small.root(), target, &why)) << why;
  EXPECT_EQ(target.children.capacity(), 5u) << "shrinking keeps the block";
  ASSERT_EQ(target.assign(&large.root(), false, false), 0u);  // three assigned, two copied in
  EXPECT_TRUE(vesktest::sameTree(large.root(), target, &why)) << why;
}

TEST_F(ResourceRecordTest, AssignFailureCopiesTheRestAndReportsTheFirstCode) {
  vesktest::ResourceRecordBuilder b(u"Source root", 0x25);
  b.addFile(1, u"f", u"C:\\file.txt");
  cResource& source = b.root();
  source.parentId = 77;
  cPrivilege privilege(4);
  ASSERT_EQ(source.data.assign(&privilege), 0u);
  uint64_t allocations;
  {
    cResource probe;
    uint64_t start = tesselsim::heapAllocations();
    ASSERT_EQ(probe.assign(&source, false, false), 0u);
    allocations = tesselsim::heapAllocations() - start;
  }
  // children block, child name, child data record and its path, name, data record
  ASSERT_EQ(allocations, 6u);
  // Each allocation of the copy fails in turn: the heap's code comes back, the plain
  // fields are still copied and nothing leaks (the fixture counts the blocks).
  for (uint32_t nth = 1; nth <= allocations; ++nth) {
    SCOPED_TRACE(nth);
    cResource target;
    tesselsim::failHeapAllocation(nth);
    EXPECT_EQ(target.assign(&source, false, false), 0x80000041u);
    tesselsim::failHeapAllocation(0);
    EXPECT_EQ(target.id, 1u);
    EXPECT_EQ(target.parentId, 77u);
    EXPECT_EQ(target.flags, 0x25u);
  }
}

TEST_F(ResourceRecordTest, FindByIdIsDepthFirstInVectorOrder) {
  vesktest::ResourceRecordBuilder b;
  uint32_t a = b.addGroup(1, u"A", 0x20, 10);
  b.addGroup(a, u"deep duplicate", 0x20, 30);
  b.addGroup(1, u"shallow duplicate", 0x20, 30);
  cResource* hit = b.root().findById(30);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(utf16(hit->name), u"deep duplicate");
  EXPECT_EQ(b.root().findById(1), &b.root());
  EXPECT_EQ(b.root().findById(31), nullptr);
}

struct AddCase {
  const char* what;
  uint32_t id, parentId, flags;
  tessel::result_t result;
  uint32_t landsUnder;      // 0: nothing appended
  uint32_t parentFlags;     // flags of the record it lands under, afterwards
};

class RecordTreeAddTest : public ResourceRecordTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(RecordTreeAddTest, PlacesTheRecord) {
  const AddCase& c = GetParam();
  vesktest::ResourceRecordBuilder b(u"Destination", 0x20);
  uint32_t g = b.addGroup(1, u"G", 0x100, 2);
  b.addGroup(g, u"H", 0x200, 3);
  cResource record;
  record.id = c.id;
  record.parentId = c.parentId;
  record.flags = c.flags;
  ASSERT_EQ(record.name.assign(u"Added"), 0u);
  uint32_t before = 0;
  std::function<void(const cResource&)> count = [&](const cResource& r) {
    before += r.children.size();
    for (auto& k : r.children) count(k);
  };
  count(b.root());
  uint32_t total = before;
  before = 0;

  EXPECT_EQ(b.root().addToTree(record), c.result);
  count(b.root());
  if (c.landsUnder == 0) {
    EXPECT_EQ(before, total) << "nothing appended";
  } else {
    cResource& under = b.record(c.landsUnder);
    ASSERT_FALSE(under.children.empty());
    EXPECT_EQ(utf16(under.children.back().name), u"Added");
    EXPECT_EQ(under.children.back().holder, &under);
    EXPECT_EQ(under.flags, c.parentFlags);
  }
  EXPECT_TRUE(vesktest::holderLinksHold(b.root()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordTreeAddTest,
    ::testing::Values(AddCase{"direct child of the destination", 5, 1, 0x3F, 0, 1, 0x20},
                      AddCase{"found below: takes the low six bits", 5, 3, 0x1001F, 0, 3, 0x21F},
                      AddCase{"found one level down", 5, 2, 0x40, 0, 2, 0x100},
                      AddCase{"parent id 0", 5, 0, 0x20, 0x8000004C, 0, 0},
                      AddCase{"parent missing", 5, 99, 0x20, 0x8000004C, 0, 0}),
    [](const auto& info) {
      std::string s = info.param.what;
      for (char& ch : s)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return s;
    });

TEST_F(ResourceRecordTest, RecordTreeAddOfTheRoot) {
  vesktest::ResourceRecordBuilder b(u"Old", 0x20);
  b.addGroup(1, u"Kept");
  cResource& destination = b.root();
  destination.id = 8;
  destination.parentId = 9;
  cResource root;
  root.id = 1;
  root.parentId = 1;
  root.flags = 0x1234;
  ASSERT_EQ(root.name.assign(u"New root"), 0u);
  root.appendDefaultChild();  // not copied: the root add takes no children
  EXPECT_EQ(destination.addToTree(root), 0u);
  EXPECT_EQ(destination.id, 1u);
  EXPECT_EQ(destination.parentId, 1u);
  EXPECT_EQ(destination.flags, 0x1234u);
  EXPECT_EQ(utf16(destination.name), u"New root");
  ASSERT_EQ(destination.children.size(), 1u);
  EXPECT_EQ(utf16(destination.children[0].name), u"Kept");
}

TEST_F(ResourceRecordTest, AppendingASiblingOfTheSameVector) {
  vesktest::ResourceRecordBuilder b;
  b.addFile(1, u"first", u"C:\\first");
  cResource& root = b.root();
  ASSERT_EQ(root.children.size(), root.children.capacity());
  // The source lies in the block that the append replaces.
  EXPECT_EQ(root.appendChild(root.children[0]), 0u);
  ASSERT_EQ(root.children.size(), 2u);
  std::string why;
  EXPECT_TRUE(vesktest::sameData(root.children[0].data.get(), root.children[1].data.get(), &why)) << why;
  EXPECT_EQ(utf16(root.children[1].name), u"first");
}

TEST_F(ResourceRecordTest, DestructionReleasesDataThroughTheRoot) {
  const tessel::IRecord* data = nullptr;
  {
    cResource r;
    cPrivilege p(5);
    ASSERT_EQ(r.data.assign(&p), 0u);
    data = r.data.get();
  }
  auto calls = tesselsim::recordCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().kind, tesselsim::RecordCall::kRelease);
  EXPECT_EQ(calls.back().record, data);
}

}  // namespace
