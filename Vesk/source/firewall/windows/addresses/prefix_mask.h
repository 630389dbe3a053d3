// Prefix masks: the top p bits of an IPv4 address or of the 128-bit IPv6 number, and
// back. The 128-bit mask is built in two 64-bit halves; a shift by 64 would be undefined
// and is taken as what it means here, an empty half.
#pragma once

#include <cstdint>

namespace solvik::windows::firewall {

// All ones shifted left by n; 0 for n of 64 or more.
constexpr uint64_t OnesShiftedLeft(uint32_t n) { return n >= 64 ? 0 : ~uint64_t(0) << n; }

// The top `prefix` bits of 32 (0 for prefix 0; a prefix past 32 is all ones).
constexpr uint32_t IpV4PrefixMask(uint32_t prefix) {
  return prefix == 0 ? 0 : prefix >= 32 ? 0xFFFFFFFFu : 0xFFFFFFFFu << (32 - prefix);
}

// The 128-bit mask of `prefix` (past 128 all ones) as 16 bytes, least significant first.
void IpV6PrefixMask(uint32_t prefix, uint8_t mask[16]);

// 128 minus the index of the lowest set bit of the 128-bit number (bytes least
// significant first); 0 for the all-zero mask.
uint32_t PrefixLengthOfMask(const uint8_t mask[16]);

}  // namespace solvik::windows::firewall
