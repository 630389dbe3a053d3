/*
 * Answers from the count of live component objects whether the module can be unloaded.
 */
#include "tessel/exports.h"

#include "solvik/common/oru/module_count.h"

VESK_EXPORT uint32_t oruCanUnloadModule() { return oru::ModuleObjectCount() == 0 ? 0 : 1; }
