// A component-framework thread pool made through the locator's pool factory.
#pragma once

#include "solvik/common/oru/object.h"
#include "vesk_platform/oru_interfaces.h"

// Fetches the pool factory (a refusal throws GetInterfaceException) and makes a pool
// with the configuration {1, 1, -1, 2000, 0}; a refused pool throws
// CheckResultFailedException with this file's name and line 23.
oru::ObjectPtr<oru::IThreadPool> CreateThreadPool(oru::IServiceLocator* locator);
