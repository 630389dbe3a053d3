// The resource item: built from a record with its own data copy, written back,
// named in UTF-8, matched by data, counted.
#include <functional>
#include <string>
#include <vector>

#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "config/resources/CResource.h"
#include "config/records/data/DeviceInfo.h"
#include "config/records/data/RegKeyInfo.h"
#include "config/records/data/Severity.h"
#include "config/records/data/VeskNetZone.h"
#include "config/records/data/cPrivilege.h"
#include "config/records/cResource.h"
#include "config/records/data/cResourceData.h"
#include "solvik/common/oru/allocate.h"
#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/text.h"
#include "solvik/common/tessel/root.h"
#include "support/resource_records.h"
#include "support/vesk_test.h"

namespace {

using namespace solvik::vesk;
using tessel::TesselString;
using vesktest::utf16;

class ResourceTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    vesktest::registerResourceRecordTypes();
  }

  static CResourcePtr make(const cResource& record) { return CResourcePtr(new CResource(record)); }

  static CResourcePtr withData(const tessel::IRecord* data, const char16_t* name = u"r") {
    cResource record;
    record.id = 40;
    EXPECT_EQ(record.name.assign(name), 0u);
    EXPECT_EQ(record.data.assign(data), 0u);
    return make(record);
  }
};

cResourceData file(const char16_t* path, uint32_t recursive, int32_t operation = 0) {
  cResourceData d;
  EXPECT_EQ(d.Path.assign(path), 0u);
  d.Recursive = recursive;
  d.Operation = operation;
  return d;
}

DeviceInfo device(const char16_t* guid, const char16_t* type) {
  DeviceInfo d;
  EXPECT_EQ(d.ClassGUID.assign(guid), 0u);
  EXPECT_EQ(d.TypeName.assign(type), 0u);
  return d;
}

TEST_F(ResourceTest, RoundTripGivesEqualButSeparateData) {
  cResource source;
  source.id = 0x4000000A;
  source.parentId = 12;
  source.flags = 0x10022;
  ASSERT_EQ(source.name.assign(u"Caf\u00e9 \U0001F600.exe"), 0u);
  cResourceData data = file(u"C:\\Users\\*\\Caf\u00e9.exe", 1, 2);
  ASSERT_EQ(source.data.assign(&data), 0u);

  CResourcePtr resource = make(source);
  EXPECT_EQ(resource->id(), 0x4000000Au);
  EXPECT_EQ(resource->parentId(), 12u);
  EXPECT_EQ(resource->flags(), 0x10022u);
  EXPECT_EQ(resource->refCount(), 1u);
  EXPECT_NE(resource->data(), source.data.get()) << "the item has its own data record";

  cResource back;
  back.appendDefaultChild()->id = 555;  // children are not the item's business
  ASSERT_EQ(resource->convert(back), 0u);
  EXPECT_EQ(back.id, source.id);
  EXPECT_EQ(back.parentId, source.parentId);
  EXPECT_EQ(back.flags, source.flags);
  EXPECT_EQ(utf16(back.name), utf16(source.name));
  std::string why;
  EXPECT_TRUE(vesktest::sameData(back.data.get(), source.data.get(), &why)) << why;
  EXPECT_NE(back.data.get(), source.data.get());
  EXPECT_NE(back.data.get(), resource->data());
  ASSERT_EQ(back.children.size(), 1u);
  EXPECT_EQ(back.children[0].id, 555u);
}

TEST_F(ResourceTest, ConvertReplacesDataOfAnotherTypeAndClearsItForAGroup) {
  cPrivilege privilege(9);
  CResourcePtr member = withData(&privilege);
  cResource record;
  cResourceData old = file(u"C:\\old", 0);
  ASSERT_EQ(record.data.assign(&old), 0u);
  ASSERT_EQ(member->convert(record), 0u);
  ASSERT_TRUE(record.data);
  EXPECT_EQ(record.data.get()->getIID(), cPrivilege::kIID);

  CResourcePtr group = withData(nullptr);
  EXPECT_TRUE(group->isGroup());
  ASSERT_EQ(group->convert(record), 0u);
  EXPECT_FALSE(record.data) << "a group writes no data";
}

