#include "config/records/cTaskSettings.h"

#include <cstring>

namespace solvik::vesk {

namespace {

const unsigned char* bytesOf(const tessel::IRecord& record) { return reinterpret_cast<const unsigned char*>(&record); }

// The slot table sits at the object's start, so the interface pointer is the object.
bool isSelf(const tessel::IRecord& source, const tessel::cRecord& target) {
  return &source == static_cast<const tessel::IRecord*>(&target);
}

}  // namespace

tessel::result_t cTaskSettingsBase::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (tessel::result_t r = checkAssignSource(source, kIID, strict)) return r;
  if (testOnly) return 0;
  return copyLevel(*this, *source);
}

tessel::result_t cTaskSettingsBase::copyLevel(cTaskSettingsBase& target, const tessel::IRecord& source) {
  if (isSelf(source, target)) return 0;
  std::memcpy(target.m_taskWords, bytesOf(source) + kWordsOffset, sizeof(target.m_taskWords));
  return 0;
}

tessel::result_t cTaskSettings::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (!source) return 0x80000046;
  if (source->isBasedOn(kIID)) return testOnly ? 0 : copyLevel(*this, *source);
  // The flag does not refuse the lower level: only a source of neither level fails.
  if (source->isBasedOn(cTaskSettingsBase::kIID)) return testOnly ? 0 : cTaskSettingsBase::copyLevel(*this, *source);
  return strict ? tessel::kRecordTypeMismatchStrict : tessel::kRecordTypeMismatch;
}

tessel::result_t cTaskSettings::copyLevel(cTaskSettings& target, const tessel::IRecord& source) {
  if (isSelf(source, target)) return 0;
  tessel::result_t first = cTaskSettingsBase::copyLevel(target, source);
  const auto& held = *reinterpret_cast<const tessel::cRecordPtr*>(bytesOf(source) + kHeldRecordOffset);
  if (tessel::result_t r = target.m_taskRecord.assign(held.get()); r && !first) first = r;
  std::memcpy(&target.m_taskWord, bytesOf(source) + kWordOffset, sizeof(target.m_taskWord));
  return first;
}

}  // namespace solvik::vesk
