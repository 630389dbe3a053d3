// Functions the module exports by C name.
#pragma once

#include <cstdint>

#define VESK_EXPORT extern "C" __attribute__((visibility("default")))

// 0 when no component object of the module is alive, else 1.
VESK_EXPORT uint32_t oruCanUnloadModule();
