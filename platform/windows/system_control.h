// Control face of the simulated system: the Windows version GetVersionExW reports, the
// Windows folder, and kernel32's procedures as GetModuleHandleW / GetProcAddress find
// them. The system never includes this file. The host sets these before loading the
// module, whose start-up reads them. advapi32's event-tracing functions, which the same
// two calls find, have their own face (etw_control.h).
//
// After winsim::reset(): Windows 6.1.7601 "Service Pack 1" (SP 1.0, workstation), the
// Windows folder C:\Windows, kernel32 with IsWow64Process answering FALSE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vesk_platform/win32.h"

namespace winsim::os {

void setVersion(DWORD major, DWORD minor, DWORD build = 7601);
void setServicePack(std::u16string_view text, WORD major, WORD minor);
void setProductType(BYTE productType);
// GetVersionExW: calls made (also refused ones) and the n-th call from now (1 = the
// next) failing with `error` (0 turns it off).
uint32_t versionCalls();
void failVersion(uint32_t nth, DWORD error);

// GetWindowsDirectoryW: the folder it reports; folders it moves on to, one after each
// call that read the folder, while any are left (a folder that changes between a
// caller's calls); the n-th call from now (1 = the next) failing with `error` (0 leaves
// no last error; nth 0 turns it off); calls made, failed ones included.
void setWindowsDirectory(std::u16string_view path);
void queueWindowsDirectories(std::vector<std::u16string> next);
void failWindowsDirectory(uint32_t nth, DWORD error);
uint32_t windowsDirectoryCalls();

// kernel32's IsWow64Process: removed (GetProcAddress finds nothing, as on systems
// before it), its answer, or failing with `error` (0: it succeeds).
void removeIsWow64Process();
void setWow64(bool on);
void failIsWow64Process(DWORD error);
uint32_t moduleHandleCalls();
// GetProcAddress calls for one name (found or not).
uint32_t procAddressCalls(std::string_view name);
uint32_t isWow64ProcessCalls();

}  // namespace winsim::os
