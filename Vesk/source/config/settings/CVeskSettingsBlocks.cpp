#include "config/settings/CVeskSettingsBlocks.h"

namespace solvik::vesk {

tessel::result_t cVeskSettingsBlock0F::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (tessel::result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (testOnly) return 0;
  copyFields(*static_cast<const cVeskSettingsBlock0F*>(static_cast<const cRecord*>(source)));
  return 0;
}

tessel::result_t cVeskSettingsBlock42::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (tessel::result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (testOnly) return 0;
  return copyFields(*static_cast<const cVeskSettingsBlock42*>(static_cast<const cRecord*>(source)));
}

tessel::result_t cVeskSettingsBlock42::copyFields(const cVeskSettingsBlock42& source) {
  if (&source == this) return 0;
  tessel::result_t first = indexPath.assign(source.indexPath);
  if (tessel::result_t r = cachePath.assign(source.cachePath); r && !first) first = r;
  configValue = source.configValue;
  return first;
}

}  // namespace solvik::vesk
