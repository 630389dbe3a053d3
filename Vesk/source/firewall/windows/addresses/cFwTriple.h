// Three plain values (0xa300, 24 bytes): two words and a byte, whose meaning the records
// that embed it give (the packet-rule report keeps a 6-byte address in it as its first
// four bytes, its last two and the count 6). 8-aligned like the records around it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "firewall/windows/fw_record.h"

namespace solvik::windows::firewall {

struct FwTripleFields {
  uint32_t m_first = 0;   // 0x08
  uint32_t m_second = 0;  // 0x0c
  uint8_t m_third = 0;    // 0x10
};

class alignas(8) cFwTriple : public cFwRecord<cFwTriple, 0xa300, 24>, public FwTripleFields {
 public:
  cFwTriple() noexcept = default;
  cFwTriple(const cFwTriple&) noexcept = default;
  cFwTriple& operator=(const cFwTriple& source) noexcept {
    copyFields(source);
    return *this;
  }
  ~cFwTriple() override = default;

  result_t copyFields(const cFwTriple& source) {
    static_cast<FwTripleFields&>(*this) = source;
    return 0;
  }
};
static_assert(sizeof(cFwTriple) == cFwTriple::kSize);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(cFwTriple, m_first) == 0x08);
static_assert(offsetof(cFwTriple, m_second) == 0x0c);
static_assert(offsetof(cFwTriple, m_third) == 0x10);
#pragma GCC diagnostic pop

}  // namespace solvik::windows::firewall
