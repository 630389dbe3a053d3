#include "config/records/cAppRule.h"

#include <new>

namespace solvik::vesk {

tessel::result_t cAppRule::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (tessel::result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (testOnly) return 0;
  fields() = static_cast<const cAppRule*>(static_cast<const cRecord*>(source))->fields();
  return 0;
}

void clearRuleRecords(cAppRuleVector& rules) {
  // Ending the vector destroys each element and frees the block; a fresh empty one
  // takes its place.
  rules.~cAppRuleVector();
  new (&rules) cAppRuleVector();
}

}  // namespace solvik::vesk
