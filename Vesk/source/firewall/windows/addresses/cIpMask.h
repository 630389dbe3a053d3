// An address with a prefix length (0xa200, 64 bytes, based on the address record
// 0xa000): the address record's fields and the prefix. 8-aligned, so it is padded to 64
// bytes and sits on 8-byte offsets inside other records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "firewall/windows/addresses/cIpAddress.h"

namespace solvik::windows::firewall {

class alignas(8) cIpMask : public cIpAddress {
 public:
  static constexpr uint32_t kIID = 0xa200;
  static constexpr uint32_t kSize = 64;

  cIpMask() noexcept = default;
  cIpMask(const cIpMask& source) : cIpAddress(source) { m_prefix = source.m_prefix; }
  cIpMask& operator=(const cIpMask& source) {
    if (this != &source) copyFields(source);
    return *this;
  }
  ~cIpMask() override = default;

  uint32_t getIID() const override { return kIID; }
  bool isBasedOn(uint32_t typeId) const override { return typeId == kIID || cIpAddress::isBasedOn(typeId); }
  result_t assign(const tessel::IRecord* source, bool strict, bool testOnly) override;
  uint32_t getSize() const override { return kSize; }

  // An address, then optionally "/" and a prefix length (after the last "/": decimal
  // digits only, none is 0, at most 128; at most 32 for IPv4). Without "/" the prefix is
  // the full length. False leaves the record as it was.
  bool parse(const char16_t* text) override;

  result_t copyFields(const cIpMask& source);

  uint8_t m_prefix = 0;  // 0x38
};
static_assert(sizeof(cIpMask) == cIpMask::kSize);
static_assert(alignof(cIpMask) == 8);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(cIpMask, m_version) == 0x08);
static_assert(offsetof(cIpMask, m_ipv6) == 0x10);
static_assert(offsetof(cIpMask, m_prefix) == 0x38);
#pragma GCC diagnostic pop

}  // namespace solvik::windows::firewall
