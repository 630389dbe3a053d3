#include "firewall/windows/addresses/cIpV6Address.h"

#include <cstring>

#include "firewall/windows/addresses/ip_parsers.h"
#include "firewall/windows/addresses/library_ip.h"
#include "solvik/common/tessel/text_buffer.h"

namespace solvik::windows::firewall {
namespace {

bool isBlank(uint32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// "%d" over units of any width: blanks, a sign, digits; saturated at the 32-bit ends.
template <class Unit>
uint32_t readDecimal(const Unit* text, uint32_t length) {
  if (!text) return 0;
  uint32_t i = 0;
  while (i < length && isBlank(uint32_t(text[i]))) ++i;
  bool negative = false;
  if (i < length && (text[i] == Unit('-') || text[i] == Unit('+'))) negative = text[i++] == Unit('-');
  const int64_t limit = negative ? 0x80000000ll : 0x7FFFFFFFll;
  int64_t value = 0;
  for (; i < length && text[i] >= Unit('0') && text[i] <= Unit('9'); ++i) {
    value = value * 10 + int64_t(text[i] - Unit('0'));
    if (value > limit) value = limit;
  }
  return uint32_t(negative ? -value : value);
}

}  // namespace

uint32_t ReadDecimalZone(const char* text) {
  return text ? readDecimal(text, uint32_t(std::strlen(text))) : 0;
}

uint32_t ReadDecimalZone(const char16_t* text, uint32_t length) { return readDecimal(text, length); }

cIpV6Address::cIpV6Address(const IPADDR::IPv6& ip) {
  const IPADDR::IPv6 copy = ip;
  std::memcpy(m_address, copy.Bytes, sizeof m_address);
  char zone[kZoneBytes];
  CopyZoneText(copy.Zone, zone);
  setZoneName(zone);
}

result_t cIpV6Address::copyFields(const cIpV6Address& source) {
  std::memcpy(m_address, source.m_address, sizeof m_address);
  m_scopeId = source.m_scopeId;
  return m_zoneName.assign(source.m_zoneName);
}

void cIpV6Address::afterLoad(uint32_t layoutVersion, const char*) {
  if (layoutVersion == kZoneFromScopeVersion) setScopeId(m_scopeId);
}

void cIpV6Address::afterLoadVersion(uint32_t layoutVersion) {
  if (layoutVersion == kZoneFromScopeVersionAlone) setScopeId(m_scopeId);
}

bool cIpV6Address::parse(const char16_t* text) {
  tessel::cInlineBuffer narrow;
  narrow.assignWide(text);
  uint8_t address[16];
  char zone[kZoneBytes];
  if (!ParseIpV6String(narrow.c_str(), address, zone)) return false;
  std::memcpy(m_address, address, sizeof m_address);
  setZoneName(zone);
  return true;
}

result_t cIpV6Address::setScopeId(uint32_t id) {
  m_scopeId = id;
  char text[12];
  char* end = text + sizeof text;
  *--end = 0;
  const bool negative = int32_t(id) < 0;
  uint32_t magnitude = negative ? 0u - id : id;
  do {
    *--end = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (negative) *--end = '-';
  return m_zoneName.assignCString(end);
}

result_t cIpV6Address::setZoneName(const char* zone) {
  m_scopeId = ReadDecimalZone(zone);
  if (!zone || !*zone) return m_zoneName.clear();
  return m_zoneName.assignCString(zone);
}

uint32_t cIpV6Address::zoneNumber() const { return ReadDecimalZone(m_zoneName.c_str(), m_zoneName.length()); }

void cIpV6Address::clearAddress() {
  std::memset(m_address, 0, sizeof m_address);
  m_scopeId = 0;
  m_zoneName.clear();
}

bool cIpV6Address::isZero() const {
  for (uint8_t b : m_address)
    if (b) return false;
  return true;
}

}  // namespace solvik::windows::firewall
