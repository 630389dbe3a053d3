#include "config/settings/CVeskSettings.h"

namespace solvik::vesk {

namespace {

void keepFirst(tessel::result_t& first, tessel::result_t r) {
  if (first == 0) first = r;
}

// Room for the source's count first, so that nothing changes when there is none; then
// the elements both hold are overwritten, the further ones copied in and the surplus
// ones ended.
tessel::result_t copyRuleRecords(cAppRuleVector& target, const cAppRuleVector& source) {
  if (&target == &source) return 0;
  uint32_t count = source.size();
  if (tessel::result_t r = target.reserve(count)) return r;
  uint32_t kept = target.size() < count ? target.size() : count;
  for (uint32_t i = 0; i < kept; ++i) target[i].fields() = source[i].fields();
  if (target.size() > count) return target.resize(count);
  for (uint32_t i = kept; i < count; ++i) {
    // Within the reserved room: cannot fail.
    if (tessel::result_t r = target.push_back(source[i])) return r;
  }
  return 0;
}

}  // namespace

tessel::result_t CVeskSettings::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  if (!source) return 0x80000046;
  if (source->isBasedOn(kIID)) {
    if (testOnly) return 0;
    return assignFields(*static_cast<const CVeskSettings*>(static_cast<const tessel::cRecord*>(source)));
  }
  // Checked before the task settings' assign, which would accept a task settings record.
  if (strict) return tessel::kRecordTypeMismatchStrict;
  return cTaskSettings::assign(source, false, testOnly);
}

tessel::result_t CVeskSettings::assignFields(const CVeskSettings& source) {
  if (&source == this) return 0;
  tessel::result_t first = cTaskSettings::copyLevel(*this, source);

  keepFirst(first, resourceRoot.assign(&source.resourceRoot, false, false));
  keepFirst(first, appRoot.assign(&source.appRoot, false, false));

  keepFirst(first, copyRuleRecords(rules, source.rules));

  firewall.copyFields(source.firewall);
  fileAndRegState = source.fileAndRegState;
  devicesState = source.devicesState;
  permissionsState = source.permissionsState;
  hiOfLowResticted = source.hiOfLowResticted;
  hiOfHiResticted = source.hiOfHiResticted;
  rescanMinutes = source.rescanMinutes;
  clearAppMin = source.clearAppMin;
  clearExistingAppMin = source.clearExistingAppMin;
  flags = source.flags;
  defaultGroup = source.defaultGroup;
  uncategorizedGroupId = source.uncategorizedGroupId;
  analyzeTimeout = source.analyzeTimeout;
  analysisWord = source.analysisWord;
  ISR1 = source.ISR1;
  ISR2 = source.ISR2;

  keepFirst(first, copyRuleRecords(defaultRules, source.defaultRules));

  keepFirst(first, categorizer.copyFields(source.categorizer));

  isDefaultDenyMode = source.isDefaultDenyMode;
  reservedWord = source.reservedWord;
  videoCamAccessControlMode = source.videoCamAccessControlMode;
  videoCamControlled = source.videoCamControlled;
  terminateAudioStreamsWithVideo = source.terminateAudioStreamsWithVideo;
  ClearTempAppMin = source.ClearTempAppMin;
  ClearExistingTempAppMin = source.ClearExistingTempAppMin;
  return first;
}

}  // namespace solvik::vesk
