// The driver client library stand-in: reads the messages that tests build (see
// message_builder.h) and maps volume device names to Win32 names. Every read stays
// inside the message as its framing gives it, so a malformed message is refused
// instead of read past its end.
#include <cstring>
#include <map>
#include <mutex>

#include "platform/plexa/control.h"
#include "platform/windows/reset_hooks.h"
#include "platform/windows/wtext.h"

namespace plexasim {
namespace {

struct State {
  std::mutex lock;
  std::map<std::u16string, std::u16string, winsim::detail::NoCaseLess> volumes;
  uint32_t failSkip = 0;
  uint32_t failTimes = 0;
  int32_t failResult = 0;
  std::vector<VolumeNameCall> volumeCalls;
  std::vector<ParameterCall> parameterCalls;
  uint32_t headerCalls = 0;
};

State& state() {
  static State* s = new State;
  return *s;
}

uint32_t word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The header of a well-framed message and the end of its event; null otherwise.
uint8_t* eventOf(void* message, const uint8_t** eventEnd) {
  if (message == nullptr) return nullptr;
  auto* m = static_cast<uint8_t*>(message);
  if (word(m) != kMessageMark) return nullptr;
  uint32_t headerOffset = word(m + 4);
  uint32_t total = word(m + 8);
  if (headerOffset < kFramingBytes || headerOffset > total || total - headerOffset < sizeof(PlexaEventHeader))
    return nullptr;
  uint8_t* header = m + headerOffset;
  uint32_t eventSize = word(header + offsetof(PlexaEventHeader, EventSize));
  uint32_t room = total - headerOffset;
  if (eventEnd) *eventEnd = header + (eventSize < room ? eventSize : room);
  return header;
}

}  // namespace

void reset() {
  {
    auto& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    s.volumes.clear();
    s.failSkip = s.failTimes = 0;
    s.failResult = 0;
    s.volumeCalls.clear();
    s.parameterCalls.clear();
    s.headerCalls = 0;
  }
  resetDriverClient();
}

namespace {
winsim::detail::ResetHook plexaReset(&reset);
}

void setVolumeName(const std::u16string& deviceName, const std::u16string& win32Name) {
  std::lock_guard<std::mutex> g(state().lock);
  state().volumes[deviceName] = win32Name;
}

void removeVolumeName(const std::u16string& deviceName) {
  std::lock_guard<std::mutex> g(state().lock);
  state().volumes.erase(deviceName);
}

void failVolumeName(int32_t result, uint32_t nth, uint32_t times) {
  std::lock_guard<std::mutex> g(state().lock);
  state().failSkip = nth > 0 ? nth - 1 : 0;
  state().failTimes = times;
  state().failResult = result;
}

std::vector<VolumeNameCall> volumeNameCalls() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().volumeCalls;
}

std::vector<ParameterCall> parameterCalls() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().parameterCalls;
}

uint32_t headerCalls() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().headerCalls;
}

}  // namespace plexasim

using namespace plexasim;

extern "C" {

PlexaEventHeader* Plexa_GEH(void* message) {
  {
    std::lock_guard<std::mutex> g(state().lock);
    ++state().headerCalls;
  }
  return reinterpret_cast<PlexaEventHeader*>(eventOf(message, nullptr));
}

PlexaEventParameter* Plexa_GEP(void* message, uint32_t context, uint32_t id, uint32_t reserved) {
  const uint8_t* end = nullptr;
  uint8_t* header = eventOf(message, &end);
  PlexaEventParameter* found = nullptr;
  if (header != nullptr) {
    uint8_t* p = header + sizeof(PlexaEventHeader);
    while (p < end && end - p >= 12) {
      uint32_t length = word(p + kParameterLengthOffset);
      if (length < 12 || length > uint32_t(end - p)) break;
      if (word(p + kParameterIdOffset) == id) {
        found = reinterpret_cast<PlexaEventParameter*>(p);
        break;
      }
      p += length;
    }
  }
  std::lock_guard<std::mutex> g(state().lock);
  state().parameterCalls.push_back(ParameterCall{message, context, id, reserved, found != nullptr});
  return found;
}

int32_t Plexa_GVN(void* clientContext, const char16_t* deviceName, char16_t* buffer, uint32_t size) {
  std::u16string device = deviceName ? std::u16string(deviceName) : std::u16string();
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  int32_t result = 0;
  if (s.failTimes > 0 && s.failSkip == 0) {
    if (s.failTimes != 0xFFFFFFFFu) --s.failTimes;
    result = s.failResult;
  } else {
    if (s.failSkip > 0) --s.failSkip;
    auto it = s.volumes.find(device);
    if (it == s.volumes.end()) {
      result = static_cast<int32_t>(0x80070002u);  // no such device
    } else if (buffer == nullptr || it->second.size() + 1 > size) {
      result = static_cast<int32_t>(0x8007007Au);  // buffer too small
    } else {
      std::copy(it->second.begin(), it->second.end(), buffer);
      buffer[it->second.size()] = 0;
    }
  }
  s.volumeCalls.push_back(VolumeNameCall{clientContext, device, size, result});
  return result;
}

}  // extern "C"
