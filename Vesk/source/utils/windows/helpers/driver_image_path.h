// The file of a driver from its service registration, as a driver load names it.
#pragma once

#include "utils/windows/helpers/wide_buffer.h"

namespace solvik::vesk {

// The driver file for the service key a driver load names. A key in kernel form
// (\registry\machine\..., \registry\user\...) is read where it is; any other text
// names a service under HKLM\SYSTEM\CurrentControlSet\Services by its last name. The
// key's ImagePath is normalised (FilePathInfo with `driverContext`), retried under
// %WINDIR%\ when that file does not exist; without an ImagePath the drivers folder
// with the service name and ".sys" is taken (not normalised). On success *imagePath
// receives a buffer made with array new; on false it is left untouched.
bool GetDriverImagePath(const void* driverContext, const char16_t* serviceKeyPath, WideBuffer* imagePath);

}  // namespace solvik::vesk
