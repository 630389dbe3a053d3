#include "logic/report_records/cVeskEventReport.h"

#include "logic/report_records/record_levels.h"

namespace solvik::vesk {

using report::AssignLevel;
using report::keepFirst;
using report::levelAt;
using report::levelCopy;

namespace {

constexpr uint32_t kBasedOn[] = {
    cVeskEventReport::kIID,           cAskAction::kIID, cEventInfo::kIID, cEventObjectInfo::kIID,
    cEventObjectInfo::kObjectInfoIID, cReportBase::kIID};

}  // namespace

bool cVeskEventReport::isBasedOn(uint32_t typeId) const { return report::isOneOf(typeId, kBasedOn); }

result_t cVeskEventReport::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  static constexpr AssignLevel kLevels[] = {
      {kIID, &levelCopy<cVeskEventReport, &copyVeskEventReport>},
      {cAskAction::kIID, &levelCopy<cAskAction, &copyAskAction>},
      {cEventInfo::kIID, &levelCopy<cEventInfo, &copyEventInfo>},
      {cEventObjectInfo::kIID, &levelCopy<cEventObjectInfo, &copyEventObjectInfo>},
      {kObjectInfoIID, &levelCopy<cEventObjectInfo, &copyObjectInfo>},
      {cReportBase::kIID, &levelCopy<cReportBase, &copyReportBase>},
  };
  return report::assignByLevels(*this, source, strict, testOnly, kLevels);
}

result_t cVeskEventReport::copyVeskEventReport(cVeskEventReport& target, const tessel::IRecord& source) {
  if (&source == static_cast<const tessel::IRecord*>(&target)) return 0;
  result_t first = copyAskAction(target, source);
  const auto& from = levelAt<VeskEventReportFields>(source, 0x310);
  target.m_subjectId = from.m_subjectId;
  target.m_eventCode = from.m_eventCode;
  target.m_method = from.m_method;
  target.m_extraWord = from.m_extraWord;
  keepFirst(first, copyItems(target.m_path, from.m_path));
  keepFirst(first, copyItems(target.m_sourcePath, from.m_sourcePath));
  keepFirst(first, target.m_attached.assign(from.m_attached.get()));
  target.m_destinationPid = from.m_destinationPid;
  target.m_flags = from.m_flags;
  target.m_uniquePid = from.m_uniquePid;
  return first;
}

}  // namespace solvik::vesk
