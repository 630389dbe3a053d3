#include "config/records/data/RegKeyInfo.h"

namespace solvik::vesk {

tessel::result_t RegKeyInfo::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (tessel::result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (testOnly) return 0;
  auto& from = *static_cast<const RegKeyInfo*>(static_cast<const cRecord*>(source));
  if (&from == this) return 0;
  tessel::result_t result = KeyPath.assign(from.KeyPath);
  tessel::result_t r = KeyValue.assign(from.KeyValue);
  if (r && !result) result = r;
  Recursive = from.Recursive;
  EmptyValue = from.EmptyValue;
  m_reserved[0] = from.m_reserved[0];
  m_reserved[1] = from.m_reserved[1];
  return result;
}

}  // namespace solvik::vesk
