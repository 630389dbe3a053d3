#include "utils/windows/helpers/driver_buffers.h"

#include "vesk_platform/win32.h"

namespace solvik::vesk {

void* countedHeapAlloc(uint32_t, uint32_t size, ...) {
  return HeapAlloc(GetProcessHeap(), 0, size);
}

void countedHeapFree(uint32_t, void** buffer, ...) {
  if (buffer == nullptr || *buffer == nullptr) return;
  HeapFree(GetProcessHeap(), 0, *buffer);
  *buffer = nullptr;
}

}  // namespace solvik::vesk
