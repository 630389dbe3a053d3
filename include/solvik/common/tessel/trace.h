// One printf-style log line through the framework's trace function (Windows printf
// rules: %S is UTF-16 text, %I64X a 64-bit number). Every caller's format begins with
// the tag "vesk" and a tab; nothing is added here.
#pragma once

#include <cstdint>

#include "vesk_platform/tessel_root.h"

namespace tessel {

// 0x80000040 without a root object or without the framework's trace function.
// No printf format attribute: the Windows dialect (%I64X, %S) would trip the checker.
result_t Trace(IRoot* root, uint32_t level, const char* format, ...);

}  // namespace tessel
