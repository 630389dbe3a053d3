// A small item and record type for the generic tree tests: the tree's rules without the
// application or resource specifics. The item's own index records what the tree told it.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "config/tree/CTreeImpl.h"
#include "config/tree/tree_conversion.h"

namespace treetest {

struct TestItem {
  TestItem(uint32_t i, uint32_t p, std::u16string n, uint32_t f = 0) : id(i), parentId(p), flags(f), name(std::move(n)) {
    live.fetch_add(1);
  }
  ~TestItem() { live.fetch_sub(1); }

  uint32_t id;
  uint32_t parentId;
  uint32_t flags;
  std::u16string name;
  std::atomic<uint32_t> refs{0};

  static inline std::atomic<int32_t> live{0};
};

inline void intrusive_ptr_add_ref(TestItem* item) { item->refs.fetch_add(1); }
inline void intrusive_ptr_release(TestItem* item) {
  if (item->refs.fetch_sub(1) == 1) delete item;
}

using ItemPtr = boost::intrusive_ptr<TestItem>;

inline ItemPtr makeItem(uint32_t id, uint32_t parentId, std::u16string name, uint32_t flags = 0) {
  return ItemPtr(new TestItem(id, parentId, std::move(name), flags));
}

// What the tree handed to the item type's own index, in order: '+' index, '-' unindex,
// 'c' clear. With `failNext` the next index call throws, as a full heap would.
struct RecordingIndex {
  std::vector<std::pair<char, uint32_t>> calls;
  bool failNext = false;
  void indexSpecialApp(const ItemPtr& item) {
    if (std::exchange(failNext, false)) throw std::bad_alloc();
    calls.emplace_back('+', item->id);
  }
  void unindexSpecialApp(const ItemPtr& item) { calls.emplace_back('-', item->id); }
  void clear() { calls.emplace_back('c', 0); }
};

// A record of the test's own: the same nesting as the product's records.
struct TestRecord {
  uint32_t id = 0;
  uint32_t parentId = 0;
  uint32_t flags = 0;
  std::u16string name;
  std::vector<TestRecord> children;
};

inline constexpr uint32_t kTestRootId = 0x80000001;

// Which appendCopy call fails (1 = the next), still appending; 0 = none.
inline uint32_t g_failAppend = 0;
inline constexpr uint32_t kTestFailure = 0x80000041;

}  // namespace treetest

namespace solvik::vesk {

template <>
struct CTreeItemTraits<treetest::TestItem> {
  using SpecialIndex = treetest::RecordingIndex;
  static uint32_t id(const treetest::TestItem& item) { return item.id; }
  static uint32_t parentId(const treetest::TestItem& item) { return item.parentId; }
  static void setParentId(treetest::TestItem& item, uint32_t parentId) { item.parentId = parentId; }
  static bool keptOutOfCache(const treetest::TestItem& item) { return (item.flags & 0x10000) != 0; }
  // The key lives on the root heap; a refused block throws, like the product's items.
  static tessel::TesselString getNodeName(const treetest::TestItem& item) {
    tessel::TesselString key;
    if (key.assign(item.name.c_str())) throw std::bad_alloc();
    return key;
  }
};

template <>
struct CTreeRecordTraits<treetest::TestItem> {
  using Record = treetest::TestRecord;
  static constexpr uint32_t kRootId = treetest::kTestRootId;
  static uint32_t recordId(const Record& r) { return r.id; }
  static uint32_t recordParentId(const Record& r) { return r.parentId; }
  static uint32_t childCount(const Record& r) { return static_cast<uint32_t>(r.children.size()); }
  static const Record& childAt(const Record& r, uint32_t i) { return r.children[i]; }
  static Record& childAt(Record& r, uint32_t i) { return r.children[i]; }
  static treetest::ItemPtr makeItem(const Record& r) { return treetest::makeItem(r.id, r.parentId, r.name, r.flags); }
  static tessel::result_t writeItem(const treetest::TestItem& item, Record& r) {
    r.id = item.id;
    r.parentId = item.parentId;
    r.flags = item.flags;
    r.name = item.name;
    return 0;
  }
  static Record* findById(Record& r, uint32_t id) {
    if (r.id == id) return &r;
    for (Record& child : r.children)
      if (Record* hit = findById(child, id)) return hit;
    return nullptr;
  }
  static tessel::result_t clearChildren(Record& r) {
    r.children.clear();
    return 0;
  }
  static tessel::result_t writeRoot(Record& destination, const Record& root) {
    destination.id = root.id;
    destination.parentId = root.parentId;
    destination.flags = root.flags;
    destination.name = root.name;
    return 0;
  }
  static void takeRoot(Record& parent, const Record& root) {
    parent.id = root.id;
    parent.parentId = root.parentId;
    parent.name = root.name;
  }
  static tessel::result_t appendCopy(Record& parent, const Record& child) {
    Record copy = child;
    copy.children.clear();
    parent.children.push_back(std::move(copy));
    if (treetest::g_failAppend && --treetest::g_failAppend == 0) return treetest::kTestFailure;
    return 0;
  }
  static void placedElsewhere(Record& receiver, const Record& child) { receiver.flags |= child.flags & 0x3F; }
};

}  // namespace solvik::vesk

namespace treetest {

using TestTree = solvik::vesk::CTreeImpl<TestItem>;
using TestConversion = solvik::vesk::CTreeConversion<TestItem>;

}  // namespace treetest
