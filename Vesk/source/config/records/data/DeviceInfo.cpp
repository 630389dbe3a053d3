#include "config/records/data/DeviceInfo.h"

namespace solvik::vesk {

tessel::result_t DeviceInfo::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (tessel::result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (testOnly) return 0;
  auto& from = *static_cast<const DeviceInfo*>(static_cast<const cRecord*>(source));
  if (&from == this) return 0;
  tessel::result_t result = ClassGUID.assign(from.ClassGUID);
  tessel::result_t r = TypeName.assign(from.TypeName);
  return result ? result : r;
}

}  // namespace solvik::vesk
