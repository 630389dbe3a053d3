// Conversions between the address records and the filter library's IPADDR::IP (the
// same byte order on both sides).
#pragma once

#include <cstdint>

#include "firewall/windows/addresses/ip_parsers.h"
#include "vesk_platform/trelum.h"

namespace solvik::windows::firewall {

class cIpAddress;
class cIpV6Address;
class cIpMask;

// Version 4 and the address, or version 6 with the 16 bytes and the zone name (narrow,
// cut to 15 characters); any other version gives version 0 and zeros.
IPADDR::IP ToLibraryIp(const cIpAddress& address);
// The 16 bytes and the zone name as ToLibraryIp gives them.
IPADDR::IPv6 ToLibraryIpV6(const cIpV6Address& address);

// The address with its host bits cleared, and the mask, both of the address's version
// and (IPv6) with its zone. IPv4: the top prefix bits (0 for prefix 0); IPv6: the
// 128-bit prefix mask. A prefix past the full length counts as the full length; a
// version other than 4 or 6 gives two version-0 addresses.
struct LibraryIpMask {
  IPADDR::IP address;
  IPADDR::IP mask;
};
LibraryIpMask ToLibraryIpMask(const cIpMask& mask);

// The 16 zone bytes of a library address as terminated text of at most 15 characters,
// whatever they hold.
void CopyZoneText(const char* zone, char (&out)[kZoneBytes]);

}  // namespace solvik::windows::firewall
