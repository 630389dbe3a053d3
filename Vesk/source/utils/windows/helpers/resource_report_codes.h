// The report object type and the driver action of a resource, for callers that hold
// the resource only through a counted pointer. The pointer is taken by value: the
// reference goes when the call returns, and with it the resource if it was the last.
#pragma once

#include <cstdint>

#include "config/resources/CResource.h"

// The resource's report object type; 1 for a null resource.
uint32_t GetReportObjectType(solvik::vesk::CResourcePtr resource);

// The resource's driver action code; 0 for a null resource.
uint32_t GetResourceAction(solvik::vesk::CResourcePtr resource);
