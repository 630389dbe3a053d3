#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "platform/tessel/descriptor_walker.h"
#include "solvik/common/tessel/descriptors.h"
#include "solvik/common/tessel/descriptors_for_testing.h"
#include "solvik/common/tessel/described_types.h"
#include "support/vesk_test.h"

namespace {

using namespace solvik::vesk;
using tessel::FieldTypeDescriptor;

const FieldTypeDescriptor* descriptorOf(uint32_t typeId) {
  const FieldTypeDescriptor* d = FindTypeDescriptor(typeId);
  EXPECT_NE(d, nullptr) << std::hex << typeId;
  return d;
}

const tessel::FieldTypeOps* rowOf(uint32_t typeId) { return *descriptorOf(typeId)->typeOps; }

// The field of a described type by name.
const tessel::FieldDescriptor& fieldOf(uint32_t typeId, const char* name) {
  for (const tessel::FieldDescriptor* f = descriptorOf(typeId)->fields; !f->isEnd(); ++f)
    if (std::strcmp(f->name, name) == 0) return *f;
  static tessel::FieldDescriptor none{};
  ADD_FAILURE() << "no field " << name;
  return none;
}

const tessel::ContainerOps* containerOf(uint32_t typeId, const char* name) { return *fieldOf(typeId, name).container(); }

// "path=value" pairs of a walk, joined by "; ".
std::string walked(uint32_t typeId, const void* value) {
  std::vector<tesselsim::WalkedScalar> out;
  uint32_t r = tesselsim::walkValue(descriptorOf(typeId), value, out);
  if (r) return "walk failed: " + std::to_string(r);
  std::string s;
  for (auto& w : out) s += (s.empty() ? "" : "; ") + w.path + "=" + w.value;
  return s;
}

oru::vector_t<uint8_t> md5(uint8_t first) {
  oru::vector_t<uint8_t> v;
  for (uint8_t i = 0; i < 16; ++i) v.push_back(static_cast<uint8_t>(first + i));
  return v;
}

class DescriptorsTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    LinkTypeDescriptors();
  }
  oru::IAllocator* allocator() { return &orusim::allocator(); }
};

class DescriptorCells : public vesktest::VeskTest {};

// Whatever ran before in this process, the cells are seen as a freshly loaded module
// has them.
TEST_F(DescriptorCells, NullUntilLinkedThenStable) {
  ScopedUnlinkedTypeDescriptorsForTesting unlinked;
  const uint32_t ids[] = {cVeskAppGroupStatistics::kTypeId, cVeskQesRunStatistics::kTypeId,
                          cVeskQesStatistics::kTypeId,      ipv4_t::kTypeId,
                          ipv6_t::kTypeId,                  ip_t::kTypeId,
                          object_mask_t::kTypeId,           detect_item_t::kTypeId,
                          cVeskYexPopularStatItem::kTypeId, cVeskYexPopularStat::kTypeId,
                          cVeskYexNotification::kTypeId};
  for (uint32_t id : ids) {
    ASSERT_NE(TypeDescriptorCell(id), nullptr);
    EXPECT_EQ(*TypeDescriptorCell(id), nullptr) << std::hex << id;
  }
  EXPECT_EQ(fieldOf(ip_t::kTypeId, "ipv6").nested()->typeCell, nullptr);
  EXPECT_EQ(fieldOf(detect_item_t::kTypeId, "object").nested()->typeCell, nullptr);
  const FieldTypeDescriptor* element = descriptorOf(ip_t::kTypeId);  // the row must clear it
  EXPECT_EQ(containerOf(cVeskYexPopularStat::kTypeId, "StartedAppList")->elementType(&element), 0x8000004Cu);
  EXPECT_EQ(element, nullptr);
  ip_t ip;
  std::vector<tesselsim::WalkedScalar> out;
  EXPECT_EQ(tesselsim::walkValue(descriptorOf(ip_t::kTypeId), &ip, out), 0x8000004Cu) << "nested cell not linked";

  LinkTypeDescriptors();
  LinkTypeDescriptors();  // linking again (the start-up does it twice) changes nothing
  for (uint32_t id : ids) EXPECT_EQ(*TypeDescriptorCell(id), FindTypeDescriptor(id)) << std::hex << id;
  EXPECT_EQ(fieldOf(ip_t::kTypeId, "ipv6").nested()->typeCell, TypeDescriptorCell(ipv6_t::kTypeId));
  EXPECT_EQ(fieldOf(detect_item_t::kTypeId, "object").nested()->typeCell, TypeDescriptorCell(object_mask_t::kTypeId));
  EXPECT_EQ(containerOf(cVeskYexPopularStat::kTypeId, "StartedAppList")->elementType(&element), 0u);
  EXPECT_EQ(element, FindTypeDescriptor(cVeskYexPopularStatItem::kTypeId));
  EXPECT_EQ(FindTypeDescriptor(0x12345678), nullptr);
  EXPECT_EQ(TypeDescriptorCell(0x12345678), nullptr);
}

