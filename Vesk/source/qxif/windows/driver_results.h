// The driver client library wraps a Windows error in its failures as facility 7
// (0x8007xxxx); the component reads such a failure as that error's own code, which is a
// success for a wrapped ERROR_SUCCESS.
#pragma once

#include <cstdint>

#include "solvik/common/oru/result_codes.h"

namespace solvik::windows::vesk {

inline bool isWrappedWin32Error(int32_t r) { return r < 0 && (static_cast<uint32_t>(r) & 0x0FFF0000u) == 0x00070000u; }

inline oru::result_t codeOfWrappedWin32Error(int32_t r) {
  return oru::ResultFromWin32Error(static_cast<uint32_t>(r) & 0xFFFFu);
}

}  // namespace solvik::windows::vesk
