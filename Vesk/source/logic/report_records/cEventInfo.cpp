#include "logic/report_records/cEventInfo.h"

#include <cstring>

#include "logic/report_records/record_levels.h"

namespace solvik::vesk {

using report::AssignLevel;
using report::keepFirst;
using report::levelAt;
using report::levelCopy;

namespace {

constexpr uint32_t kEventObjectInfoBasedOn[] = {cEventObjectInfo::kIID, cEventObjectInfo::kObjectInfoIID,
                                                cReportBase::kIID};
constexpr uint32_t kEventInfoBasedOn[] = {cEventInfo::kIID, cEventObjectInfo::kIID, cEventObjectInfo::kObjectInfoIID,
                                          cReportBase::kIID};
constexpr uint32_t kAskActionBasedOn[] = {cAskAction::kIID, cEventInfo::kIID, cEventObjectInfo::kIID,
                                          cEventObjectInfo::kObjectInfoIID, cReportBase::kIID};

}  // namespace

// ---- cEventObjectInfo ----
bool cEventObjectInfo::isBasedOn(uint32_t typeId) const { return report::isOneOf(typeId, kEventObjectInfoBasedOn); }

result_t cEventObjectInfo::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  static constexpr AssignLevel kLevels[] = {
      {kIID, &levelCopy<cEventObjectInfo, &copyEventObjectInfo>},
      {kObjectInfoIID, &levelCopy<cEventObjectInfo, &copyObjectInfo>},
      {cReportBase::kIID, &levelCopy<cReportBase, &copyReportBase>},
  };
  return report::assignByLevels(*this, source, strict, testOnly, kLevels);
}

result_t cEventObjectInfo::copyObjectInfo(cEventObjectInfo& target, const tessel::IRecord& source) {
  if (&source == static_cast<const tessel::IRecord*>(&target)) return 0;
  result_t first = copyReportBase(target, source);
  const auto& from = levelAt<ObjectInfoFields>(source, 0x38);
  target.m_reserved38 = from.m_reserved38;
  target.m_objectType = from.m_objectType;
  target.m_objectStatus = from.m_objectStatus;
  target.m_reserved44 = from.m_reserved44;
  keepFirst(first, target.m_objectName.assign(from.m_objectName));
  target.m_reserved54 = from.m_reserved54;
  return first;
}

result_t cEventObjectInfo::copyEventObjectInfo(cEventObjectInfo& target, const tessel::IRecord& source) {
  if (&source == static_cast<const tessel::IRecord*>(&target)) return 0;
  result_t first = copyObjectInfo(target, source);
  const auto& from = levelAt<EventObjectInfoFields>(source, 0x58);
  keepFirst(first, target.m_detectName.assign(from.m_detectName));
  target.m_objectCategory = from.m_objectCategory;
  target.m_logFlag = from.m_logFlag;
  target.m_danger = from.m_danger;
  target.m_reserved70 = from.m_reserved70;
  target.m_word74 = from.m_word74;
  keepFirst(first, target.m_reserved78.assign(from.m_reserved78));
  keepFirst(first, target.m_reserved84.assign(from.m_reserved84));
  target.m_time = from.m_time;
  target.m_reserved94 = from.m_reserved94;
  target.m_reserved98 = from.m_reserved98;
  target.m_reservedA0 = from.m_reservedA0;
  std::memcpy(target.m_bytesA8, from.m_bytesA8, sizeof(target.m_bytesA8));
  target.m_reservedB8 = from.m_reservedB8;
  keepFirst(first, target.m_reservedBC.assign(from.m_reservedBC));
  target.m_reservedC8 = from.m_reservedC8;
  std::memcpy(target.m_reservedD0, from.m_reservedD0, sizeof(target.m_reservedD0));
  keepFirst(first, target.m_wordsF0.assign(from.m_wordsF0));
  target.m_reserved100 = from.m_reserved100;
  keepFirst(first, target.m_bytes108.assign(from.m_bytes108));
  keepFirst(first, target.m_bytes114.assign(from.m_bytes114));
  keepFirst(first, target.m_bytes120.assign(from.m_bytes120));
  return first;
}

