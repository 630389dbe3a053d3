// The count of live component objects of this module; the host unloads the module only
// while it is 0.
#pragma once

#include <cstdint>

namespace oru {

void IncrementModuleObjectCount();
void DecrementModuleObjectCount();
uint32_t ModuleObjectCount();

}  // namespace oru
