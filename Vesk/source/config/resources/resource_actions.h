// What a resource stands for towards the driver and in reports: its driver action code
// and its report object type, from the kind of its data record (and, for a privilege,
// from the privilege type table).
#pragma once

#include <cstdint>

#include "config/resources/CResource.h"

namespace solvik::vesk {

// Report object types of the data kinds that have a fixed one.
inline constexpr uint32_t kObjectTypeFile = 1;  // also a group and any unknown data
inline constexpr uint32_t kObjectTypeRegistryKey = 3;
inline constexpr uint32_t kObjectTypeDevice = 21;

// File data: Operation 1 gives 6, 2 gives 5, any other value 2. Privilege data: the
// table's action. A group, a privilege type without an action and any other data log
// their line at level 300 and give 0; the caller never fails on it.
uint32_t getResourceAction(const CResource& resource);

// A group 1; device 21; registry key 3; file 1; privilege the table's object type (5
// for a type outside it); any other data 1.
uint32_t getResourceObjectType(const CResource& resource);

}  // namespace solvik::vesk
