// The item record carried in an application record's items vector. The component does
// not interpret it: it copies it with its application record and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "solvik/common/tessel/record.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::vesk {

// Fields after the record header (offset 8 of the record).
struct AppRecordItemFields {
  uint32_t firstValue = 0;                 // 8
  uint32_t secondValue = 0;                // 12
  tessel::TesselVector<uint32_t> values;   // 16
};
static_assert(std::is_standard_layout_v<AppRecordItemFields>);
static_assert(sizeof(AppRecordItemFields) == 28 - 8);
static_assert(offsetof(AppRecordItemFields, firstValue) == 8 - 8);
static_assert(offsetof(AppRecordItemFields, secondValue) == 12 - 8);
static_assert(offsetof(AppRecordItemFields, values) == 16 - 8);

class cAppRecordItem : public tessel::cRecord, public AppRecordItemFields {
 public:
  static constexpr uint32_t kIID = 0xBF8D3E00;
  static constexpr uint32_t kSize = 28;

  cAppRecordItem() noexcept { setHeader(1); }
  // Header word 1 and the source's values; a values vector that cannot be copied stays
  // empty.
  cAppRecordItem(const cAppRecordItem& source);
  cAppRecordItem& operator=(const cAppRecordItem& source);
  ~cAppRecordItem() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cRecord::isBasedOn(typeId); }
  // Both values and the values vector. A vector that cannot get its block keeps its old
  // content; the values are still copied and the heap's code is returned.
  tessel::result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

 private:
  tessel::result_t copyFields(const cAppRecordItem& source);
};
static_assert(sizeof(cAppRecordItem) == cAppRecordItem::kSize);
static_assert(alignof(cAppRecordItem) == 4);

}  // namespace solvik::vesk
