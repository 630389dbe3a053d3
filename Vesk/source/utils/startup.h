// The values the module computes once at load, before the plug-in entry sees its first
// call, and their release at unload. A static initialiser of startup.cpp runs the
// start-up with the module's own version record; tests run both with their own.
#pragma once

#include <cstdint>

class os_version_info;

// The process id of the System process: 8 before Windows XP, else 4 (also when the
// version cannot be read).
extern uint32_t systemProcessId;

namespace solvik::vesk {

// What the load sets, in order: descriptor cells and links, systemProcessId from
// `version`, defaultProcessAccess, the spin count, and the address and detection
// descriptors published once more. Never throws. A record still held from an earlier start-up is
// released first.
void RunModuleStartup(os_version_info& version) noexcept;

// The unload step: releases the global's reference on defaultProcessAccess (freed when
// no holder is left). The global keeps its value. Does nothing when the start-up's
// record was released already.
void RunModuleShutdown() noexcept;

}  // namespace solvik::vesk
