// Windows event tracing as a provider sees it: the provider GUID, the registration
// handle, the event and data descriptors, the enable callback and the three advapi32
// functions. The functions are never linked: a provider finds them with
// GetModuleHandleW / GetProcAddress and calls them through these shapes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vesk_platform/win32.h"

typedef uint8_t UCHAR;
typedef uint16_t USHORT;
typedef ULONGLONG REGHANDLE;

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);
typedef const GUID* LPCGUID;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (size_t i = 0; i < sizeof(a.Data4); ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

// One event's identity. The keyword is a 64-bit field on an 8-byte offset: the i386
// ABI would align it to 4 without the alignas, and the record would still be 16 bytes
// only by luck of the field order.
struct EVENT_DESCRIPTOR {
  USHORT Id;
  UCHAR Version;
  UCHAR Channel;
  UCHAR Level;
  UCHAR Opcode;
  USHORT Task;
  alignas(8) ULONGLONG Keyword;
};
static_assert(sizeof(EVENT_DESCRIPTOR) == 16);
static_assert(alignof(EVENT_DESCRIPTOR) == 8);
static_assert(offsetof(EVENT_DESCRIPTOR, Id) == 0);
static_assert(offsetof(EVENT_DESCRIPTOR, Version) == 2);
static_assert(offsetof(EVENT_DESCRIPTOR, Channel) == 3);
static_assert(offsetof(EVENT_DESCRIPTOR, Level) == 4);
static_assert(offsetof(EVENT_DESCRIPTOR, Opcode) == 5);
static_assert(offsetof(EVENT_DESCRIPTOR, Task) == 6);
static_assert(offsetof(EVENT_DESCRIPTOR, Keyword) == 8);
typedef const EVENT_DESCRIPTOR* PCEVENT_DESCRIPTOR;

// One item of an event's payload: the item's address widened to 64 bits (the same
// layout for 32- and 64-bit writers) and its size in bytes.
struct EVENT_DATA_DESCRIPTOR {
  alignas(8) ULONGLONG Ptr;
  ULONG Size;
  ULONG Reserved;
};
static_assert(sizeof(EVENT_DATA_DESCRIPTOR) == 16);
static_assert(alignof(EVENT_DATA_DESCRIPTOR) == 8);
static_assert(offsetof(EVENT_DATA_DESCRIPTOR, Ptr) == 0);
static_assert(offsetof(EVENT_DATA_DESCRIPTOR, Size) == 8);
static_assert(offsetof(EVENT_DATA_DESCRIPTOR, Reserved) == 12);
typedef EVENT_DATA_DESCRIPTOR* PEVENT_DATA_DESCRIPTOR;

// Filter data a consumer may pass with an enable request; providers here ignore it.
struct EVENT_FILTER_DESCRIPTOR;
typedef EVENT_FILTER_DESCRIPTOR* PEVENT_FILTER_DESCRIPTOR;

// Control codes of the enable callback.
#define EVENT_CONTROL_CODE_DISABLE_PROVIDER 0u
#define EVENT_CONTROL_CODE_ENABLE_PROVIDER 1u
#define EVENT_CONTROL_CODE_CAPTURE_STATE 2u

// Called by the system on a thread of its own whenever a trace session enables or
// disables the provider (and possibly during EventRegister itself).
typedef void (*PENABLECALLBACK)(LPCGUID sourceId, ULONG controlCode, UCHAR level, ULONGLONG matchAnyKeyword,
                                ULONGLONG matchAllKeyword, PEVENT_FILTER_DESCRIPTOR filterData,
                                void* callbackContext);

// advapi32's EventRegister, EventWrite and EventUnregister; each returns a Windows
// error number (0 on success). A failed EventRegister leaves the handle 0.
typedef ULONG (*EventRegisterFunction)(LPCGUID providerId, PENABLECALLBACK enableCallback, void* callbackContext,
                                       REGHANDLE* regHandle);
typedef ULONG (*EventWriteFunction)(REGHANDLE regHandle, PCEVENT_DESCRIPTOR eventDescriptor, ULONG userDataCount,
                                    PEVENT_DATA_DESCRIPTOR userData);
typedef ULONG (*EventUnregisterFunction)(REGHANDLE regHandle);
