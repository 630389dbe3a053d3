// Per-call failure injection and call counts for the Win32 functions of the process,
// token and file parts of the simulated Windows.
#pragma once

#include "vesk_platform/win32.h"

namespace winsim::detail {

// Counts a call of `function`; true (with the last error set) when an injected failure
// takes this call.
bool callFails(const char* function);

}  // namespace winsim::detail