TEST_F(ResourceTest, ConstructionFailureThrowsAndLeaksNothing) {
  cResource source;
  ASSERT_EQ(source.name.assign(u"name"), 0u);
  cResourceData data = file(u"C:\\path", 0);
  ASSERT_EQ(source.data.assign(&data), 0u);
  for (uint32_t nth : {1u, 2u}) {  // the data record, then its path
    SCOPED_TRACE(nth);
    tesselsim::failHeapAllocation(nth);
    try {
      CResource resource(source);
      ADD_FAILURE() << "no throw";
    } catch (const oru::CheckResultFailedException& e) {
      EXPECT_EQ(e.code(), 0x80000041u);
    }
    tesselsim::failHeapAllocation(0);
  }
  // The name lives on the process heap: its failure is the string's own.
  winsim::failHeapAllocation(1);
  ASSERT_EQ(source.name.assign(u"a name longer than the inline buffer"), 0u);
  EXPECT_THROW(CResource resource(source), oru::CheckResultFailedException);
}

TEST_F(ResourceTest, ConvertFailureStillWritesTheRest) {
  cResourceData data = file(u"C:\\p", 0);
  CResourcePtr resource = withData(&data, u"resource name");
  cResource record;
  tesselsim::failHeapAllocation(1);  // the name
  EXPECT_EQ(resource->convert(record), 0x80000041u);
  EXPECT_EQ(record.id, 40u);
  ASSERT_TRUE(record.data) << "the data record is still written";
}

struct NameCase {
  const char* what;
  std::string probe;
  bool named;
};

TEST_F(ResourceTest, IsNamedComparesUtf8Bytes) {
  cResource record;
  ASSERT_EQ(record.name.assign(u"QXPrivil\u00e8ges"), 0u);
  CResourcePtr resource = make(record);
  const NameCase cases[] = {
      {"same bytes", "QXPrivil\xC3\xA8ges", true},
      {"other letter case", "qxprivil\xC3\xA8ges", false},
      {"upper-case accent", "QXPrivil\xC3\x88ges", false},
      {"decomposed accent", "QXPrivile\xCC\x80ges", false},
      {"prefix", "QXPrivil", false},
      {"longer", "QXPrivil\xC3\xA8gesX", false},
      {"empty", "", false},
  };
  for (const NameCase& c : cases) EXPECT_EQ(resource->isNamed(c.probe), c.named) << c.what;

  cResource empty;
  CResourcePtr unnamed = make(empty);
  EXPECT_TRUE(unnamed->isNamed(std::string_view()));
}

TEST_F(ResourceTest, ResourceNamedWithGroupsOnly) {
  cPrivilege privilege(1);
  CResourcePtr member = withData(&privilege, u"Name");
  CResourcePtr group = withData(nullptr, u"Name");
  EXPECT_TRUE(CResource::isResourceNamed(member, "Name", false));
  EXPECT_FALSE(CResource::isResourceNamed(member, "Name", true)) << "a member is no group";
  EXPECT_TRUE(CResource::isResourceNamed(group, "Name", true));
  EXPECT_FALSE(CResource::isResourceNamed(group, "name", true));
}

TEST_F(ResourceTest, SetNameAndGetName) {
  CResourcePtr resource = withData(nullptr, u"first");
  TesselString name;
  ASSERT_EQ(name.assign(u"\U0001F600 second"), 0u);
  resource->setName(name);
  EXPECT_TRUE(resource->isNamed("\xF0\x9F\x98\x80 second"));
  EXPECT_EQ(utf16(resource->getName()), u"\U0001F600 second");
  EXPECT_EQ(std::string(resource->getNameUtf8().c_str()), "\xF0\x9F\x98\x80 second");

  TesselString never;  // null data: the empty text
  resource->setName(never);
  EXPECT_TRUE(resource->isNamed(""));
  TesselString out;
  ASSERT_EQ(out.assign(u"stale"), 0u);
  ASSERT_EQ(resource->getName(out), 0u);
  EXPECT_TRUE(out.empty());

  ASSERT_EQ(name.assign(u"n"), 0u);
  resource->setName(name);
  TesselString fresh;
  tesselsim::failHeapAllocation(1);
  EXPECT_EQ(resource->getName(fresh), 0x80000041u);
  tesselsim::failHeapAllocation(1);
  EXPECT_THROW(resource->getName(), oru::CheckResultFailedException);
}

// ---- matchData ----

struct MatchCase {
  const char* what;
  std::function<CResourcePtr()> resource;
  uint32_t typeId;
  std::function<std::unique_ptr<tessel::cRecord>()> probe;
  bool byName;
  bool match;
};

template <class R>
std::unique_ptr<tessel::cRecord> boxed(R record) {
  auto p = std::make_unique<R>();
  EXPECT_EQ(p->assign(&record, false, false), 0u);
  return p;
}

template <class R>
std::function<std::unique_ptr<tessel::cRecord>()> probe(std::function<R()> make) {
  return [make] { return boxed<R>(make()); };
}

