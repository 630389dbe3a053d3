// Registry variables inside file paths: %ROOT\key^value% stands for the text of a
// registry value. Roots: hklm, hkey_local_machine, hkcr, hkey_classes_root, hkcu,
// hkey_current_user (the user the calling thread acts as), hkey_users.
#pragma once

#include <cstdint>

#include "solvik/common/oru/string.h"

namespace solvik::vesk {

// Replaces the span from the first "%" to the last "%" (with the first "^" between
// them) by the value it names: 0 when a variable was replaced, 1 otherwise, and the
// output is then untouched. `in` and `out` may be the same string. The value itself is
// not expanded further.
uint32_t ExpandRegistryVariable(const oru::wstring_t& in, oru::wstring_t& out);

// The REG_SZ or REG_EXPAND_SZ text of `valueName` (empty: the default value) under the
// key path (root name, one separator, subkey), without its terminator. A root name
// alone opens the root itself. Every key opened here is closed again.
bool ReadRegistryStringValue(const oru::wstring_t& keyPath, const oru::wstring_t& valueName, oru::wstring_t& out);

}  // namespace solvik::vesk
