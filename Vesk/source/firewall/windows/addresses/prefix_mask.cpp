/*
 * Builds the 128-bit IPv6 mask from a prefix length and reads the length back from a mask.
 */
#include "firewall/windows/addresses/prefix_mask.h"

namespace solvik::windows::firewall {

void IpV6PrefixMask(uint32_t prefix, uint8_t mask[16]) {
  if (prefix > 128) prefix = 128;
  uint64_t high, low;
  if (prefix <= 64) {
    high = OnesShiftedLeft(64 - prefix);
    low = 0;
  } else {
    high = ~uint64_t(0);
    low = OnesShiftedLeft(128 - prefix);
  }
  for (int i = 0; i < 8; ++i) {
    mask[i] = uint8_t(low >> (8 * i));
    mask[8 + i] = uint8_t(high >> (8 * i));
  }
}

uint32_t PrefixLengthOfMask(const uint8_t mask[16]) {
  // Only the lowest set bit counts: for prefix 64 that is bit 64, giving 128 - 64.
  for (uint32_t bit = 0; bit < 128; ++bit)
    if (mask[bit / 8] & (1u << (bit % 8))) return 128 - bit;
  return 0;
}

}  // namespace solvik::windows::firewall
