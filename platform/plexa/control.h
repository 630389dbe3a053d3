// Control face of the driver client library stand-in: the device-to-Win32 volume table,
// the registered clients, the module lists of processes and the start addresses of
// threads, failures to inject, and the calls the module made. Reset with the simulated
// Windows (winsim::reset()). The system itself never includes this file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vesk_platform/plexa.h"

namespace plexasim {

// The framing of a message buffer: a mark, where the event header starts and how long
// the whole buffer is. The header and its parameters follow; bytes may come after the
// event. Parameters are records {size, record length, id, value...} padded to 4 bytes.
inline constexpr uint32_t kMessageMark = 0x4D584C50;  // "PLXM"
inline constexpr uint32_t kFramingBytes = 12;
inline constexpr uint32_t kParameterLengthOffset = 4;
inline constexpr uint32_t kParameterIdOffset = 8;

// Everything below back to the start (reset() runs it too).
void reset();
void resetDriverClient();

// ---- volumes (Plexa_GVN) ----
// Device names compare without regard to case.
void setVolumeName(const std::u16string& deviceName, const std::u16string& win32Name);
void removeVolumeName(const std::u16string& deviceName);
// From the `nth` call on (1 = the next), `times` calls answer `result` (non-zero).
void failVolumeName(int32_t result, uint32_t nth = 1, uint32_t times = 1);
struct VolumeNameCall {
  void* clientContext;
  std::u16string deviceName;
  uint32_t size;
  int32_t result;
};
std::vector<VolumeNameCall> volumeNameCalls();

// ---- headers and parameters ----
struct ParameterCall {
  void* message;
  uint32_t context;
  uint32_t id;
  uint32_t reserved;
  bool found;
};
std::vector<ParameterCall> parameterCalls();
uint32_t headerCalls();

// ---- the driver client: registration, module lists, thread start addresses ----
// Every call of DRV_ClientRegister, DRV_UNREG, DRV_QueryProcessModules,
// DRV_EnumModuleInfo and DRV_GetThreadStartAddress, in order (the first 4096 since reset).
// `client` is the handle the call named (the one written, for a registration; null for
// the enumeration, which takes none); `arguments` its further values in call order: the
// six numbers of a registration, the pid of a query, the cursor given to a step, the
// thread id of a start-address query.
struct DriverCall {
  std::string function;
  void* client;
  std::vector<uint64_t> arguments;
  int32_t result;
};
std::vector<DriverCall> driverCalls();
void clearDriverCalls();

// What each successful registration kept, oldest first.
struct ClientRegistration {
  void* handle;
  bool live;  // not unregistered yet
  std::vector<uint32_t> arguments;  // a1 to a5, then a8
  PlexaAllocFn allocate;
  PlexaFreeFn release;
};
std::vector<ClientRegistration> registrations();
// The next DRV_ClientRegister answers `result` (a facility-7 code such as 0x80070005
// too); a negative one registers nothing and writes no handle.
void scriptRegister(int32_t result);

// The module list of a process, in list order.
struct ProcessModule {
  std::u16string kernelPath;  // \Device\HarddiskVolume2\Windows\System32\ntdll.dll
  uint64_t base;
  uint32_t size;
  uint32_t extra;
};
// A pid with a list (an empty one too) is answered; any other pid gets 0x80070490.
void setProcessModules(uint32_t pid, const std::vector<ProcessModule>& modules);
// The next DRV_QueryProcessModules answers `result` and hands out no buffer.
void failQueryProcessModules(int32_t result);
// The bytes a query of this list hands out (exactly the buffer's size).
uint32_t moduleListBytes(const std::vector<ProcessModule>& modules);

// Past the last record DRV_EnumModuleInfo answers kPlexaEnumEnd, or `code` from now on.
void setEnumEndCode(int32_t code);
// The `nth` DRV_EnumModuleInfo call from now (1 = the next) answers `code` and moves
// nothing.
void failEnumStep(uint32_t nth, int32_t code);

// DRV_GetThreadStartAddress of the thread writes `address` and answers `result`; a
// thread not set gets 0x80070057 and nothing written.
void setThreadStartAddress(uint32_t threadId, uint64_t address, int32_t result = 0);

}  // namespace plexasim
