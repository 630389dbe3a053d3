// Small registry readers shared by the driver-load, service and browser code, and the
// ASCII upper-casing their paths go through.
#pragma once

#include "solvik/common/oru/string.h"
#include "utils/windows/helpers/wide_buffer.h"
#include "vesk_platform/win32.h"

namespace solvik::vesk {

// Opens `path` under HKEY_LOCAL_MACHINE (RegOpenKeyW). *key is cleared first; false for
// a null `key` or a failed open. The caller closes the key with RegCloseKey.
bool OpenLocalMachineKey(const char16_t* path, HKEY* key);

// The "ImagePath" value of an open service key (REG_SZ, REG_EXPAND_SZ or REG_MULTI_SZ)
// as stored, unexpanded, in a zero-terminated buffer made with array new; null when a
// read fails, the type is another or no memory is left.
WideBuffer QueryServiceImagePath(HKEY key);

// A REG_SZ or REG_EXPAND_SZ value of any length. `out` receives its characters up to
// the stored terminator (never the terminator itself); *type (when given) receives the
// type whenever the value was read. False for other types, errors or no memory.
bool RegQueryStringValue(HKEY key, const char16_t* valueName, DWORD* type, oru::wstring_t& out);

// Upper-cases a to z in place; every other character stays. Null is ignored.
void UpperCaseAsciiW(char16_t* text);

}  // namespace solvik::vesk