// The unlinked view puts back what it found, the written-once flags of the field links
// included: views nest, and the tests after one find the module linked.
TEST_F(DescriptorCells, UnlinkedViewPutsBackWhatItFound) {
  LinkTypeDescriptors();
  {
    ScopedUnlinkedTypeDescriptorsForTesting outer;
    {
      ScopedUnlinkedTypeDescriptorsForTesting inner;
      LinkTypeDescriptors();
      EXPECT_EQ(*TypeDescriptorCell(ip_t::kTypeId), FindTypeDescriptor(ip_t::kTypeId));
    }
    EXPECT_EQ(*TypeDescriptorCell(ip_t::kTypeId), nullptr);
    EXPECT_EQ(fieldOf(ip_t::kTypeId, "ipv6").nested()->typeCell, nullptr);
    // The links are unwritten again, so this run writes them.
    LinkTypeDescriptors();
    EXPECT_EQ(fieldOf(ip_t::kTypeId, "ipv6").nested()->typeCell, TypeDescriptorCell(ipv6_t::kTypeId));
    EXPECT_EQ(fieldOf(detect_item_t::kTypeId, "object").nested()->typeCell, TypeDescriptorCell(object_mask_t::kTypeId));
  }
  for (uint32_t id : {ipv4_t::kTypeId, ip_t::kTypeId, detect_item_t::kTypeId, cVeskYexNotification::kTypeId})
    EXPECT_EQ(*TypeDescriptorCell(id), FindTypeDescriptor(id)) << std::hex << id;
  EXPECT_EQ(fieldOf(ip_t::kTypeId, "ipv6").nested()->typeCell, TypeDescriptorCell(ipv6_t::kTypeId));
}

