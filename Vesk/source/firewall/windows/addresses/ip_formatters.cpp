/*
 * Turns binary IPv4 and IPv6 addresses into bounded text. The formatters put a BoundedText over
 * the caller's buffer, feed it through the shared dotted or group writers and return what finish()
 * counts, so measuring and writing take one path. IPv6 addresses come as 16 bytes with the least
 * significant first, so printing runs from the highest word down.
 */
#include "firewall/windows/addresses/ip_formatters.h"

#include "firewall/windows/addresses/cIpAddress.h"
#include "firewall/windows/addresses/library_ip.h"
#include "solvik/common/tessel/text_buffer.h"

namespace solvik::windows::firewall {
namespace {

// Writes what fits and counts everything.
class BoundedText {
 public:
  // A null buffer becomes size 0, so put() and finish() store nothing and the call only measures.
  BoundedText(char* buffer, uint32_t size) : m_buffer(buffer), m_size(buffer ? size : 0) {}

  void put(char c) {
    // The last index stays free for the terminator. Comparing against m_size - 1 instead would
    // wrap for size 0.
    if (m_length + 1 < m_size) m_buffer[m_length] = c;
    ++m_length;
  }
  void put(const char* text) {
    for (; *text; ++text) put(*text);
  }
  void putDecimal(uint32_t value) {
    char digits[10];
    int n = 0;
    do {
      digits[n++] = char('0' + value % 10);
      value /= 10;
    } while (value);
    while (n) put(digits[--n]);
  }
  void putHex(uint32_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      uint32_t d = (value >> shift) & 0xF;
      // Leading zeros are skipped, but the last digit is printed regardless, so that 0 gives "0".
      if (d || started || shift == 0) {
        put(kDigits[d]);
        started = true;
      }
    }
  }
  void putDottedV4(uint32_t address) {
    for (int i = 3; i >= 0; --i) {
      putDecimal((address >> (8 * i)) & 0xFF);
      if (i) put('.');
    }
  }
  // Terminates what was written and returns the size the whole text needs.
  uint32_t finish() {
    if (m_size) m_buffer[m_length < m_size ? m_length : m_size - 1] = 0;
    return m_length + 1;
  }

 private:
  char* m_buffer;
  uint32_t m_size;
  uint32_t m_length = 0;
};

uint16_t wordAt(const uint8_t address[16], int i) { return uint16_t(address[2 * i] | (address[2 * i + 1] << 8)); }

uint32_t lowWord32(const uint8_t address[16]) {
  return uint32_t(address[0]) | (uint32_t(address[1]) << 8) | (uint32_t(address[2]) << 16) |
         (uint32_t(address[3]) << 24);
}

// Whether the address prints its last 32 bits as a dotted IPv4 tail.
bool hasIpV4Tail(const uint8_t a[16]) {
  bool upperZero = wordAt(a, 7) == 0 && wordAt(a, 6) == 0 && wordAt(a, 5) == 0 && wordAt(a, 4) == 0;
  bool isatap = wordAt(a, 3) == 0 && wordAt(a, 2) == 0x5efe;
  bool mapped = upperZero && wordAt(a, 3) == 0 && wordAt(a, 2) == 0xffff;
  // The bound keeps ::1 in group form instead of ::0.0.0.1.
  bool compatible = upperZero && wordAt(a, 3) == 0 && wordAt(a, 2) == 0 && lowWord32(a) > 0xffff;
  return isatap || mapped || compatible;
}

void writeV6(BoundedText& out, const uint8_t address[16]) {
  const bool tail = hasIpV4Tail(address);
  const int printed = tail ? 6 : 8;
  uint16_t groups[8];
  for (int i = 0; i < printed; ++i) groups[i] = wordAt(address, 7 - i);
  // The longest run of at least two zero groups; of equal runs the leftmost.
  int runStart = -1, runLength = 0;
  for (int i = 0; i < printed;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < printed && groups[j] == 0) ++j;
    if (j - i >= 2 && j - i > runLength) {
      runStart = i;
      runLength = j - i;
    }
    i = j;
  }
  // Without a run this is -1, which matches no index below.
  const int runEnd = runStart + runLength;
  for (int i = 0; i < printed; ++i) {
    if (i == runStart) {
      out.put("::");
      // The loop's ++i then lands on runEnd, where "::" already separates and no colon is due:
      // groups fe80,0,0,0,0,0,0,1 have runStart 1 and runEnd 7 and print as fe80::1.
      i = runEnd - 1;
      continue;
    }
    if (i > 0 && i != runEnd) out.put(':');
    out.putHex(groups[i]);
  }
  if (tail) {
    if (runLength == 0 || runEnd != printed) out.put(':');
    out.putDottedV4(lowWord32(address));
  }
}

}  // namespace

uint32_t FormatIpV4Address(uint32_t address, char* buffer, uint32_t size) {
  BoundedText out(buffer, size);
  out.putDottedV4(address);
  return out.finish();
}

uint32_t FormatIpV6Address(const uint8_t address[16], char* buffer, uint32_t size) {
  BoundedText out(buffer, size);
  writeV6(out, address);
  return out.finish();
}

uint32_t FormatIpV6AddressWithZone(const uint8_t address[16], const char* zone, char* buffer, uint32_t size) {
  BoundedText out(buffer, size);
  writeV6(out, address);
  if (zone && *zone) {
    out.put('%');
    out.put(zone);
  }
  return out.finish();
}

uint32_t FormatIpAddress(const IPADDR::IP& ip, char (&buffer)[kFormatIpAddressBytes]) {
  const IPADDR::IP copy = ip;  // the library's structure is packed
  if (copy.Version == 4) return FormatIpV4Address(copy.V4, buffer, kFormatIpAddressBytes);
  if (copy.Version == 6) {
    char zone[kZoneBytes];
    // FormatIpV6AddressWithZone reads the zone up to its terminator, so it gets a bounded copy
    // that surely has one.
    CopyZoneText(copy.V6.Zone, zone);
    return FormatIpV6AddressWithZone(copy.V6.Bytes, zone, buffer, kFormatIpAddressBytes);
  }
  BoundedText out(buffer, kFormatIpAddressBytes);
  out.put("unknown IP version");
  return out.finish();
}

void FormatAddressForLog(const cIpAddress& address, char (&buffer)[kLogAddressBytes]) {
  // Stays as the result for a version that neither branch handles.
  buffer[0] = 0;
  if (address.m_version == 4) {
    FormatIpV4Address(address.m_ipv4, buffer, kLogAddressBytes);
  } else if (address.m_version == 6) {
    tessel::cInlineBuffer zone;
    zone.assignWide(address.m_ipv6.m_zoneName.c_str(), address.m_ipv6.m_zoneName.length());
    FormatIpV6AddressWithZone(address.m_ipv6.m_address, zone.c_str(), buffer, kLogAddressBytes);
  }
}

}  // namespace solvik::windows::firewall
