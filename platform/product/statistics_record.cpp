/*
 * Models a statistics record as raw bytes, with the kind deciding which type ids it answers to and
 * which vectors it owns. Vectors are released through the callback given at construction, both on
 * reset() and on destruction.
 */
#include <cstring>

#include "platform/product/control_statistics.h"

namespace productsim {

StatisticsRecord::StatisticsRecord(Kind kind, VectorRelease release) : m_kind(kind), m_release(release) {}

StatisticsRecord::~StatisticsRecord() { releaseVectors(); }

// Without a callback nothing is released. The plain kind has no vectors to release.
void StatisticsRecord::releaseVectors() {
  if (!m_release) return;
  switch (m_kind) {
    case Kind::kStatistics:
      break;
    case Kind::kFullStatistics:
      m_release(at(kAppConnections));
      break;
    case Kind::kAppStatistics:
      m_release(at(kAppTrafficFirst));
      m_release(at(kAppTrafficSecond));
      break;
  }
}

uint32_t StatisticsRecord::getIID() const {
  switch (m_kind) {
    case Kind::kStatistics:
      return kStatisticsIID;
    case Kind::kFullStatistics:
      return kFullStatisticsIID;
    case Kind::kAppStatistics:
      break;
  }
  return kAppStatisticsIID;
}

// 0xFFFFFFFF matches every kind. Full statistics also count as plain statistics, but not the other
// way round, and app statistics match only their own id.
bool StatisticsRecord::isBasedOn(uint32_t typeId) const {
  if (typeId == 0xFFFFFFFFu) return true;
  switch (m_kind) {
    case Kind::kStatistics:
      return typeId == kStatisticsIID;
    case Kind::kFullStatistics:
      return typeId == kStatisticsIID || typeId == kFullStatisticsIID;
    case Kind::kAppStatistics:
      break;
  }
  return typeId == kAppStatisticsIID;
}

// Never copies anything: strict only chooses which failure code comes back.
tessel::result_t StatisticsRecord::assign(const tessel::IRecord*, bool strict, bool) {
  return strict ? 0x800000C0 : 0x8000005D;
}

tessel::result_t StatisticsRecord::assignTo(tessel::IRecord* target, bool strict) const {
  return target ? target->assign(this, strict, false) : 0x80000046;
}

tessel::result_t StatisticsRecord::reset() {
  releaseVectors();
  // Zeroed after the release, so the destructor's later release finds cleared vectors instead of
  // stale pointers.
  std::memset(m_body, 0, sizeof m_body);
  return 0;
}

uint32_t StatisticsRecord::word(uint32_t offset) const {
  uint32_t v = 0;
  // The last readable offset is kSize - 4; one further gives 0. Copying bytes lets the offset be
  // unaligned.
  if (offset + 4 <= kSize) std::memcpy(&v, at(offset), 4);
  return v;
}

uint64_t StatisticsRecord::quad(uint32_t offset) const {
  uint64_t v = 0;
  if (offset + 8 <= kSize) std::memcpy(&v, at(offset), 8);
  return v;
}

}  // namespace productsim
