// Thin calls into the product's services: the antivirus bases date, a process's module
// path and unique id, and a file's module and signature information. Each returns the
// first failing code unchanged and gives back every object it took.
#pragma once

#include <cstdint>

#include "solvik/common/oru/string.h"
#include "utils/windows/helpers/file_info_ex.h"
#include "vesk_platform/oru_interfaces.h"
#include "vesk_platform/product_modules.h"
#include "vesk_platform/product_process.h"

// The date of the antivirus bases (service 0xB44E3135 from the locator); `basesDate` is
// written only on success.
uint32_t GetAvBasesRevision(oru::IServiceLocator* serviceLocator, uint64_t& basesDate);

// The image path of a process: process -> application (place 5) -> module (place 4) ->
// path (place 4).
uint32_t GetProcessModulePath(product::IProcess* process, oru::wstring_t& path);

// The 64-bit unique id of a pid through the process monitor; written only on success.
uint32_t GetProcessUniqueId(product::IProcessMonitor* processMonitor, uint32_t pid, uint64_t& uniqueId);

// The module object of `path` (null or empty: the empty text) fills `info` (place 7).
uint32_t GetFileInfoEx(const char16_t* path, product::IModuleInfoProvider* moduleInfoProvider, FileInfoEx& info);
// The module object fills `info` (place 7); the four words change only on success.
uint32_t GetModuleFileInfoEx(product::IModuleInfo* module, FileInfoEx& info);
