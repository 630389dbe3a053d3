#include "config/records/data/VeskNetZone.h"

namespace solvik::vesk {

tessel::result_t VeskNetZone::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (tessel::result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (testOnly) return 0;
  Id = static_cast<const VeskNetZone*>(static_cast<const cRecord*>(source))->Id;
  return 0;
}

}  // namespace solvik::vesk
