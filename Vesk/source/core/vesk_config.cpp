#include "core/vesk_config.h"

#include "config/apps/trust_groups.h"
#include "config/settings/CVeskSettings.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"

namespace solvik::vesk {
namespace {

// The settings give the default group as a trust level or, when written back by
// convert, as the group's id already.
uint32_t defaultGroupId(uint32_t settingsValue) {
  if (settingsValue >= static_cast<uint32_t>(kTrustGroupCount)) return settingsValue;
  return getTrustGroupNodeId(static_cast<int32_t>(settingsValue));
}

}  // namespace

void VeskConfig::update(const CVeskSettings& settings) {
  const uint32_t group = defaultGroupId(settings.defaultGroup);
  fileAndRegState = settings.fileAndRegState;
  devicesState = settings.devicesState;
  permissionsState = settings.permissionsState;
  hiOfLowResticted = settings.hiOfLowResticted;
  hiOfHiResticted = settings.hiOfHiResticted;
  rescanMinutes = settings.rescanMinutes;
  clearAppMin = settings.clearAppMin;
  clearExistingAppMin = settings.clearExistingAppMin;
  flags = settings.flags;
  defaultGroup = group;
  analyzeTimeout = settings.analyzeTimeout;
  passThroughValue = settings.analysisWord;
  ISR1 = settings.ISR1;
  ISR2 = settings.ISR2;
  isDefaultDenyMode = settings.isDefaultDenyMode;
  videoCamAccessControlMode = settings.videoCamAccessControlMode;
  videoCamControlled = settings.videoCamControlled;
  terminateAudioStreamsWithVideo = settings.terminateAudioStreamsWithVideo;
  uncategorizedGroupId = settings.uncategorizedGroupId;
  ClearTempAppMin = settings.ClearTempAppMin;
  ClearExistingTempAppMin = settings.ClearExistingTempAppMin;

  // The values as this update wrote them, not as a reader might read them back.
  tessel::Trace(tessel::GetRoot(), 400,
                "vesk\tVesk config updated: fileAndRegState=%d, devicesState=%d, permissionsState=%d, "
                "hiOfLowResticted=%d, hiOfHiResticted=%d, rescanMinutes=%d, clearAppMin=%d, "
                "clearExistingAppMin=%d, flags=%I64X, defaultGroup=%d, analyzeTimeout=%d, ISR1=%d, ISR2=%d, "
                "isDefaultDenyMode=%d, videoCamAccessControlMode=%d, videoCamControlled=%d, "
                "terminateAudioStreamsWithVideo=%d, uncategorizedGroupId=%d, ClearTempAppMin=%d, "
                "ClearExistingTempAppMin=%d",
                settings.fileAndRegState, settings.devicesState, settings.permissionsState, settings.hiOfLowResticted,
                settings.hiOfHiResticted, settings.rescanMinutes, settings.clearAppMin, settings.clearExistingAppMin,
                settings.flags, group, settings.analyzeTimeout, static_cast<int>(settings.ISR1),
                static_cast<int>(settings.ISR2), settings.isDefaultDenyMode, settings.videoCamAccessControlMode,
                settings.videoCamControlled, settings.terminateAudioStreamsWithVideo, settings.uncategorizedGroupId,
                settings.ClearTempAppMin, settings.ClearExistingTempAppMin);
}

void VeskConfig::convert(CVeskSettings& settings) const {
  settings.fileAndRegState = fileAndRegState;
  settings.devicesState = devicesState;
  settings.permissionsState = permissionsState;
  settings.hiOfLowResticted = hiOfLowResticted;
  settings.hiOfHiResticted = hiOfHiResticted;
  settings.rescanMinutes = rescanMinutes;
  settings.clearAppMin = clearAppMin;
  settings.clearExistingAppMin = clearExistingAppMin;
  settings.flags = flags;
  settings.defaultGroup = defaultGroup;
  settings.analyzeTimeout = analyzeTimeout;
  settings.analysisWord = passThroughValue;
  settings.ISR1 = ISR1;
  settings.ISR2 = ISR2;
  settings.isDefaultDenyMode = isDefaultDenyMode;
  settings.videoCamAccessControlMode = videoCamAccessControlMode;
  settings.videoCamControlled = videoCamControlled;
  settings.terminateAudioStreamsWithVideo = terminateAudioStreamsWithVideo;
  settings.uncategorizedGroupId = uncategorizedGroupId;
  settings.ClearTempAppMin = ClearTempAppMin;
  settings.ClearExistingTempAppMin = ClearExistingTempAppMin;
}

bool IsNeedTrustSig(const VeskConfig& config) { return (config.flags & VeskConfig::kNoTrustedSignatureFlag) == 0; }

}  // namespace solvik::vesk
