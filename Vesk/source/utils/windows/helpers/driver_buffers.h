// The allocator pair the driver client library uses for the buffers it hands us, and
// the driver file context built from it. Both sides must allocate and free on the same
// heap, so every buffer the library fills is released through countedHeapFree.
#pragma once

#include <cstddef>
#include <cstdint>

namespace solvik::vesk {

// Called by the driver client library as its allocator; the first argument is the
// library's own and is ignored, as is any trailing argument it passes.
void* countedHeapAlloc(uint32_t ignored, uint32_t size, ...);
// Frees *buffer on the process heap and clears it; a held null is left alone and the
// heap is not called.
void countedHeapFree(uint32_t ignored, void** buffer, ...);

using DriverAllocFn = void* (*)(uint32_t, uint32_t, ...);
using DriverFreeFn = void (*)(uint32_t, void**, ...);

// Five 32-bit fields; the driver client library reads it by position.
struct DriverFileContext {
  uint32_t reserved;          // always 0
  DriverAllocFn allocate;     // countedHeapAlloc
  DriverFreeFn release;       // countedHeapFree
  void* driverClientContext;  // opaque, null when none
  void* sourceObject;         // opaque framework object, null when none
};
static_assert(sizeof(DriverFileContext) == 20, "DriverFileContext is five 32-bit fields");
static_assert(offsetof(DriverFileContext, reserved) == 0);
static_assert(offsetof(DriverFileContext, allocate) == 4);
static_assert(offsetof(DriverFileContext, release) == 8);
static_assert(offsetof(DriverFileContext, driverClientContext) == 12);
static_assert(offsetof(DriverFileContext, sourceObject) == 16);

// A context with the heap callbacks and nothing else, as the core and the command-line
// resolver use it.
inline DriverFileContext makeDriverFileContext() {
  return DriverFileContext{0, &countedHeapAlloc, &countedHeapFree, nullptr, nullptr};
}

}  // namespace solvik::vesk