// ---- cEventInfo ----
bool cEventInfo::isBasedOn(uint32_t typeId) const { return report::isOneOf(typeId, kEventInfoBasedOn); }

result_t cEventInfo::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  static constexpr AssignLevel kLevels[] = {
      {kIID, &levelCopy<cEventInfo, &copyEventInfo>},
      {cEventObjectInfo::kIID, &levelCopy<cEventObjectInfo, &copyEventObjectInfo>},
      {kObjectInfoIID, &levelCopy<cEventObjectInfo, &copyObjectInfo>},
      {cReportBase::kIID, &levelCopy<cReportBase, &copyReportBase>},
  };
  return report::assignByLevels(*this, source, strict, testOnly, kLevels);
}

result_t cEventInfo::copyEventInfo(cEventInfo& target, const tessel::IRecord& source) {
  if (&source == static_cast<const tessel::IRecord*>(&target)) return 0;
  result_t first = copyEventObjectInfo(target, source);
  const auto& from = levelAt<EventInfoFields>(source, 0x130);
  target.m_eventState = from.m_eventState;
  keepFirst(first, target.m_eventInfoText.assign(from.m_eventInfoText));
  keepFirst(first, target.m_reserved140.assign(from.m_reserved140));
  std::memcpy(target.m_reserved150, from.m_reserved150, sizeof(target.m_reserved150));
  keepFirst(first, target.m_bytes160.assign(from.m_bytes160));
  target.m_reserved16C = from.m_reserved16C;
  target.m_reserved170 = from.m_reserved170;
  target.m_reserved174 = from.m_reserved174;
  keepFirst(first, target.m_reserved178.assign(from.m_reserved178));
  target.m_reserved184 = from.m_reserved184;
  target.m_reserved188 = from.m_reserved188;
  // The embedded record through its own copy; its header word stays.
  keepFirst(first, cEventTaskSettings::copyAll(target.m_taskSettings, from.m_taskSettings));
  target.m_reserved2E0 = from.m_reserved2E0;
  target.m_reserved2E4 = from.m_reserved2E4;
  return first;
}

// ---- cAskAction ----
bool cAskAction::isBasedOn(uint32_t typeId) const { return report::isOneOf(typeId, kAskActionBasedOn); }

result_t cAskAction::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  static constexpr AssignLevel kLevels[] = {
      {kIID, &levelCopy<cAskAction, &copyAskAction>},
      {cEventInfo::kIID, &levelCopy<cEventInfo, &copyEventInfo>},
      {cEventObjectInfo::kIID, &levelCopy<cEventObjectInfo, &copyEventObjectInfo>},
      {kObjectInfoIID, &levelCopy<cEventObjectInfo, &copyObjectInfo>},
      {cReportBase::kIID, &levelCopy<cReportBase, &copyReportBase>},
  };
  return report::assignByLevels(*this, source, strict, testOnly, kLevels);
}

result_t cAskAction::copyAskAction(cAskAction& target, const tessel::IRecord& source) {
  if (&source == static_cast<const tessel::IRecord*>(&target)) return 0;
  result_t first = copyEventInfo(target, source);
  const auto& from = levelAt<AskActionFields>(source, 0x2e8);
  target.m_reserved2E8 = from.m_reserved2E8;
  target.m_nDefaultAction = from.m_nDefaultAction;
  target.m_reserved2F0 = from.m_reserved2F0;
  target.m_nActionsMask = from.m_nActionsMask;
  target.m_nActionsMaskCopy = from.m_nActionsMaskCopy;
  target.m_nResultAction = from.m_nResultAction;
  target.m_nApplyToAll = from.m_nApplyToAll;
  target.m_nTimeout = from.m_nTimeout;
  target.m_reserved308 = from.m_reserved308;
  return first;
}

}  // namespace solvik::vesk
