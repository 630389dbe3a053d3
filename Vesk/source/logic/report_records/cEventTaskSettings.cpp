#include "logic/report_records/cEventTaskSettings.h"

#include <cstring>

#include "logic/report_records/record_levels.h"

namespace solvik::vesk {

using report::keepFirst;
using report::levelAt;

namespace {

constexpr uint32_t kBasedOn[] = {cEventTaskSettings::kIID, cEventTaskSettings::kBaseIID,
                                 cEventTaskSettings::kTaskSettingsIID, cEventTaskSettings::kTaskSettingsBaseIID};

}  // namespace

bool cEventTaskSettings::isBasedOn(uint32_t typeId) const { return report::isOneOf(typeId, kBasedOn); }

result_t cEventTaskSettings::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  static constexpr report::AssignLevel kLevels[] = {
      {kIID, &report::levelCopy<cEventTaskSettings, &copyAll>},
      {kBaseIID, &report::levelCopy<cEventTaskSettings, &copyEventTaskSettingsBase>},
      {kTaskSettingsIID, &report::levelCopy<cTaskSettings, &cTaskSettings::copyLevel>},
      {kTaskSettingsBaseIID, &report::levelCopy<cTaskSettingsBase, &cTaskSettingsBase::copyLevel>}};
  return report::assignByLevels(*this, source, strict, testOnly, kLevels);
}

result_t cEventTaskSettings::copyEventTaskSettingsBase(cEventTaskSettings& target, const tessel::IRecord& source) {
  if (&source == static_cast<const tessel::IRecord*>(&target)) return 0;
  result_t first = cTaskSettings::copyLevel(target, source);
  const auto& from = levelAt<EventTaskSettingsBaseFields>(source, 0x30);
  std::memcpy(target.m_baseWords, from.m_baseWords, sizeof(target.m_baseWords));
  return first;
}

result_t cEventTaskSettings::copyAll(cEventTaskSettings& target, const tessel::IRecord& source) {
  if (&source == static_cast<const tessel::IRecord*>(&target)) return 0;
  result_t first = copyEventTaskSettingsBase(target, source);
  const auto& from = levelAt<EventTaskSettingsFields>(source, 0x54);
  std::memcpy(target.m_words54, from.m_words54, sizeof(target.m_words54));
  keepFirst(first, copyItems(target.m_valuesA0, from.m_valuesA0));
  target.m_wordAC = from.m_wordAC;
  keepFirst(first, copyItems(target.m_valuesB0, from.m_valuesB0));
  target.m_wordBC = from.m_wordBC;
  keepFirst(first, copyItems(target.m_idsC0, from.m_idsC0));
  std::memcpy(target.m_wordsCC, from.m_wordsCC, sizeof(target.m_wordsCC));
  keepFirst(first, target.m_recordD8.assign(from.m_recordD8.get()));
  std::memcpy(target.m_wordsDC, from.m_wordsDC, sizeof(target.m_wordsDC));
  keepFirst(first, target.m_textFC.assign(from.m_textFC));
  std::memcpy(target.m_words108, from.m_words108, sizeof(target.m_words108));
  std::memcpy(target.m_bytes144, from.m_bytes144, sizeof(target.m_bytes144));
  keepFirst(first, target.m_words148.assign(from.m_words148));
  return first;
}

}  // namespace solvik::vesk
