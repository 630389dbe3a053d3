// What the loader, the writer and the differ agree on: the ids the format hands out, the
// defaults it leaves out, and how numbers are spelled in hex.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace veskjson {

inline constexpr uint32_t kAppRootId = 0x80000001;
inline constexpr uint32_t kResourceRootId = 1;
inline constexpr uint32_t kFirstNodeId = 1000;
inline constexpr uint32_t kFirstGroupId = 0x80001000;
inline constexpr uint32_t kGroupBit = 0x80000000;
inline constexpr uint32_t kProcessContainersId = 5198;
inline constexpr uint32_t kDefaultResourceFlags = 0x20;
inline constexpr uint32_t kDefaultRuleFlags = 1;
inline constexpr uint32_t kDefaultRuleType = 3;
// Data types the firewall will bring; until then the format refuses them by name.
inline constexpr uint32_t kWebServiceIID = 0xBF8D2000;
inline constexpr uint32_t kIpRangeIID = 0xBF8D2100;
// The file that writer errors name.
inline constexpr const char* kRecordFile = "<record>";

inline std::string hexText(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIX64, value);
  return text;
}

}  // namespace veskjson
