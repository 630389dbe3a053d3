// A walk through the module list the driver gives for one process. The list is asked
// for when the walk is made, and its buffer goes back to the process heap
// (countedHeapFree) when the walk ends, however it ends: a failed query, a failed step
// or the caller's own exception.
#pragma once

#include <cstdint>

#include "qxif/windows/CVeskDriverService.h"

namespace solvik::vesk {

// One module of the list.
struct ProcessModule {
  const char16_t* path = nullptr;  // the full kernel path, zero-terminated, inside the list (lives as long as the walk)
  uint64_t base = 0;
  uint32_t size = 0;
  uint32_t extra = 0;  // a further word of the driver's; not used
};

class ProcessModulesEnum {
 public:
  // Asks the driver service for the list (its query failure passes through).
  ProcessModulesEnum(windows::vesk::CVeskDriverService& driverService, uint32_t pid);
  ~ProcessModulesEnum() = default;
  ProcessModulesEnum(const ProcessModulesEnum&) = delete;
  ProcessModulesEnum& operator=(const ProcessModulesEnum&) = delete;

  // The next module, or false past the last one (the library's 0x80070057 or
  // 0x80004005). Any other failing step throws oru::SystemException ("Failed to enum
  // process modules", process_modules_enum, line 67, the library's answer).
  bool next(ProcessModule& module);

 private:
  // Zero until the query fills it; freed with the walk.
  struct OwnedBuffer : windows::vesk::ProcessModuleBuffer {
    OwnedBuffer() = default;
    OwnedBuffer(const OwnedBuffer&) = delete;
    OwnedBuffer& operator=(const OwnedBuffer&) = delete;
    ~OwnedBuffer();
  };

  OwnedBuffer m_buffer;
  uint32_t m_cursor = 0;
};

}  // namespace solvik::vesk
