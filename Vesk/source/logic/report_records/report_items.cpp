#include "logic/report_records/report_items.h"

#include "logic/report_records/record_levels.h"

namespace solvik::vesk {

using report::AssignLevel;
using report::levelAt;

namespace {

// Items have no lower levels: the whole item or nothing.
template <class Item, class Fields>
result_t copyWholeItem(tessel::cRecord& target, const tessel::IRecord& source) {
  return static_cast<Item&>(target).copyFields(levelAt<Fields>(source, 8));
}

}  // namespace

// ---- cVeskPathItem ----
bool cVeskPathItem::isBasedOn(uint32_t typeId) const { return typeId == kIID || typeId == tessel::kNoTypeId; }

result_t cVeskPathItem::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  static constexpr AssignLevel kLevels[] = {{kIID, &copyWholeItem<cVeskPathItem, PathItemFields>}};
  return report::assignByLevels(*this, source, strict, testOnly, kLevels);
}

result_t cVeskPathItem::copyFields(const PathItemFields& source) {
  if (&source == static_cast<const PathItemFields*>(this)) return 0;
  m_id = source.m_id;
  return m_name.assign(source.m_name);
}

// ---- cNamedValueItem ----
bool cNamedValueItem::isBasedOn(uint32_t typeId) const { return typeId == kIID || typeId == tessel::kNoTypeId; }

result_t cNamedValueItem::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  static constexpr AssignLevel kLevels[] = {{kIID, &copyWholeItem<cNamedValueItem, NamedValueItemFields>}};
  return report::assignByLevels(*this, source, strict, testOnly, kLevels);
}

result_t cNamedValueItem::copyFields(const NamedValueItemFields& source) {
  if (&source == static_cast<const NamedValueItemFields*>(this)) return 0;
  m_value = source.m_value;
  return m_name.assign(source.m_name);
}

// ---- cNamedIdItem ----
bool cNamedIdItem::isBasedOn(uint32_t typeId) const { return typeId == kIID || typeId == tessel::kNoTypeId; }

result_t cNamedIdItem::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  static constexpr AssignLevel kLevels[] = {{kIID, &copyWholeItem<cNamedIdItem, NamedIdItemFields>}};
  return report::assignByLevels(*this, source, strict, testOnly, kLevels);
}

result_t cNamedIdItem::copyFields(const NamedIdItemFields& source) {
  if (&source == static_cast<const NamedIdItemFields*>(this)) return 0;
  m_id = source.m_id;
  return m_name.assign(source.m_name);
}

// ---- path vectors ----
cVeskPathItem* insertFront(tessel::TesselVector<cVeskPathItem>& items) {
  using Vector = tessel::TesselVector<cVeskPathItem>;
  const uint32_t n = items.size();
  if (n == items.capacity()) {
    if (n == Vector::kMaxCount) return nullptr;
    uint64_t grown = 2ull * n + 2;
    if (grown > Vector::kMaxCount) grown = Vector::kMaxCount;
    if (items.reserve(static_cast<uint32_t>(grown))) return nullptr;
  }
  // The fresh item is built at the end, inside the reserved block, then moved to the
  // front. Items are moved as bytes, as growth moves them: they hold no pointer into
  // themselves, and each keeps its buffers.
  if (items.resize(n + 1)) return nullptr;
  alignas(cVeskPathItem) unsigned char fresh[sizeof(cVeskPathItem)];
  void* block = static_cast<void*>(items.data());
  std::memcpy(fresh, static_cast<unsigned char*>(block) + n * sizeof(cVeskPathItem), sizeof(cVeskPathItem));
  std::memmove(static_cast<unsigned char*>(block) + sizeof(cVeskPathItem), block, n * sizeof(cVeskPathItem));
  std::memcpy(block, fresh, sizeof(cVeskPathItem));
  return std::launder(items.data());
}

}  // namespace solvik::vesk
