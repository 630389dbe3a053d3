// The name of a driver event's object in the form users and rules know: a Win32 file
// path for a file event, a "hklm" / "hkey_users" registry path for a registry event.
#pragma once

#include <cstdint>

#include "solvik/common/tessel/tessel_string.h"

namespace solvik::vesk {

// Report object types of the resources whose names are read from driver events.
enum ReportObjectType : uint32_t {
  kReportObjectFile = 1,
  kReportObjectRegistry = 3,
};

// File flag (driver parameter 0x0d) of a file reached through a network redirector.
inline constexpr uint32_t kFileFlagNetworkRedirector = 0x4000000;

// Parameters of a driver message read here.
inline constexpr uint32_t kEventParamFirstName = 0x0B;
inline constexpr uint32_t kEventParamSecondName = 0x0C;
inline constexpr uint32_t kEventParamFirstVolume = 0x15;
inline constexpr uint32_t kEventParamSecondVolume = 0x16;

// The Win32 path of the event's first (or second) file into `out`. A redirector file
// (kFileFlagNetworkRedirector in `fileFlags`) gets its device prefix replaced by "\";
// any other gets its volume's device name replaced by the volume's Win32 name, or keeps
// its native name when the volume has none or the name is not on that device. False,
// with `out` untouched, when the name (or the volume of a local file) is missing or
// empty, or when its size runs past the message (a malformed message, traced at level
// 300); false also when `out` cannot be written. `message` is a buffer the driver client
// library delivered (a block of the process heap), whose length bounds every read.
bool GetEventFilePath(bool secondFile, void* message, uint32_t context, void* clientContext, uint32_t fileFlags,
                      tessel::TesselString& out);

// The object name of a file or registry event into `out`; always true. A file gets
// its Win32 path or, without one, `rawName`; a registry key its user form (or
// `rawName`), followed by "\" and `valueName` when that is not null. Other object
// types leave `out` as it is.
bool GetEventObjectName(ReportObjectType objectType, const char16_t* rawName, const char16_t* valueName,
                        void* clientContext, void* message, uint32_t context, uint32_t fileFlags,
                        tessel::TesselString& out);

}  // namespace solvik::vesk
