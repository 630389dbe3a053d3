#include "config/records/data/cPrivilege.h"

namespace solvik::vesk {

tessel::result_t cPrivilege::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (tessel::result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (testOnly) return 0;
  m_nType = static_cast<const cPrivilege*>(static_cast<const cRecord*>(source))->m_nType;
  return 0;
}

}  // namespace solvik::vesk