TEST_F(ResourceTest, MatchDataByType) {
  auto member = [this](std::function<std::unique_ptr<tessel::cRecord>()> data) {
    return [this, data] {
      auto d = data();
      return withData(d.get());
    };
  };
  auto fileA = probe<cResourceData>([] { return file(u"C:\\Apps\\a.exe", 1); });
  auto fileA0 = probe<cResourceData>([] { return file(u"C:\\Apps\\a.exe", 0); });
  auto fileB1 = probe<cResourceData>([] { return file(u"C:\\Apps\\b.exe", 1); });
  auto fileUpper = probe<cResourceData>([] { return file(u"C:\\APPS\\A.EXE", 1); });
  auto priv5 = probe<cPrivilege>([] { return cPrivilege(5); });
  auto priv6 = probe<cPrivilege>([] { return cPrivilege(6); });
  auto devAB = probe<DeviceInfo>([] { return device(u"{guid-a}", u"Camera"); });
  auto devAC = probe<DeviceInfo>([] { return device(u"{guid-a}", u"Disk"); });
  auto devBB = probe<DeviceInfo>([] { return device(u"{guid-b}", u"Camera"); });
  auto sev3 = probe<Severity>([] { Severity s; s.Type = 3; return s; });
  auto sev4 = probe<Severity>([] { Severity s; s.Type = 4; return s; });
  auto zone3 = probe<VeskNetZone>([] { VeskNetZone z; z.Id = 3; return z; });
  auto zone9 = probe<VeskNetZone>([] { VeskNetZone z; z.Id = 9; return z; });
  auto key = probe<RegKeyInfo>([] {
    RegKeyInfo k;
    EXPECT_EQ(k.KeyPath.assign(u"HKLM\\Software"), 0u);
    EXPECT_EQ(k.KeyValue.assign(u"v"), 0u);
    return k;
  });
  auto unknown = probe<vesktest::UnknownDataRecord>([] {
    vesktest::UnknownDataRecord u;
    u.word = 1;
    return u;
  });
  auto group = [this] { return withData(nullptr); };

  const MatchCase cases[] = {
      {"privilege, same type", member(priv5), cPrivilege::kIID, priv5, false, true},
      {"privilege, by name changes nothing", member(priv5), cPrivilege::kIID, priv5, true, true},
      {"privilege, other type", member(priv5), cPrivilege::kIID, priv6, false, false},
      {"file by name, same path", member(fileA), cResourceData::kIID, fileA, true, true},
      {"file by name, same path, other Recursive", member(fileA), cResourceData::kIID, fileA0, true, true},
      {"file by number, other Recursive", member(fileA), cResourceData::kIID, fileA0, false, false},
      {"file by number, other path, same Recursive", member(fileA), cResourceData::kIID, fileB1, false, true},
      {"file by name, unequal path", member(fileA), cResourceData::kIID, fileB1, true, false},
      {"file by name, path in other case", member(fileA), cResourceData::kIID, fileUpper, true, false},
      {"device, both strings", member(devAB), DeviceInfo::kIID, devAB, false, true},
      {"device, other type name", member(devAB), DeviceInfo::kIID, devAC, false, false},
      {"device, other class", member(devAB), DeviceInfo::kIID, devBB, true, false},
      {"severity, same level", member(sev3), Severity::kIID, sev3, false, true},
      {"severity, other level", member(sev3), Severity::kIID, sev4, false, false},
      {"zone, same id", member(zone3), VeskNetZone::kIID, zone3, true, true},
      {"zone, other id", member(zone3), VeskNetZone::kIID, zone9, false, false},
      {"registry key, the same record", member(key), RegKeyInfo::kIID, key, true, false},
      {"registry key, by number", member(key), RegKeyInfo::kIID, key, false, false},
      {"unknown data, the same record", member(unknown), vesktest::UnknownDataRecord::kIID, unknown, false, false},
      {"group", group, cPrivilege::kIID, priv5, false, false},
      {"data of another type than asked", member(priv5), cResourceData::kIID, fileA, true, false},
      {"probe of another type than asked", member(priv5), cPrivilege::kIID, fileA, false, false},
  };
  for (const MatchCase& c : cases) {
    CResourcePtr resource = c.resource();
    auto p = c.probe();
    EXPECT_EQ(resource->matchData(c.typeId, p.get(), c.byName), c.match) << c.what;
  }
  CResourcePtr privilege = member(priv5)();
  EXPECT_FALSE(privilege->matchData(cPrivilege::kIID, nullptr, false)) << "no probe";
}

