#include "logic/report_records/cProgressReport.h"

#include "logic/report_records/record_levels.h"

namespace solvik::vesk {

using report::AssignLevel;
using report::levelAt;
using report::levelCopy;

namespace {

constexpr uint32_t kBasedOn[] = {cProgressReport::kIID, cReportBase::kIID};

}  // namespace

bool cProgressReport::isBasedOn(uint32_t typeId) const { return report::isOneOf(typeId, kBasedOn); }

result_t cProgressReport::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  static constexpr AssignLevel kLevels[] = {
      {kIID, &levelCopy<cProgressReport, &copyProgressReport>},
      {cReportBase::kIID, &levelCopy<cReportBase, &copyReportBase>},
  };
  return report::assignByLevels(*this, source, strict, testOnly, kLevels);
}

result_t cProgressReport::copyProgressReport(cProgressReport& target, const tessel::IRecord& source) {
  if (&source == static_cast<const tessel::IRecord*>(&target)) return 0;
  result_t first = copyReportBase(target, source);
  const auto& from = levelAt<ProgressReportFields>(source, 0x38);
  target.m_state = from.m_state;
  target.m_reserved3C = from.m_reserved3C;
  target.m_reserved40 = from.m_reserved40;
  target.m_reserved44 = from.m_reserved44;
  target.m_reserved48 = from.m_reserved48;
  target.m_reserved4C = from.m_reserved4C;
  target.m_reserved50 = from.m_reserved50;
  target.m_reserved54 = from.m_reserved54;
  target.m_reserved58 = from.m_reserved58;
  target.m_reserved5C = from.m_reserved5C;
  target.m_reserved60 = from.m_reserved60;
  return first;
}

}  // namespace solvik::vesk
