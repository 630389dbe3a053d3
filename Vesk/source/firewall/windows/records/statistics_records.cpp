// The statistics records and the product's records they are written into.
#include <cstring>

#include "firewall/windows/records/product_records.h"
#include "firewall/windows/records/record_growth.h"

namespace solvik::windows::firewall {
namespace {

// A place inside a record object: the slot table is at its start.
unsigned char* placeIn(tessel::IRecord& record, uint32_t offset) {
  return reinterpret_cast<unsigned char*>(&record) + offset;
}

}  // namespace

result_t cFwConnection::copyFields(const cFwConnection& source) {
  FirstFailure failure;
  m_nProto = source.m_nProto;
  m_nDirection = source.m_nDirection;
  m_nRemotePort = source.m_nRemotePort;
  m_nLocalPort = source.m_nLocalPort;
  failure.note(m_nRemoteIP.copyFields(source.m_nRemoteIP));
  failure.note(m_nLocalIP.copyFields(source.m_nLocalIP));
  m_nActiveTime = source.m_nActiveTime;
  m_nInBytes = source.m_nInBytes;
  m_nOutBytes = source.m_nOutBytes;
  return failure.code;
}

result_t cFwAppConnections::copyFields(const cFwAppConnections& source) {
  FirstFailure failure;
  m_pid = source.m_pid;
  m_uniquePid = source.m_uniquePid;
  failure.note(m_imagePath.assign(source.m_imagePath));
  failure.note(m_openPorts.assign(source.m_openPorts));
  failure.note(m_connections.assign(source.m_connections));
  return failure.code;
}

cFwAppConnections* cFwAppConnections::findOrAdd(tessel::IRecord& statistics, uint32_t pid) {
  tessel::TesselVector<cFwAppConnections>* items = AppConnectionsOf(statistics);
  if (!items) return nullptr;
  for (cFwAppConnections& item : *items)
    if (item.m_pid == pid) return &item;
  cFwAppConnections* item = AppendDefaultElement(*items);
  if (item) item->m_pid = pid;
  return item;
}

cFwConnection* cFwAppConnections::addConnection(tessel::TesselVector<cFwConnection>& list) {
  return AppendDefaultElement(list);
}

result_t cFwAppTraffic::assign(const tessel::IRecord* source, bool strict, bool accumulate) {
  if (result_t r = checkAssignSource(source, kIID, strict)) return r;
  const auto& from = *static_cast<const cFwAppTraffic*>(static_cast<const cRecord*>(source));
  if (accumulate) {
    // Read both first: the source may be this record.
    const uint64_t first = from.m_firstCounter, second = from.m_secondCounter;
    m_firstCounter += first;
    m_secondCounter += second;
    return 0;
  }
  if (&from != this) copyFields(from);
  return 0;
}

int32_t cFwAppTraffic::findOrAdd(tessel::IRecord& appStatistics, uint32_t appId) {
  tessel::TesselVector<cFwAppTraffic>* first = AppTrafficOf(appStatistics, 0);
  tessel::TesselVector<cFwAppTraffic>* second = AppTrafficOf(appStatistics, 1);
  if (!first || !second) return -1;
  for (uint32_t i = 0; i < first->size(); ++i)
    if ((*first)[i].m_appId == appId) return int32_t(i);
  // Room in both before either grows, so the two stay in step.
  if (ReserveForAppend(*first) || ReserveForAppend(*second)) return -1;
  const uint32_t index = first->size();
  AppendDefaultElement(*first)->m_appId = appId;
  AppendDefaultElement(*second)->m_appId = appId;
  return int32_t(index);
}

bool WriteTrafficTotals(tessel::IRecord& statistics, uint64_t first, uint64_t second) {
  if (!statistics.isBasedOn(kStatisticsRecordIID)) return false;
  std::memcpy(placeIn(statistics, kTrafficTotalsOffset), &first, 8);
  std::memcpy(placeIn(statistics, kTrafficTotalsOffset + 8), &second, 8);
  return true;
}

tessel::TesselVector<cFwAppConnections>* AppConnectionsOf(tessel::IRecord& statistics) {
  if (!statistics.isBasedOn(kFullStatisticsRecordIID)) return nullptr;
  return reinterpret_cast<tessel::TesselVector<cFwAppConnections>*>(placeIn(statistics, kAppConnectionsOffset));
}

tessel::TesselVector<cFwAppTraffic>* AppTrafficOf(tessel::IRecord& appStatistics, uint32_t which) {
  if (which > 1 || !appStatistics.isBasedOn(kAppStatisticsRecordIID)) return nullptr;
  return reinterpret_cast<tessel::TesselVector<cFwAppTraffic>*>(placeIn(appStatistics, kAppTrafficOffsets[which]));
}

}  // namespace solvik::windows::firewall
