// Result codes of the component framework, their fixed texts, and the maps from Windows
// errors, wait results and the plug-in framework's codes onto them.
#pragma once

#include <cstdint>

#include "solvik/common/oru/string.h"
#include "vesk_platform/oru_interfaces.h"

namespace oru {

// Successes have the top bit clear; sOk and sFalse come with the interfaces.
inline constexpr result_t eUnexpected = 0x80000040;
inline constexpr result_t eOutOfMemory = 0x80000041;
inline constexpr result_t eNotSupported = 0x80000042;
inline constexpr result_t eBufferTooSmall = 0x80000044;
inline constexpr result_t eAccessDenied = 0x80000045;
inline constexpr result_t eInvalidArgument = 0x80000046;
inline constexpr result_t eNotMatched = 0x8000004A;
inline constexpr result_t eUnspecified = 0x8000004B;
inline constexpr result_t eNotFound = 0x8000004C;
inline constexpr result_t eFound = 0x8000004D;
inline constexpr result_t eLocked = 0x8000004F;
inline constexpr result_t eNotLocked = 0x80000050;
inline constexpr result_t eOperationCancelled = 0x80000051;
inline constexpr result_t eMethodNotFound = 0x80000057;
inline constexpr result_t eStackEmpty = 0x80000058;
inline constexpr result_t eMediaError = 0x80000059;
inline constexpr result_t eInvalidSignature = 0x8000005A;
inline constexpr result_t eInvalidVersion = 0x8000005B;
inline constexpr result_t eInvalidSize = 0x8000005C;
inline constexpr result_t eInvalidType = 0x8000005D;
inline constexpr result_t eInvalidIndex = 0x8000005E;
inline constexpr result_t eOutOfSpace = 0x80000062;
inline constexpr result_t eNotReady = 0x80000063;
inline constexpr result_t eLessThan = 0x80000064;
inline constexpr result_t eMoreThan = 0x80000065;
inline constexpr result_t eProhibited = 0x80000066;
inline constexpr result_t eAlreadyDone = 0x80000067;
inline constexpr result_t eNeedReboot = 0x80000068;
inline constexpr result_t eBasesCorrupted = 0x80000069;
inline constexpr result_t eInvalidState = 0x8000006A;
inline constexpr result_t eNotInitialized = 0x8000006B;
inline constexpr result_t eInsufficientResources = 0x8000006C;
inline constexpr result_t eInvalidResult = 0x80000071;
inline constexpr result_t eUnknownException = 0x80000072;
inline constexpr result_t eRequireViolation = 0x80000073;
inline constexpr result_t eInvariantViolation = 0x80000074;
inline constexpr result_t eEnsureViolation = 0x80000075;
inline constexpr result_t eMetaInfoNotFound = 0x80000076;
inline constexpr result_t ePropertyNotFound = 0x80000180;
inline constexpr result_t eOperationTimeout = 0x80000221;

// Platform codes (0x800101xx).
inline constexpr result_t ePlatformUnspecified = 0x80010100;
inline constexpr result_t eInvalidHandle = 0x80010101;
inline constexpr result_t eFileNotFound = 0x80010102;
inline constexpr result_t ePathNotFound = 0x80010103;
inline constexpr result_t eSharingViolation = 0x80010104;
inline constexpr result_t eAlreadyExists = 0x80010105;
inline constexpr result_t eWaitAbandoned = 0x80010106;
inline constexpr result_t eSymbolNotFound = 0x80010107;
inline constexpr result_t eSxsIncorrect = 0x80010108;
inline constexpr result_t eInvalidPathName = 0x80010109;
inline constexpr result_t eCannotOpenAnonymousToken = 0x80010110;
inline constexpr result_t eInvalidPassword = 0x80010111;
inline constexpr result_t eModuleNotFound = 0x80010112;

// The sign bit is ignored, so a positive code in that range is a platform code too.
inline constexpr bool IsPlatformResultCode(result_t code) { return (code & 0x7FFF0000u) == 0x00010000u; }

// Constant texts; they never fail and never allocate.
const char16_t* GetResultCodeText(result_t code);          // "Unknown result code" when unlisted
const char16_t* GetPlatformResultCodeText(result_t code);  // "Unknown platform result code" when unlisted
// The text of either table, as the range test chooses.
const char16_t* GetAnyResultCodeText(result_t code);
// The same text as a new string on the process heap; throws bad_allocation.
wstring_t ResultCodeToText(result_t code);

// Windows error number (GetLastError) to code; unlisted numbers give 0x80010100.
result_t ResultFromWin32Error(uint32_t error);
// The same for a call that failed: an error that maps to success (none set) still reads
// as a failure, 0x80010100.
result_t FailureFromWin32Error(uint32_t error);

class Event {
 public:
  // Zero time-out wait: 0 signalled, 1 not signalled, 0x80010106 abandoned, otherwise
  // the thread's last error mapped through ResultFromWin32Error.
  static result_t TryWait(void* handle);
};

}  // namespace oru

// Between the plug-in framework's codes and the component framework's codes.
oru::result_t TesselErrorToOruResult(oru::result_t code);
oru::result_t OruResultToTesselError(oru::result_t code);
