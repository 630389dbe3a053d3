// The product's statistics records, which the component fills by offset once the
// record says it is based on the type: the statistics record (0xbf8d6000: the last
// day's two traffic totals at 0x40 and 0x48; when also based on 0xbf8d1600, the
// per-process items at 0x98) and the application-statistics record of the traffic
// update (0xbf8e4400: two vectors of per-application traffic at 0x08 and 0x14).
#pragma once

#include <cstdint>

#include "firewall/windows/records/cFwAppConnections.h"
#include "firewall/windows/records/cFwAppTraffic.h"
#include "solvik/common/tessel/tessel_vector.h"

namespace solvik::windows::firewall {

inline constexpr uint32_t kStatisticsRecordIID = 0xbf8d6000;
inline constexpr uint32_t kFullStatisticsRecordIID = 0xbf8d1600;
inline constexpr uint32_t kAppStatisticsRecordIID = 0xbf8e4400;
inline constexpr uint32_t kTrafficTotalsOffset = 0x40;
inline constexpr uint32_t kAppConnectionsOffset = 0x98;
inline constexpr uint32_t kAppTrafficOffsets[2] = {0x08, 0x14};

// The two totals at 0x40 and 0x48, in the order given; false (nothing written) for a
// record not based on 0xbf8d6000.
bool WriteTrafficTotals(tessel::IRecord& statistics, uint64_t first, uint64_t second);
// The per-process items, or null for a record not based on 0xbf8d1600.
tessel::TesselVector<cFwAppConnections>* AppConnectionsOf(tessel::IRecord& statistics);
// The first (0) or second (1) traffic vector, or null for a record not based on
// 0xbf8e4400.
tessel::TesselVector<cFwAppTraffic>* AppTrafficOf(tessel::IRecord& appStatistics, uint32_t which);

}  // namespace solvik::windows::firewall
