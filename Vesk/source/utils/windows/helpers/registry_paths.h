// Registry paths between the user form the settings use (HKLM\Software\..., 
// HKEY_CURRENT_USER\...) and the kernel form the driver reports and matches
// (\registry\machine\..., \registry\user\<sid>\...). In the kernel patterns made here
// "*" stands for any one key name and each "?" for any one character.
#pragma once

#include "solvik/common/oru/string.h"
#include "utils/windows/helpers/wide_buffer.h"

namespace solvik::vesk {

// The kernel pattern of a user-form path: a known root alias (matched by prefix,
// without regard to case) becomes its kernel prefix, the rest is copied as it is, and
// the machine aliases fold the current control set into a wildcard. A path with no
// known alias is copied unchanged. False only for a null or empty path (out untouched).
bool UserRegPath2Kernel(const char16_t* userPath, oru::wstring_t& out);

// Replaces the first "\system\currentcontrolset" (all lower case, as the comparison is
// case-sensitive) by "\system\controlset???".
void NormalizeControlSet(oru::wstring_t& path);

// The path seen through the 32-bit registry view: lower-cased (A-Z only) with
// "wow6432node\" put after the first "\software\classes\", else after the first
// "\software\". False for a null path (out untouched) and for a path with neither part
// (out then holds the lower-cased copy).
bool MakeWow64RegistryPath(const char16_t* path, oru::wstring_t& out);

// The short user form of a kernel path: "\registry\machine" becomes "hklm" and
// "\registry\user" "hkey_users" (prefixes matched without regard to case, the rest
// copied as it is); any other path is copied unchanged. *out gets a buffer made with
// array new; an allocation failure throws. False only for a null argument (out
// untouched).
bool KernelRegPathToUser(const char16_t* kernelPath, WideBuffer* out);

}  // namespace solvik::vesk
