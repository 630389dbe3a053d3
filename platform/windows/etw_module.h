// How the module lookups of the simulated system reach the simulated advapi32.
#pragma once

#include <string>
#include <string_view>

#include "vesk_platform/win32.h"

namespace winsim::detail {

// advapi32's handle when `name` names it and it is loaded, else null.
HMODULE advapi32ModuleNamed(std::u16string_view name);
// One of advapi32's event-tracing functions, or null (not advapi32, removed, unknown).
FARPROC advapi32Procedure(HMODULE module, const std::string& name);

}  // namespace winsim::detail
