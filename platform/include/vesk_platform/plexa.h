// The driver client library (plexa.dll) as the module calls it: message headers and
// parameters of a driver message, and the Win32 name of a volume device. Declared by us
// from what the module relies on; the stand-in in platform/plexa implements it.
#pragma once

#include <cstddef>
#include <cstdint>

// The allocator pair the library draws message buffers from; both take a first word of
// the library's own and may be given a further trailing argument.
typedef void* (*PlexaAllocFn)(uint32_t, uint32_t size, ...);
typedef void (*PlexaFreeFn)(uint32_t, void** buffer, ...);

// The header of one driver event, as Plexa_GEH hands it out.
struct PlexaEventHeader {
  uint32_t DrvMark;
  uint32_t EventSize;  // bytes from the start of this header to the end of the event
  uint32_t HookId;
  uint32_t Mj;
  uint32_t Mi;
  uint32_t FilterId;
  uint32_t Flags;
  uint32_t Reserved28;
  uint32_t ProcessId;
  uint32_t ThreadId;
};
static_assert(sizeof(PlexaEventHeader) == 40);
static_assert(offsetof(PlexaEventHeader, EventSize) == 4);
static_assert(offsetof(PlexaEventHeader, HookId) == 8);
static_assert(offsetof(PlexaEventHeader, Mj) == 12);
static_assert(offsetof(PlexaEventHeader, Mi) == 16);
static_assert(offsetof(PlexaEventHeader, FilterId) == 20);
static_assert(offsetof(PlexaEventHeader, Flags) == 24);
static_assert(offsetof(PlexaEventHeader, ProcessId) == 32);
static_assert(offsetof(PlexaEventHeader, ThreadId) == 36);

// One parameter of an event: the size of its value in bytes (0: empty), the value at
// byte 12. The two middle words are the library's own.
struct PlexaEventParameter {
  uint32_t Size;
  uint32_t Reserved4;
  uint32_t Reserved8;
};
static_assert(sizeof(PlexaEventParameter) == 12);
inline constexpr uint32_t kPlexaParameterDataOffset = 12;

inline const void* PlexaParameterData(const PlexaEventParameter* parameter) {
  return reinterpret_cast<const uint8_t*>(parameter) + kPlexaParameterDataOffset;
}

extern "C" {

// The header of a message, or null.
PlexaEventHeader* Plexa_GEH(void* message);
// The parameter `id` of a message, or null when it has none. `context` is the word the
// caller keeps for the message; `reserved` is 0.
PlexaEventParameter* Plexa_GEP(void* message, uint32_t context, uint32_t id, uint32_t reserved);
// The Win32 name (such as "C:") of the volume whose device name is `deviceName`, into
// `buffer` of `size` characters; 0 on success.
int32_t Plexa_GVN(void* clientContext, const char16_t* deviceName, char16_t* buffer, uint32_t size);

}  // extern "C"
