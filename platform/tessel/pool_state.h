// Between the root's reset and the thread-pool objects: the reset forgets the pools and
// puts the pool factory back into the factory table it is rebuilding.
#pragma once

#include <cstdint>
#include <map>

#include "platform/tessel/control.h"

namespace tesselsim::detail {

// Called by tesselsim::reset() with the root state locked: must not take that lock.
void resetPools(std::map<uint32_t, ObjectFactory>& factories);

}  // namespace tesselsim::detail
