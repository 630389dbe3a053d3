// The component framework's service locator, as the plug-in framework's root object holds
// it. Objects that the plug-in framework creates reach the component framework this way.
#pragma once

#include "vesk_platform/oru_interfaces.h"

namespace ts_oru {

// The root's pointer property 0x20C000E7 (place 62 of its second interface), or null
// without a root. No reference is taken: holders take their own.
oru::IServiceLocator* GetSL();

}  // namespace ts_oru
