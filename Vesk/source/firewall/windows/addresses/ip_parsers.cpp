#include "firewall/windows/addresses/ip_parsers.h"

#include <cstring>

namespace solvik::windows::firewall {
namespace {

// Every accumulator stops one above the largest value any caller accepts: a saturated
// value fails each range test as the exact one would.
constexpr uint64_t kSaturated = 0x100000000ull;

uint64_t accumulate(uint64_t value, uint32_t base, uint32_t digit) {
  uint64_t next = value * base + digit;
  return next > kSaturated ? kSaturated : next;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isDecimal(char c) { return c >= '0' && c <= '9'; }
bool isOctal(char c) { return c >= '0' && c <= '7'; }

enum class V4 { PartStart, Decimal, LeadingZero, Octal, HexStart, Hex };

}  // namespace

bool ParseIpV4String(const char* text, uint32_t* address) {
  if (!text || !address) return false;
  V4 state = V4::PartStart;
  uint64_t value = 0;
  uint32_t dots = 0;
  uint32_t octets = 0;
  for (const char* p = text;; ++p) {
    const char c = *p;
    switch (state) {
      case V4::PartStart:
        if (c == '0') {
          value = 0;
          state = V4::LeadingZero;
          continue;
        }
        if (c >= '1' && c <= '9') {
          value = uint64_t(c - '0');
          state = V4::Decimal;
          continue;
        }
        return false;
      case V4::Decimal:
        if (isDecimal(c)) {
          value = accumulate(value, 10, uint32_t(c - '0'));
          continue;
        }
        break;
      case V4::LeadingZero:
        if (c == 'x' || c == 'X') {
          state = V4::HexStart;
          continue;
        }
        if (isOctal(c)) {
          value = uint64_t(c - '0');
          state = V4::Octal;
          continue;
        }
        value = 0;
        break;
      case V4::Octal:
        if (isOctal(c)) {
          value = accumulate(value, 8, uint32_t(c - '0'));
          continue;
        }
        break;
      case V4::HexStart:
        if (hexValue(c) >= 0) {
          value = uint64_t(hexValue(c));
          state = V4::Hex;
          continue;
        }
        return false;
      case V4::Hex:
        if (hexValue(c) >= 0) {
          value = accumulate(value, 16, uint32_t(hexValue(c)));
          continue;
        }
        break;
    }
    // The end of a part, on the character that ended it.
    if (c == '.') {
      if (value > 255 || dots == 3) return false;
      octets = (octets << 8) | uint32_t(value);
      ++dots;
      state = V4::PartStart;
      continue;
    }
    if (c != 0) return false;
    if (dots == 0) {
      if (value > 0xFFFFFFFFull) return false;
      *address = uint32_t(value);
      return true;
    }
    if (dots != 3 || value > 255) return false;
    *address = (octets << 8) | uint32_t(value);
    return true;
  }
}

namespace {

enum class V6 { Start, AfterColon, AfterDoubleColon, Group, LeadingColon, TailStart, Tail, ZoneStart, Zone };

}  // namespace

bool ParseIpV6String(const char* text, uint8_t address[16], char zone[kZoneBytes]) {
  if (!text || !address || !zone) return false;
  uint16_t words[8] = {};
  uint8_t tail[4] = {};
  int w = 7;                  // the word the next group goes to
  uint32_t group = 0;         // the group's value in hex
  char groupText[4] = {};     // its digits, for a group that turns out to be a tail number
  uint32_t digits = 0;
  bool compressed = false;
  int compressedAt = 7;       // w when "::" came
  int tailByte = 3;           // the tail byte the next tail number goes to
  int tailWords = 0;
  uint32_t tailValue = 0;
  uint32_t tailDigits = 0;
  uint32_t zoneLength = 0;
  std::memset(zone, 0, kZoneBytes);

  // A group stored at w; w moves down. The test after it depends on what follows.
  auto storeGroup = [&] {
    words[w] = uint16_t(group);
    --w;
  };
  auto startGroup = [&](char c) {
    group = uint32_t(hexValue(c));
    groupText[0] = c;
    digits = 1;
  };
  // The end test of the groups: room left for the compressed run, or all eight filled.
  auto groupsEndWell = [&] { return compressed ? w >= 0 : w == -1; };

  V6 state = V6::Start;
  for (const char* p = text;; ++p) {
    const char c = *p;
    switch (state) {
      case V6::Start:
        if (hexValue(c) >= 0) {
          startGroup(c);
          state = V6::Group;
        } else if (c == ':') {
          state = V6::LeadingColon;
        } else {
          return false;
        }
        continue;
      case V6::AfterColon:
        if (hexValue(c) >= 0) {
          startGroup(c);
          state = V6::Group;
        } else if (c == ':' && !compressed) {
          compressed = true;
          compressedAt = w;
          state = V6::AfterDoubleColon;
        } else {
          return false;
        }
        continue;
      case V6::AfterDoubleColon:
        if (hexValue(c) >= 0) {
          startGroup(c);
          state = V6::Group;
          continue;
        }
        if (c == '%') {
          state = V6::ZoneStart;
          continue;
        }
        if (c == 0) break;
        return false;
      case V6::Group:
        if (hexValue(c) >= 0) {
          if (digits == 4) return false;
          group = group * 16 + uint32_t(hexValue(c));
          groupText[digits++] = c;
          continue;
        }
        if (c == ':') {
          storeGroup();
          if (compressed ? w < 1 : w < 0) return false;
          state = V6::AfterColon;
          continue;
        }
        if (c == '%' || c == 0) {
          storeGroup();
          if (!groupsEndWell()) return false;
          if (c == '%') {
            state = V6::ZoneStart;
            continue;
          }
          break;
        }
        if (c == '.') {
          // The group read so far is the first number of an IPv4 tail.
          if (compressed ? w < 2 : w != 1) return false;
          if (digits > 3) return false;
          uint32_t first = 0;
          for (uint32_t i = 0; i < digits; ++i) {
            if (!isDecimal(groupText[i])) return false;
            first = first * 10 + uint32_t(groupText[i] - '0');
          }
          if (first > 255) return false;
          tail[3] = uint8_t(first);
          tailByte = 2;
          tailWords = 2;
          state = V6::TailStart;
          continue;
        }
        return false;
      case V6::LeadingColon:
        if (c == ':' && !compressed) {
          compressed = true;
          compressedAt = w;
          state = V6::AfterDoubleColon;
          continue;
        }
        return false;
      case V6::TailStart:
        if (!isDecimal(c)) return false;
        tailValue = uint32_t(c - '0');
        tailDigits = 1;
        state = V6::Tail;
        continue;
      case V6::Tail:
        if (isDecimal(c)) {
          if (tailDigits == 3) return false;
          tailValue = tailValue * 10 + uint32_t(c - '0');
          ++tailDigits;
          if (tailValue > 255) return false;
          continue;
        }
        if (c == '.') {
          if (tailByte == 0) return false;  // a fifth number would have no byte
          tail[tailByte--] = uint8_t(tailValue);
          state = V6::TailStart;
          continue;
        }
        if (c == '%' || c == 0) {
          if (tailByte != 0) return false;
          tail[0] = uint8_t(tailValue);
          if (c == '%') {
            state = V6::ZoneStart;
            continue;
          }
          break;
        }
        return false;
      case V6::ZoneStart:
        if (c == 0) return false;
        zone[0] = c;
        zoneLength = 1;
        state = V6::Zone;
        continue;
      case V6::Zone:
        if (c == 0) break;
        if (zoneLength == kZoneBytes - 1) return false;
        zone[zoneLength++] = c;
        continue;
    }
    break;  // the terminator ended the text well
  }

  if (compressed) {
    // The groups after "::" sit at w+1..compressedAt; the last of them moves right above
    // the tail (or to word 0), and the words it leaves become the zero run.
    const int shift = (w + 1) - tailWords;
    if (shift > 0) {
      for (int k = w + 1; k <= compressedAt; ++k) words[k - shift] = words[k];
      for (int k = compressedAt - shift + 1; k <= compressedAt; ++k) words[k] = 0;
    }
  }
  for (int i = 0; i < 8; ++i) {
    address[2 * i] = uint8_t(words[i] & 0xFF);
    address[2 * i + 1] = uint8_t(words[i] >> 8);
  }
  if (tailWords) std::memcpy(address, tail, 4);
  return true;
}

bool ParsePrefixLength(const char* digits, uint32_t* prefix) {
  if (!digits || !prefix) return false;
  uint64_t value = 0;
  for (const char* p = digits; *p; ++p) {
    if (!isDecimal(*p)) return false;
    value = accumulate(value, 10, uint32_t(*p - '0'));
  }
  if (value > 128) return false;
  *prefix = uint32_t(value);
  return true;
}

}  // namespace solvik::windows::firewall
