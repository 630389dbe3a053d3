// The statistics of one process (0xbf8d1500, 64 bytes): its id (the key), unique id and
// image path, and its open ports and connections.
#pragma once

#include <cstddef>
#include <cstdint>

#include "firewall/windows/fw_record.h"
#include "firewall/windows/records/cFwConnection.h"
#include "solvik/common/tessel/tessel_string.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::windows::firewall {

struct FwAppConnectionsFields {
  uint32_t m_pid = 0;                                   // 0x08
  alignas(8) uint64_t m_uniquePid = 0;                  // 0x10
  tessel::TesselString m_imagePath;                     // 0x18
  tessel::TesselVector<cFwConnection> m_openPorts;      // 0x24
  tessel::TesselVector<cFwConnection> m_connections;    // 0x30
};

class cFwAppConnections : public cFwRecord<cFwAppConnections, 0xbf8d1500, 64>, public FwAppConnectionsFields {
 public:
  cFwAppConnections() noexcept = default;
  cFwAppConnections(const cFwAppConnections& source) : cFwRecord(source) { copyFields(source); }
  cFwAppConnections& operator=(const cFwAppConnections& source) {
    if (this != &source) copyFields(source);
    return *this;
  }
  // Frees the path and both vectors.
  ~cFwAppConnections() override = default;

  result_t copyFields(const cFwAppConnections& source);

  // The item of `pid` in the statistics record's per-process vector (the record must be
  // based on 0xbf8d1600), a fresh one (that pid, all else zero and empty) appended when
  // there is none. Null when the record is not such a record or the vector cannot grow.
  static cFwAppConnections* findOrAdd(tessel::IRecord& statistics, uint32_t pid);
  // A default connection appended to one of an item's vectors, for the caller to fill;
  // null when the vector cannot grow.
  static cFwConnection* addConnection(tessel::TesselVector<cFwConnection>& list);
};
static_assert(sizeof(cFwAppConnections) == cFwAppConnections::kSize);
static_assert(alignof(cFwAppConnections) == 8);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(cFwAppConnections, m_pid) == 0x08);
static_assert(offsetof(cFwAppConnections, m_uniquePid) == 0x10);
static_assert(offsetof(cFwAppConnections, m_imagePath) == 0x18);
static_assert(offsetof(cFwAppConnections, m_openPorts) == 0x24);
static_assert(offsetof(cFwAppConnections, m_connections) == 0x30);
#pragma GCC diagnostic pop

}  // namespace solvik::windows::firewall
