#include "firewall/windows/addresses/cIpMask.h"

#include <cstring>

#include "firewall/windows/addresses/ip_parsers.h"
#include "solvik/common/tessel/text_buffer.h"

namespace solvik::windows::firewall {

result_t cIpMask::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (testOnly || source == static_cast<const tessel::IRecord*>(this)) return 0;
  return copyFields(*static_cast<const cIpMask*>(static_cast<const cRecord*>(source)));
}

result_t cIpMask::copyFields(const cIpMask& source) {
  m_prefix = source.m_prefix;
  return cIpAddress::copyFields(source);
}

bool cIpMask::parse(const char16_t* text) {
  tessel::cInlineBuffer narrow;
  narrow.assignWide(text);
  // The text is ours to cut: the address ends where the last "/" stands.
  char* begin = reinterpret_cast<char*>(narrow.data());
  char* slash = narrow.size() ? std::strrchr(begin, '/') : nullptr;
  uint32_t prefix = 0;
  if (slash) {
    *slash = 0;
    if (!ParsePrefixLength(slash + 1, &prefix)) return false;
  }
  cIpMask parsed;
  if (!parsed.parseNarrow(narrow.c_str())) return false;
  if (!slash) prefix = parsed.m_version == kIpVersion4 ? 32 : 128;
  if (parsed.m_version == kIpVersion4 && prefix > 32) return false;
  parsed.m_prefix = uint8_t(prefix);
  copyFields(parsed);
  return true;
}

}  // namespace solvik::windows::firewall