TEST_F(DescriptorsTest, TableFormats) {
  struct Case {
    uint32_t id;
    const char* name;
    uint32_t size;
    uint32_t fields;
  };
  const Case cases[] = {
      {0x2C8660EC, "cVeskAppGroupStatistics", 8, 4}, {0xA28642DC, "cVeskQesRunStatistics", 16, 8},
      {0xE8411EE4, "cVeskQesStatistics", 25, 3},     {0xF5FF6118, "ipv4_t", 4, 1},
      {0xF67BB576, "ipv6_t", 16, 1},                 {0x66598B72, "ip_t", 24, 3},
      {0xACC5FE59, "object_mask_t", 36, 2},          {0x817A69AD, "detect_item_t", 164, 9},
      {0x17B8F27C, "cVeskYexPopularStatItem", 20, 2}, {0xB0B0137D, "cVeskYexPopularStat", 16, 1},
      {0xE65BC3E8, "cVeskYexNotification", 20, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FieldTypeDescriptor* d = descriptorOf(c.id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->typeId, c.id);
    EXPECT_STREQ(d->name, c.name);
    EXPECT_EQ(d->size, c.size);
    ASSERT_NE(d->typeOps, nullptr);
    ASSERT_NE(*d->typeOps, nullptr);
    EXPECT_FALSE((*d->typeOps)->answersFalse());
    uint32_t n = 0;
    const tessel::FieldDescriptor* f = d->fields;
    for (; !f->isEnd(); ++f, ++n) {
      EXPECT_EQ(f->reserved20, 0u);
      EXPECT_EQ(f->reserved24, 0u);
      EXPECT_EQ(f->reserved32, 0u);
      if (f->isEmbedded()) {
        EXPECT_EQ(f->size, 0u) << f->name;
        const tessel::NestedTypeRef* ref = f->nested();
        EXPECT_EQ(ref->kind, 2u);
        EXPECT_EQ(ref->flags, 0x20010000u);
        EXPECT_EQ(ref->size, descriptorOf(f->kind)->size) << f->name;
      } else if (f->isArray()) {
        EXPECT_NE(f->container(), nullptr) << f->name;
      } else {
        EXPECT_EQ(f->info, nullptr) << f->name;
      }
    }
    EXPECT_EQ(n, c.fields);
    EXPECT_EQ(f->kind, 0u);
    EXPECT_EQ(f->name, nullptr);
    EXPECT_EQ(f->flags, 0xFFFFFFFFu);
  }
  // The two plain 16-byte types share one row.
  EXPECT_EQ(rowOf(ipv6_t::kTypeId), rowOf(cVeskQesRunStatistics::kTypeId));
}

// Each type: a filled value is walked, cloned through its row, compared equal, found
// different from its default, and destroyed with every block given back.
template <class T>
void roundTrip(const T& filled, const std::string& expected, oru::IAllocator* allocator) {
  const FieldTypeDescriptor* d = descriptorOf(T::kTypeId);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(walked(T::kTypeId, &filled), expected);

  uint32_t before = orusim::allocator().liveBlocks();
  void* clone = tesselsim::cloneValue(d, &filled, allocator);
  ASSERT_NE(clone, nullptr);
  EXPECT_GT(orusim::allocator().liveBlocks(), before);
  bool equal = false;
  ASSERT_EQ(tesselsim::compareValues(d, &filled, clone, equal), 0u);
  EXPECT_TRUE(equal);

  alignas(8) unsigned char raw[sizeof(T)];
  std::memset(raw, 0, sizeof(raw));
  (*d->typeOps)->construct(raw, nullptr);
  ASSERT_EQ(tesselsim::compareValues(d, &filled, raw, equal), 0u);
  EXPECT_FALSE(equal) << "a filled value differs from the default";
  // assign makes the default equal to the clone.
  (*d->typeOps)->assign(clone, raw);
  ASSERT_EQ(tesselsim::compareValues(d, clone, raw, equal), 0u);
  EXPECT_TRUE(equal);
  (*d->typeOps)->destroy(raw);

  tesselsim::destroyValue(d, clone, allocator);
  EXPECT_EQ(orusim::allocator().liveBlocks(), before) << "nothing left";
}

TEST_F(DescriptorsTest, EveryTypeThroughTheWalker) {
  cVeskAppGroupStatistics group{1, 2, 3, 4};
  roundTrip(group, "Trusted=1; LowRestr=2; HighRest=3; Untrusted=4", allocator());

  cVeskQesRunStatistics run{10, 11, 12, 13, 14, 15, 16, 17};
  roundTrip(run,
            "Signed=10; Avs=11; Tqr=12; AutoUnknown=13; UserGrouped=14; UserAppRuleChanged=15; "
            "UserGroupRuleChanged=16; UserResetDefaultChanged=17",
            allocator());

  cVeskQesStatistics qes{group, run, 1};
  roundTrip(qes,
            "GroupStat.Trusted=1; GroupStat.LowRestr=2; GroupStat.HighRest=3; GroupStat.Untrusted=4; "
            "RunStat.Signed=10; RunStat.Avs=11; RunStat.Tqr=12; RunStat.AutoUnknown=13; RunStat.UserGrouped=14; "
            "RunStat.UserAppRuleChanged=15; RunStat.UserGroupRuleChanged=16; RunStat.UserResetDefaultChanged=17; "
            "IsInteractive=1",
            allocator());

  ipv4_t v4{0x0100007F};
  roundTrip(v4, "dw=16777343", allocator());
  ipv6_t v6;
  v6.qw[0] = 0x20010DB8ull << 32;
  v6.qw[1] = 1;
  roundTrip(v6, "qw[0]=2306139568115548160; qw[1]=1", allocator());
  ip_t ip{6, v4, v6};
  roundTrip(ip, "version=6; ipv4.dw=16777343; ipv6.qw[0]=2306139568115548160; ipv6.qw[1]=1", allocator());

  // Strings past the inline buffer, one on the process heap, one on the allocator.
  object_mask_t mask{WideString(u"C:\\Program Files\\*", allocator()), false};
  roundTrip(mask, "mask=C:\\Program Files\\*; recurse=false", allocator());

  detect_item_t item;
  item.triggers = 3;
  item.scope = 4;
  item.object.mask = u"%windir%\\system32\\*.exe";
  item.verdict_mask = u"*";
  item.verdict_path = u"C:\\quarantine\\verdicts";
  item.task_list.push_back(WideString(u"Scan task one"));
  item.task_list.push_back(WideString(u"t2", allocator()));
  item.detect_type = 5;
  item.detect_danger = 6;
  item.description = u"a description longer than seven";
  roundTrip(item,
            "triggers=3; scope=4; object.mask=%windir%\\system32\\*.exe; object.recurse=true; verdict_mask=*; "
            "verdict_path=C:\\quarantine\\verdicts; task_list[0]=Scan task one; task_list[1]=t2; detect_type=5; "
            "detect_danger=6; description=a description longer than seven",
            allocator());

  cVeskYexPopularStatItem popularItem{md5(0), 7};
  std::string md5Walk;
  for (int i = 0; i < 16; ++i) md5Walk += "MD5[" + std::to_string(i) + "]=" + std::to_string(i) + "; ";
  roundTrip(popularItem, md5Walk + "StartCount=7", allocator());

  cVeskYexPopularStat popular;
  popular.StartedAppList.push_back(cVeskYexPopularStatItem{md5(0), 7});
  popular.StartedAppList.push_back(cVeskYexPopularStatItem{oru::vector_t<uint8_t>(allocator()), 9});
  popular.StartedAppList.back().MD5.push_back(0xFF);
  std::string popularWalk;
  for (int i = 0; i < 16; ++i)
    popularWalk += "StartedAppList[0].MD5[" + std::to_string(i) + "]=" + std::to_string(i) + "; ";
  popularWalk += "StartedAppList[0].StartCount=7; StartedAppList[1].MD5[0]=255; StartedAppList[1].StartCount=9";
  roundTrip(popular, popularWalk, allocator());

  cVeskYexNotification yex{md5(100), 1, 0xFF, 5, true};
  std::string yexWalk;
  for (int i = 0; i < 16; ++i) yexWalk += "MD5[" + std::to_string(i) + "]=" + std::to_string(100 + i) + "; ";
  roundTrip(yex, yexWalk + "NewVeskCategory=1; OldVeskCategory=255; Reason=5; IsInteractiveMode=true", allocator());
}

TEST_F(DescriptorsTest, DefaultsOfTheDetectionTypes) {
  alignas(8) unsigned char raw[sizeof(detect_item_t)];
  std::memset(raw, 0xAB, sizeof(raw));
  rowOf(object_mask_t::kTypeId)->construct(raw, nullptr);
  EXPECT_EQ(walked(object_mask_t::kTypeId, raw), "mask=; recurse=true");
  auto* mask = std::launder(reinterpret_cast<object_mask_t*>(raw));
  EXPECT_TRUE(mask->mask.isInline());
  EXPECT_EQ(mask->mask.capacity(), 7u);
  EXPECT_EQ(mask->mask.allocator(), nullptr);
  rowOf(object_mask_t::kTypeId)->destroy(raw);

  std::memset(raw, 0xAB, sizeof(raw));
  rowOf(detect_item_t::kTypeId)->construct(raw, nullptr);
  EXPECT_EQ(walked(detect_item_t::kTypeId, raw),
            "triggers=0; scope=0; object.mask=; object.recurse=true; verdict_mask=; verdict_path=; detect_type=0; "
            "detect_danger=0; description=");
  auto* item = std::launder(reinterpret_cast<detect_item_t*>(raw));
  EXPECT_TRUE(item->task_list.empty());
  EXPECT_EQ(item->task_list.data(), nullptr);
  rowOf(detect_item_t::kTypeId)->destroy(raw);
}

TEST_F(DescriptorsTest, PlainRows) {
  // Without a source a plain construction leaves the memory as it is.
  unsigned char raw[32];
  std::memset(raw, 0xAB, sizeof(raw));
  rowOf(ip_t::kTypeId)->construct(raw, nullptr);
  for (unsigned char b : raw) ASSERT_EQ(b, 0xAB);
  rowOf(ip_t::kTypeId)->construct(nullptr, raw);  // null destination: nothing

  // cVeskQesStatistics is 25 bytes as described, 26 as a struct: its row copies 25.
  cVeskQesStatistics qes;
  std::memset(static_cast<void*>(&qes), 0x11, sizeof(qes));
  unsigned char target[sizeof(cVeskQesStatistics)];
  std::memset(target, 0xEE, sizeof(target));
  rowOf(cVeskQesStatistics::kTypeId)->construct(target, &qes);
  EXPECT_EQ(target[24], 0x11);
  EXPECT_EQ(target[25], 0xEE) << "the padding byte is not copied";
  std::memset(target, 0xEE, sizeof(target));
  rowOf(cVeskQesStatistics::kTypeId)->assign(&qes, target);
  EXPECT_EQ(target[24], 0x11);
  EXPECT_EQ(target[25], 0xEE);
  // The clone's block is 25 bytes (ASan sees any write past it).
  void* clone = rowOf(cVeskQesStatistics::kTypeId)->clone(&qes, allocator());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(std::memcmp(clone, &qes, 25), 0);
  tesselsim::destroyValue(descriptorOf(cVeskQesStatistics::kTypeId), clone, allocator());
}

TEST_F(DescriptorsTest, CloneWithoutMemory) {
  object_mask_t mask{WideString(u"a mask beyond the inline buffer", allocator()), true};
  struct Case {
    const char* what;
    uint32_t failAt;
  };
  // The clone's block itself, then the string copy inside the clone.
  const Case cases[] = {{"no block", 1}, {"no string buffer", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t before = orusim::allocator().liveBlocks();
    orusim::allocator().failAllocation(c.failAt);
    EXPECT_EQ(rowOf(object_mask_t::kTypeId)->clone(&mask, allocator()), nullptr);
    orusim::allocator().failAllocation(0);
    EXPECT_EQ(orusim::allocator().liveBlocks(), before) << "nothing kept";
  }
  cVeskYexNotification yex{md5(0), 1, 2, 3, false};
  orusim::allocator().failAllocation(1);
  EXPECT_EQ(rowOf(cVeskYexNotification::kTypeId)->clone(&yex, allocator()), nullptr);
  EXPECT_EQ(rowOf(ipv4_t::kTypeId)->clone(&yex, nullptr), nullptr) << "no allocator";

  // A copy construction that runs out of memory leaves the default value.
  alignas(8) unsigned char raw[sizeof(object_mask_t)];
  orusim::allocator().failAllocation(1);
  rowOf(object_mask_t::kTypeId)->construct(raw, &mask);
  orusim::allocator().failAllocation(0);
  EXPECT_EQ(walked(object_mask_t::kTypeId, raw), "mask=; recurse=true");
  rowOf(object_mask_t::kTypeId)->destroy(raw);
}

TEST_F(DescriptorsTest, ContainerRowCodes) {
  // Fixed array of two 64-bit words.
  const tessel::ContainerOps* pair = containerOf(ipv6_t::kTypeId, "qw");
  ipv6_t v6;
  v6.qw[1] = 42;
  uint32_t count = 0, size = 0;
  void* element = nullptr;
  const FieldTypeDescriptor* type = descriptorOf(ip_t::kTypeId);
  EXPECT_EQ(pair->resize(&v6, 2), 0u);
  EXPECT_EQ(pair->resize(&v6, 3), 0x80000040u);
  EXPECT_EQ(pair->resize(&v6, 1), 0x80000040u);
  EXPECT_EQ(pair->size(&v6, &count), 0u);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(pair->elementAt(&v6, 1, &element), 0u);
  EXPECT_EQ(element, &v6.qw[1]);
  EXPECT_EQ(pair->elementAt(&v6, 2, &element), 0x80000046u);
  EXPECT_EQ(pair->elementType(&type), 0x8000004Cu);
  EXPECT_EQ(type, nullptr);
  EXPECT_EQ(pair->elementSize(&size), 0u);
  EXPECT_EQ(size, 8u);

  // Vector of wide strings.
  const tessel::ContainerOps* strings = containerOf(detect_item_t::kTypeId, "task_list");
  oru::vector_t<WideString> list;
  list.push_back(WideString(u"first"));
  list.push_back(WideString(u"second"));
  list.push_back(WideString(u"third"));
  EXPECT_EQ(strings->size(&list, &count), 0u);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(strings->elementAt(&list, 2, &element), 0u);
  EXPECT_EQ(element, &list[2]);
  EXPECT_EQ(static_cast<WideString*>(element)->view(), u"third");
  EXPECT_EQ(strings->elementAt(&list, 3, &element), 0x80000046u);
  EXPECT_EQ(element, nullptr);
  EXPECT_EQ(strings->elementType(&type), 0x8000004Cu);
  EXPECT_EQ(strings->elementSize(&size), 0u);
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(strings->resize(&list, 5), 0u);
  EXPECT_EQ(list.size(), 5u);
  EXPECT_TRUE(list[4].empty());
  EXPECT_EQ(strings->resize(&list, 1), 0u);
  EXPECT_EQ(list.size(), 1u);
  // The vector's limit and a refused block come back as codes.
  EXPECT_EQ(strings->resize(&list, 0x08000000), 0x80000041u);
  oru::vector_t<WideString> onAllocator(allocator());
  orusim::allocator().failAllocation(1);
  EXPECT_EQ(strings->resize(&onAllocator, 4), 0x80000041u);
  EXPECT_TRUE(onAllocator.empty());

  // Vector of bytes.
  const tessel::ContainerOps* bytes = containerOf(cVeskYexNotification::kTypeId, "MD5");
  EXPECT_EQ(bytes, containerOf(cVeskYexPopularStatItem::kTypeId, "MD5"));
  oru::vector_t<uint8_t> hash;
  EXPECT_EQ(bytes->resize(&hash, 16), 0u);
  EXPECT_EQ(hash.size(), 16u);
  EXPECT_EQ(bytes->elementType(&type), 0x8000004Cu);
  EXPECT_EQ(bytes->elementSize(&size), 0u);
  EXPECT_EQ(size, 1u);

  // Vector of popular-statistics items.
  const tessel::ContainerOps* items = containerOf(cVeskYexPopularStat::kTypeId, "StartedAppList");
  oru::vector_t<cVeskYexPopularStatItem> apps;
  EXPECT_EQ(items->resize(&apps, 2), 0u);
  EXPECT_EQ(apps[1].StartCount, 0u);
  EXPECT_EQ(items->elementType(&type), 0u);
  EXPECT_EQ(type, FindTypeDescriptor(cVeskYexPopularStatItem::kTypeId));
  EXPECT_EQ(items->elementSize(&size), 0u);
  EXPECT_EQ(size, 20u);

  // Null container or out pointer.
  const tessel::ContainerOps* rows[] = {pair, strings, bytes, items};
  for (const tessel::ContainerOps* row : rows) {
    EXPECT_EQ(row->resize(nullptr, 2), 0x80000046u);
    EXPECT_EQ(row->size(nullptr, &count), 0x80000046u);
    EXPECT_EQ(row->size(&list, nullptr), 0x80000046u);
    EXPECT_EQ(row->elementAt(nullptr, 0, &element), 0x80000046u);
    EXPECT_EQ(row->elementAt(&list, 0, nullptr), 0x80000046u);
    EXPECT_EQ(row->elementType(nullptr), 0x80000046u);
    EXPECT_EQ(row->elementSize(nullptr), 0x80000046u);
  }
}

}  // namespace
