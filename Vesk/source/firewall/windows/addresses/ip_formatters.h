// The address formatters. Each writes at most size - 1 characters and a terminator
// (nothing for size 0) and returns the size the whole text needs, terminator included,
// so that a caller can tell a cut text.
#pragma once

#include <cstdint>

#include "vesk_platform/trelum.h"

namespace solvik::windows::firewall {

class cIpAddress;

// The longest text: eight groups (39), or six and an IPv4 tail (45), "%" and a zone of
// 15 characters, and the terminator.
inline constexpr uint32_t kLongestAddressText = 62;
inline constexpr uint32_t kFormatIpAddressBytes = 57;
inline constexpr uint32_t kLogAddressBytes = 128;

// Four decimal octets, the first from the most significant byte.
uint32_t FormatIpV4Address(uint32_t address, char* buffer, uint32_t size);
// Lower-case groups without leading zeros, the longest run of two or more zero groups
// (the leftmost of equal ones) as "::"; ISATAP, IPv4-mapped and IPv4-compatible
// addresses end in a dotted IPv4 tail.
uint32_t FormatIpV6Address(const uint8_t address[16], char* buffer, uint32_t size);
// The same, then "%" and the zone when the zone is not empty.
uint32_t FormatIpV6AddressWithZone(const uint8_t address[16], const char* zone, char* buffer, uint32_t size);
// A library address into 57 characters ("unknown IP version" for a version other than 4
// and 6); a longer text is cut there.
uint32_t FormatIpAddress(const IPADDR::IP& ip, char (&buffer)[kFormatIpAddressBytes]);
// The text the log lines show for an address record: empty for a version other than 4
// and 6.
void FormatAddressForLog(const cIpAddress& address, char (&buffer)[kLogAddressBytes]);

}  // namespace solvik::windows::firewall
