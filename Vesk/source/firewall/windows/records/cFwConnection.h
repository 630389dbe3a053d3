// One connection or one open port in the statistics (0xbf8d2200, 152 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "firewall/windows/addresses/cIpAddress.h"
#include "firewall/windows/fw_record.h"

namespace solvik::windows::firewall {

inline constexpr uint8_t kConnectionDefaultDirection = 2;

struct FwConnectionFields {
  uint8_t m_nProto = 0;                                // 0x08: IP protocol number
  uint8_t m_nDirection = kConnectionDefaultDirection;  // 0x09
  uint16_t m_nRemotePort = 0;                          // 0x0a
  uint16_t m_nLocalPort = 0;                           // 0x0c
  cIpAddress m_nRemoteIP;                              // 0x10
  cIpAddress m_nLocalIP;                               // 0x48
  uint32_t m_nActiveTime = 0;                          // 0x80
  alignas(8) uint64_t m_nInBytes = 0;                  // 0x88
  uint64_t m_nOutBytes = 0;                            // 0x90
};

class cFwConnection : public cFwRecord<cFwConnection, 0xbf8d2200, 152>, public FwConnectionFields {
 public:
  cFwConnection() noexcept = default;
  cFwConnection(const cFwConnection& source) : cFwRecord(source) { copyFields(source); }
  cFwConnection& operator=(const cFwConnection& source) {
    if (this != &source) copyFields(source);
    return *this;
  }
  // Frees the zone names of both addresses.
  ~cFwConnection() override = default;

  result_t copyFields(const cFwConnection& source);
};
static_assert(sizeof(cFwConnection) == cFwConnection::kSize);
static_assert(alignof(cFwConnection) == 8);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(cFwConnection, m_nProto) == 0x08);
static_assert(offsetof(cFwConnection, m_nDirection) == 0x09);
static_assert(offsetof(cFwConnection, m_nRemotePort) == 0x0a);
static_assert(offsetof(cFwConnection, m_nLocalPort) == 0x0c);
static_assert(offsetof(cFwConnection, m_nRemoteIP) == 0x10);
static_assert(offsetof(cFwConnection, m_nLocalIP) == 0x48);
static_assert(offsetof(cFwConnection, m_nActiveTime) == 0x80);
static_assert(offsetof(cFwConnection, m_nInBytes) == 0x88);
static_assert(offsetof(cFwConnection, m_nOutBytes) == 0x90);
#pragma GCC diagnostic pop

}  // namespace solvik::windows::firewall
