// Control face of the driver client library stand-in: the device-to-Win32 volume table,
// failures to inject, and the calls the module made. Reset with the simulated Windows
// (winsim::reset()). The system itself never includes this file.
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

void reset();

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

}  // namespace plexasim
