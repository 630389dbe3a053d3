#include "core/process_info.h"

namespace solvik::vesk {

ProcessInfo::ProcessInfo()
    : pid(0),
      uniquePid(0),
      appId(0),
      effectiveAppId(0),
      parentPid(0),
      parentAppId(0),
      restrictionGroup(-1),
      flags(0),
      containerId(0),
      sid(),
      restrictedByParent(1) {}

}  // namespace solvik::vesk