TEST_F(ResourceTest, MatchDataUsesTheFrameworkCompare) {
  cResourceData data = file(u"C:\\a", 0);
  CResourcePtr resource = withData(&data);
  cResourceData probe = file(u"C:\\a", 0);
  tesselsim::removeExport(tessel::kModuleStrings, tessel::kFnStringCompare);
  tessel::SetRoot(tesselsim::root());  // resolve again, now without the compare
  EXPECT_FALSE(resource->matchData(cResourceData::kIID, &probe, true)) << "no compare, no match";
}

// ---- counting ----

TEST_F(ResourceTest, LastReferenceDestroysTheItemAndItsData) {
  uint32_t baseline = tesselsim::heapLiveBlocks();
  cPrivilege privilege(3);
  CResourcePtr first = withData(&privilege);
  EXPECT_EQ(tesselsim::heapLiveBlocks(), baseline + 1) << "the item's data record";
  {
    CResourcePtr second = first;
    EXPECT_EQ(first->refCount(), 2u);
    CResourcePtr third;
    third = second;  // the new reference first, then the old one goes
    EXPECT_EQ(first->refCount(), 3u);
    third = third;
    EXPECT_EQ(first->refCount(), 3u);
  }
  EXPECT_EQ(first->refCount(), 1u);
  const tessel::IRecord* data = first->data();
  first.reset();
  EXPECT_EQ(tesselsim::heapLiveBlocks(), baseline);
  auto calls = tesselsim::recordCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().kind, tesselsim::RecordCall::kRelease);
  EXPECT_EQ(calls.back().record, data);
}

// ---- text casts ----

TEST_F(ResourceTest, CastCopiesEveryUnit) {
  const char16_t text[] = u"A\u00e9\U0001F600\xD800z";  // a lone surrogate stays as it is
  size_t n = sizeof(text) / sizeof(char16_t) - 1;
  oru::wstring_t out = oru::text::Cast(text, text + n);
  ASSERT_EQ(out.size(), n);
  EXPECT_EQ(std::u16string_view(out.data(), out.size()), std::u16string_view(text, n));
  EXPECT_TRUE(oru::text::Cast(text, text).empty());
  EXPECT_TRUE(oru::text::Cast(nullptr, nullptr).empty());

  TesselString s;
  EXPECT_TRUE(s.toWString().empty()) << "null data is the empty text";
  ASSERT_EQ(s.assign(u"C:\\Windows\\System32\\notepad.exe"), 0u);
  oru::wstring_t w = s.toWString();
  EXPECT_EQ(std::u16string_view(w.data(), w.size()), u"C:\\Windows\\System32\\notepad.exe");

  winsim::failHeapAllocation(1);  // a long text needs a heap buffer
  EXPECT_THROW(s.toWString(), oru::bad_allocation);
  EXPECT_STREQ(oru::bad_cast().what(), "bad cast");
}

// ---- the skeleton written back record by record ----

// Every record of the skeleton becomes an item and is written back with the record
// tree add, as the tree's write-back does: same ids, parents, flags and names, data
// equal but never shared.
TEST_F(ResourceTest, SkeletonRoundTripsThroughItems) {
  vesktest::ResourceRecordBuilder b;
  vesktest::SkeletonIds ids = vesktest::buildSkeleton(b);
  b.addFile(ids.systemData, u"notepad.exe", u"C:\\Windows\\notepad.exe", 0, 1, 0x322);
  EXPECT_EQ(b.record(vesktest::kProcessContainersId).id, 5198u);

  std::vector<CResourcePtr> items;
  std::function<void(const cResource&)> collect = [&](const cResource& r) {
    items.push_back(make(r));
    for (const cResource& child : r.children) collect(child);
  };
  collect(b.root());

  cResource destination;
  for (const CResourcePtr& item : items) {
    cResource record;
    ASSERT_EQ(item->convert(record), 0u);
    ASSERT_EQ(destination.addToTree(record), 0u) << "record " << record.id;
  }
  // A child placed under a parent found by id ORs its low six bits into it: the
  // trusted member (0x322) marks QXSystemData with 0x22. Every other parent of the
  // skeleton already carries what its children bring (0x20).
  cResource* systemData = destination.findById(ids.systemData);
  ASSERT_NE(systemData, nullptr);
  EXPECT_EQ(systemData->flags, 0x22u);
  systemData->flags = 0x20;
  std::string why;
  EXPECT_TRUE(vesktest::sameTree(b.root(), destination, &why)) << why;
  for (const CResourcePtr& item : items) {
    const cResource* written = destination.findById(item->id());
    ASSERT_NE(written, nullptr);
    if (item->data()) {
      EXPECT_NE(written->data.get(), item->data());
      EXPECT_NE(written->data.get(), b.root().findById(item->id())->data.get());
    }
  }
}

}  // namespace
