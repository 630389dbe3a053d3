// The framework's clock.
#pragma once

#include "vesk_platform/tessel_root.h"

namespace tessel {

// The framework's current-time function (10-ns units since 1 January of year 1),
// resolved once through the root (module 5, 0x3A5A2BBE); null without a root or
// without the export.
CurrentTimeFn GetNowFunction();

}  // namespace tessel
