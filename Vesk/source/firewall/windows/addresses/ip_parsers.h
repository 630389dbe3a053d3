// The address parsers: state machines over zero-terminated narrow text, one character
// at a time, the terminator included. Values saturate instead of wrapping, so however
// many digits a part has it stays above every limit it must keep. On false the outputs
// hold nothing the caller may use.
#pragma once

#include <cstdint>

namespace solvik::windows::firewall {

inline constexpr uint32_t kZoneBytes = 16;  // 15 characters and the terminator

// One number (decimal, octal after a leading 0, hexadecimal after 0x) or four dotted
// parts of at most 255 each, in either base. The first octet is the most significant
// byte of the result. A single number above 0xFFFFFFFF fails.
bool ParseIpV4String(const char* text, uint32_t* address);

// Eight groups of up to four hex digits, "::" once for a run of zero groups, an IPv4
// tail in place of the last two groups, and "%zone" of 1 to 15 characters. The bytes are
// the 128-bit number least significant first; the zone is terminated (empty without one).
bool ParseIpV6String(const char* text, uint8_t address[16], char zone[kZoneBytes]);

// A prefix length after the last "/" of a mask text: only decimal digits (none is 0),
// at most 128 however many digits. False for anything else.
bool ParsePrefixLength(const char* digits, uint32_t* prefix);

}  // namespace solvik::windows::firewall
