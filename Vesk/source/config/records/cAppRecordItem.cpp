#include "config/records/cAppRecordItem.h"

namespace solvik::vesk {

cAppRecordItem::cAppRecordItem(const cAppRecordItem& source) : cRecord(), AppRecordItemFields() {
  setHeader(1);
  copyFields(source);
}

cAppRecordItem& cAppRecordItem::operator=(const cAppRecordItem& source) {
  copyFields(source);
  return *this;
}

tessel::result_t cAppRecordItem::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (tessel::result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (testOnly) return 0;
  return copyFields(*static_cast<const cAppRecordItem*>(static_cast<const cRecord*>(source)));
}

tessel::result_t cAppRecordItem::copyFields(const cAppRecordItem& source) {
  if (&source == this) return 0;
  firstValue = source.firstValue;
  secondValue = source.secondValue;
  return values.assign(source.values);
}

}  // namespace solvik::vesk
