// What the generic tree and its record conversion need of an application: its id,
// parent id and name key, the template rule of the items cache (a template stays out of
// it), the application tree's own indexes, and the cApplication record tree (root id
// 0x80000001; the root item is assigned to the destination whole).
#pragma once

#include <cstdint>

#include "config/apps/AppSpecialIndex.h"
#include "config/apps/CApplication.h"
#include "config/tree/CTreeImpl.h"
#include "config/records/cApplication.h"
#include "config/tree/tree_conversion.h"

namespace solvik::vesk {

template <>
struct CTreeItemTraits<CApplication> {
  using SpecialIndex = AppSpecialIndex;
  static uint32_t id(const CApplication& item) { return item.getId(); }
  static uint32_t parentId(const CApplication& item) { return item.getParentId(); }
  static void setParentId(CApplication& item, uint32_t parentId) { item.setParentId(parentId); }
  static bool keptOutOfCache(const CApplication& item) { return item.isTemplateApp(); }
  // The UTF-16 name, copied once when the node enters the cache.
  static tessel::TesselString getNodeName(const CApplication& item) { return item.getName(); }
};

template <>
struct CTreeRecordTraits<CApplication> {
  using Record = cApplication;
  static constexpr uint32_t kRootId = kAppRootId;
  static uint32_t recordId(const Record& record) { return record.id; }
  static uint32_t recordParentId(const Record& record) { return record.parentId; }
  static uint32_t childCount(const Record& record) { return record.children.size(); }
  static const Record& childAt(const Record& record, uint32_t i) { return record.children[i]; }
  static Record& childAt(Record& record, uint32_t i) { return record.children[i]; }
  static CApplicationPtr makeItem(const Record& record) { return CApplicationPtr(new CApplication(record)); }
  static tessel::result_t writeItem(const CApplication& item, Record& fresh) { return item.convert(fresh); }
  static Record* findById(Record& below, uint32_t id) { return cApplication::findById(below, id); }
  static tessel::result_t clearChildren(Record& record) {
    record.children.clear();
    return 0;
  }
  // Every field of the root item (the destination's children, emptied before, stay so).
  static tessel::result_t writeRoot(Record& destination, const Record& root) {
    return destination.assign(&root, false, false);
  }
  // A child standing for the root only renames the parent (id, parent id and name).
  static tessel::result_t takeRoot(Record& parent, const Record& root) {
    return cApplication::insertRecord(parent, root);
  }
  static tessel::result_t appendCopy(Record& parent, const Record& child) {
    return cApplication::appendChildRecord(parent, child);
  }
  static void placedElsewhere(Record&, const Record&) {}
};

}  // namespace solvik::vesk
