// The small item records that fill the report records' vectors: one node of a tree
// path, a named value and a named id. 24 bytes each, header included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "solvik/common/tessel/record.h"
#include "solvik/common/tessel/tessel_string.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::vesk {

using tessel::result_t;

// ---- cVeskPathItem (0xBF8D1900) ----
struct PathItemFields {
  uint32_t m_id = 0;            // 0x08
  tessel::TesselString m_name;  // 0x0c
};
static_assert(sizeof(PathItemFields) == 16);
static_assert(offsetof(PathItemFields, m_id) == 0x08 - 8);
static_assert(offsetof(PathItemFields, m_name) == 0x0c - 8);

class cVeskPathItem : public tessel::cRecord, public PathItemFields {
 public:
  static constexpr uint32_t kIID = 0xBF8D1900;
  static constexpr uint32_t kSize = 24;

  cVeskPathItem() { setHeader(1); }
  // Copies keep their own header word; a string that cannot be copied stays empty.
  cVeskPathItem(const cVeskPathItem& source) : cVeskPathItem() { copyFields(source); }
  cVeskPathItem& operator=(const cVeskPathItem& source) {
    copyFields(source);
    return *this;
  }
  ~cVeskPathItem() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override;
  result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  // The fields (not the header); the first failure is returned.
  result_t copyFields(const PathItemFields& source);
};
static_assert(sizeof(cVeskPathItem) == cVeskPathItem::kSize);

// ---- cNamedValueItem (0xF0700) ----
struct NamedValueItemFields {
  tessel::TesselString m_name;  // 0x08
  uint32_t m_value = 0;         // 0x14
};
static_assert(sizeof(NamedValueItemFields) == 16);
static_assert(offsetof(NamedValueItemFields, m_name) == 0x08 - 8);
static_assert(offsetof(NamedValueItemFields, m_value) == 0x14 - 8);

class cNamedValueItem : public tessel::cRecord, public NamedValueItemFields {
 public:
  static constexpr uint32_t kIID = 0xF0700;
  static constexpr uint32_t kSize = 24;

  cNamedValueItem() { setHeader(1); }
  cNamedValueItem(const cNamedValueItem& source) : cNamedValueItem() { copyFields(source); }
  cNamedValueItem& operator=(const cNamedValueItem& source) {
    copyFields(source);
    return *this;
  }
  ~cNamedValueItem() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override;
  result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  result_t copyFields(const NamedValueItemFields& source);
};
static_assert(sizeof(cNamedValueItem) == cNamedValueItem::kSize);

// ---- cNamedIdItem (0x300) ----
struct NamedIdItemFields {
  uint32_t m_id = 0;            // 0x08
  tessel::TesselString m_name;  // 0x0c
};
static_assert(sizeof(NamedIdItemFields) == 16);
static_assert(offsetof(NamedIdItemFields, m_id) == 0x08 - 8);
static_assert(offsetof(NamedIdItemFields, m_name) == 0x0c - 8);

class cNamedIdItem : public tessel::cRecord, public NamedIdItemFields {
 public:
  static constexpr uint32_t kIID = 0x300;
  static constexpr uint32_t kSize = 24;

  cNamedIdItem() { setHeader(1); }
  cNamedIdItem(const cNamedIdItem& source) : cNamedIdItem() { copyFields(source); }
  cNamedIdItem& operator=(const cNamedIdItem& source) {
    copyFields(source);
    return *this;
  }
  ~cNamedIdItem() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override;
  result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  result_t copyFields(const NamedIdItemFields& source);
};
static_assert(sizeof(cNamedIdItem) == cNamedIdItem::kSize);

// ---- vectors of items ----
// Growth moves the items into the new block (their buffers go with them) and frees the
// old one; a failed allocation leaves the vector as it was (TesselVector::reserve).

// Element-wise assign over the common length, copies of the rest, the surplus
// destroyed. A failed reserve returns its code with the target unchanged; a failed item
// copy is returned after the other items were copied.
template <class Item>
result_t copyItems(tessel::TesselVector<Item>& target, const tessel::TesselVector<Item>& source) {
  if (&target == &source) return 0;
  const uint32_t n = source.size();
  if (result_t r = target.reserve(n)) return r;
  // Within the reserved block: growing constructs fresh items, shrinking destroys the
  // surplus; neither allocates.
  if (result_t r = target.resize(n)) return r;
  result_t first = 0;
  for (uint32_t i = 0; i < n; ++i) {
    result_t r = target[i].copyFields(source[i]);
    if (first == 0) first = r;
  }
  return first;
}

// Destroys every item and frees the block.
template <class Item>
void clearItems(tessel::TesselVector<Item>& items) {
  if (!tessel::HaveRecordMemory()) {
    items.clear();  // nothing can be freed without the root
    return;
  }
  items.~TesselVector<Item>();
  new (&items) tessel::TesselVector<Item>();
}

// A fresh item (id 0, empty name) at index 0, the others moved up by one in their
// order; a full vector first grows to 2n + 2 items. Null when the growth fails, and the
// vector is then unchanged. Filling a path node by node towards the root leaves it
// root first.
cVeskPathItem* insertFront(tessel::TesselVector<cVeskPathItem>& items);

}  // namespace solvik::vesk
