#include "config_fields.h"

namespace configtest {
namespace {

#define VESK_CONFIG_FIELD(source, name) \
  { #name, static_cast < uint64_t>(source.name) }

// Both sources name the words alike.
template <class Source>
Fields blockWords(const Source& f) {
  return {VESK_CONFIG_FIELD(f, state),         VESK_CONFIG_FIELD(f, flags),       VESK_CONFIG_FIELD(f, guiSettings),
          VESK_CONFIG_FIELD(f, filteringMode), VESK_CONFIG_FIELD(f, workingMode), VESK_CONFIG_FIELD(f, askMode)};
}

}  // namespace

Fields componentFields(const CVeskSettings& s) {
  return {VESK_CONFIG_FIELD(s, fileAndRegState),
          VESK_CONFIG_FIELD(s, devicesState),
          VESK_CONFIG_FIELD(s, permissionsState),
          VESK_CONFIG_FIELD(s, hiOfLowResticted),
          VESK_CONFIG_FIELD(s, hiOfHiResticted),
          VESK_CONFIG_FIELD(s, rescanMinutes),
          VESK_CONFIG_FIELD(s, clearAppMin),
          VESK_CONFIG_FIELD(s, clearExistingAppMin),
          VESK_CONFIG_FIELD(s, flags),
          VESK_CONFIG_FIELD(s, defaultGroup),
          VESK_CONFIG_FIELD(s, analyzeTimeout),
          VESK_CONFIG_FIELD(s, analysisWord),
          VESK_CONFIG_FIELD(s, ISR1),
          VESK_CONFIG_FIELD(s, ISR2),
          VESK_CONFIG_FIELD(s, isDefaultDenyMode),
          VESK_CONFIG_FIELD(s, videoCamAccessControlMode),
          VESK_CONFIG_FIELD(s, videoCamControlled),
          VESK_CONFIG_FIELD(s, terminateAudioStreamsWithVideo),
          VESK_CONFIG_FIELD(s, uncategorizedGroupId),
          VESK_CONFIG_FIELD(s, ClearTempAppMin),
          VESK_CONFIG_FIELD(s, ClearExistingTempAppMin)};
}

Fields componentFields(const VeskConfig& c) {
  return {VESK_CONFIG_FIELD(c, fileAndRegState),
          VESK_CONFIG_FIELD(c, devicesState),
          VESK_CONFIG_FIELD(c, permissionsState),
          VESK_CONFIG_FIELD(c, hiOfLowResticted),
          VESK_CONFIG_FIELD(c, hiOfHiResticted),
          VESK_CONFIG_FIELD(c, rescanMinutes),
          VESK_CONFIG_FIELD(c, clearAppMin),
          VESK_CONFIG_FIELD(c, clearExistingAppMin),
          VESK_CONFIG_FIELD(c, flags),
          VESK_CONFIG_FIELD(c, defaultGroup),
          VESK_CONFIG_FIELD(c, analyzeTimeout),
          {"analysisWord", c.passThroughValue},
          VESK_CONFIG_FIELD(c, ISR1),
          VESK_CONFIG_FIELD(c, ISR2),
          VESK_CONFIG_FIELD(c, isDefaultDenyMode),
          VESK_CONFIG_FIELD(c, videoCamAccessControlMode),
          VESK_CONFIG_FIELD(c, videoCamControlled),
          VESK_CONFIG_FIELD(c, terminateAudioStreamsWithVideo),
          VESK_CONFIG_FIELD(c, uncategorizedGroupId),
          VESK_CONFIG_FIELD(c, ClearTempAppMin),
          VESK_CONFIG_FIELD(c, ClearExistingTempAppMin)};
}

void fillConfiguration(CVeskSettings& s, uint32_t defaultGroup) {
  s.fileAndRegState = 0;
  s.devicesState = 1;
  s.permissionsState = 3;
  s.hiOfLowResticted = 41;
  s.hiOfHiResticted = 82;
  s.rescanMinutes = 17;
  s.clearAppMin = 1001;
  s.clearExistingAppMin = 2002;
  s.flags = 0x1234567890ABCDEFull;
  s.defaultGroup = defaultGroup;
  s.analyzeTimeout = 45;
  s.analysisWord = 9;
  s.ISR1 = 60;
  s.ISR2 = 40;
  s.isDefaultDenyMode = 1;
  s.videoCamAccessControlMode = 5;
  s.videoCamControlled = 0;
  s.terminateAudioStreamsWithVideo = 1;
  s.uncategorizedGroupId = 77;
  s.ClearTempAppMin = 3003;
  s.ClearExistingTempAppMin = 4004;
  s.firewall.state = 0;
  s.firewall.flags = 0x12345;
  s.firewall.guiSettings = 3;
  s.firewall.filteringMode = 2;
  s.firewall.workingMode = 0;
  s.firewall.askMode = 1;
}

Fields firewallFields(const FirewallBlockFields& f) { return blockWords(f); }
Fields firewallFields(const FirewallConfig& f) { return blockWords(f); }

#undef VESK_CONFIG_FIELD

}  // namespace configtest
