#include "config/records/data/Severity.h"

namespace solvik::vesk {

tessel::result_t Severity::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (tessel::result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (testOnly) return 0;
  Type = static_cast<const Severity*>(static_cast<const cRecord*>(source))->Type;
  return 0;
}

}  // namespace solvik::vesk
