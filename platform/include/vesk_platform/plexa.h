// The driver client library (plexa.dll) as the module calls it: the client's
// registration, message headers and parameters of a driver message, the Win32 name of a
// volume device, a process's module list and a thread's start address. Declared by us
// from what the module relies on; the stand-in in platform/plexa implements it.
//
// Every call that takes a client handle fails (0x80070006) for a handle that is not
// registered or was unregistered. Statuses: negative is a failure.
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

// One record of a module list (DRV_QueryProcessModules). Records follow each other from
// the start of the buffer; each begins with this header, its path follows it
// (PathUnits UTF-16 units, the terminator included), and RecordBytes, a multiple of 8,
// leads to the next record. The list ends where the buffer does. Callers walk it with
// DRV_EnumModuleInfo and never read it themselves.
struct PlexaModuleRecord {
  uint32_t RecordBytes;
  uint32_t PathUnits;
  alignas(8) uint64_t Base;
  uint32_t Size;
  uint32_t Extra;
};
static_assert(sizeof(PlexaModuleRecord) == 24);
static_assert(offsetof(PlexaModuleRecord, RecordBytes) == 0);
static_assert(offsetof(PlexaModuleRecord, PathUnits) == 4);
static_assert(offsetof(PlexaModuleRecord, Base) == 8);
static_assert(offsetof(PlexaModuleRecord, Size) == 16);
static_assert(offsetof(PlexaModuleRecord, Extra) == 20);

// DRV_EnumModuleInfo's answers past the last record: the first is the usual one.
inline constexpr int32_t kPlexaEnumEnd = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t kPlexaEnumEndAlternative = static_cast<int32_t>(0x80004005u);

extern "C" {

// Registers the component as a client of the driver and writes the client's handle
// (never null) to *client. The four numbers, the trailing word and their meaning are
// the library's own; `allocate` and `release` are the pair the library draws every
// buffer it hands out from. A failure writes no handle.
int32_t DRV_ClientRegister(void** client, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5,
                           PlexaAllocFn allocate, PlexaFreeFn release, uint32_t a8);
// Unregisters the client *client names; *client itself is left as it was.
int32_t DRV_UNREG(void** client);
// The module list of a process: *buffer receives a block of *size bytes from the
// client's allocator (null and 0 for a process without modules), which the caller
// frees through the matching release callback.
int32_t DRV_QueryProcessModules(void* client, uint32_t pid, void** buffer, uint32_t* size);
// One step through a module list: *cursor starts at 0 and is moved past the record
// given. A record gives its path (pointing into the buffer), base, size and a further
// word. Past the last record the answer is kPlexaEnumEnd (or the alternative); a record
// that does not fit the buffer gives 0x8007000D.
int32_t DRV_EnumModuleInfo(const void* buffer, uint32_t size, uint32_t* cursor, const char16_t** path,
                           uint64_t* base, uint32_t* moduleSize, uint32_t* extra);
// The address at which a thread of a monitored process started.
int32_t DRV_GetThreadStartAddress(void* client, uint32_t threadId, uint64_t* address);


// The header of a message, or null.
PlexaEventHeader* Plexa_GEH(void* message);
// The parameter `id` of a message, or null when it has none. `context` is the word the
// caller keeps for the message; `reserved` is 0.
PlexaEventParameter* Plexa_GEP(void* message, uint32_t context, uint32_t id, uint32_t reserved);
// The Win32 name (such as "C:") of the volume whose device name is `deviceName`, into
// `buffer` of `size` characters; 0 on success.
int32_t Plexa_GVN(void* clientContext, const char16_t* deviceName, char16_t* buffer, uint32_t size);

}  // extern "C"
