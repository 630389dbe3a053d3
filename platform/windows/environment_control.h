// Control face of the simulated environment block: the variables behind
// ExpandEnvironmentStringsW (and the product's environment expander). Names compare
// without regard to case. The system never includes this file.
//
// After winsim::reset(): SystemRoot and windir C:\Windows, SystemDrive C:, ComSpec
// C:\Windows\system32\cmd.exe, ProgramFiles C:\Program Files, ProgramData and
// ALLUSERSPROFILE C:\ProgramData, TEMP and TMP C:\Windows\TEMP, PATH
// C:\Windows\system32;C:\Windows, PATHEXT .COM;.EXE;.BAT;.CMD, OS Windows_NT.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vesk_platform/win32.h"

namespace winsim::environment {

void set(std::u16string_view name, std::u16string_view value);
bool remove(std::u16string_view name);
std::optional<std::u16string> get(std::u16string_view name);

// The expansion ExpandEnvironmentStringsW makes: %name% of a known variable becomes its
// value, an unknown %name% stays as it is (its closing % may open the next one).
// Counts no call.
std::u16string expand(std::u16string_view text);

// ExpandEnvironmentStringsW: calls made, the texts given (the first 4096), and the n-th call from now
// (1 = the next) failing with `error` (0 turns it off).
uint32_t expandCalls();
std::vector<std::u16string> expandedTexts();
void failExpand(uint32_t nth, DWORD error);

}  // namespace winsim::environment
