#include "config/records/data/cResourceData.h"

namespace solvik::vesk {

tessel::result_t cResourceData::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (tessel::result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (testOnly) return 0;
  auto& from = *static_cast<const cResourceData*>(static_cast<const cRecord*>(source));
  if (&from == this) return 0;
  tessel::result_t result = Path.assign(from.Path);
  Recursive = from.Recursive;
  Operation = from.Operation;
  return result;
}

}  // namespace solvik::vesk
