#include "settings_fields.h"

#include <algorithm>
#include <cstring>

#include "support/app_records.h"
#include "support/resource_records.h"

namespace settingstest {
namespace {

const cAppRule* heldRule(const CVeskSettings& s) {
  const tessel::IRecord* held = s.m_taskRecord.get();
  if (!held || held->getIID() != cAppRule::kIID) return nullptr;
  return static_cast<const cAppRule*>(static_cast<const tessel::cRecord*>(held));
}

}  // namespace

void fillSettings(CVeskSettings& s, uint32_t seed) {
  for (uint32_t i = 0; i < 8; ++i) s.m_taskWords[i] = seed + 0x100 + i;
  s.m_taskWord = seed + 0x2C;
  cAppRule held = rule(seed + 1, 2, 3, 4);
  ASSERT_EQ(s.m_taskRecord.assign(&held), 0u);

  {
    vesktest::ResourceRecordBuilder builder(seed % 2 ? u"Resources" : u"Other resources");
    vesktest::buildSkeleton(builder);
    builder.addFile(builder.root().id, u"notes", u"C:\\notes\\*.txt", 1, 0x1F, 0x22, 7000 + seed);
    ASSERT_EQ(s.resourceRoot.assign(&builder.root(), false, false), 0u);
  }
  vesktest::buildAppSkeleton(s.appRoot);
  vesktest::AppRecordTreeBuilder(s.appRoot).app(100 + seed, vesktest::AppSkeleton::kLow, u"C:\\mark.exe");

  for (uint32_t i = 0; i < 3; ++i) ASSERT_EQ(s.rules.push_back(rule(seed + 10 + i, 10 + i, 20 + i, 0x30 + i)), 0u);
  for (uint32_t i = 0; i < 2; ++i)
    ASSERT_EQ(s.defaultRules.push_back(rule(seed + 50 + i, 50 + i, 60 + i, 0x70 + i)), 0u);

  s.firewall.state = seed + 0xEC;
  s.firewall.flags = seed + 0xF0;
  s.firewall.guiSettings = seed + 0xF4;
  s.firewall.filteringMode = seed + 0xF8;
  s.firewall.workingMode = seed + 0xFC;
  s.firewall.askMode = seed + 0x100;
  s.fileAndRegState = seed + 0x104;
  s.devicesState = seed + 0x108;
  s.permissionsState = seed + 0x10C;
  s.hiOfLowResticted = seed + 0x110;
  s.hiOfHiResticted = seed + 0x114;
  s.rescanMinutes = seed + 0x118;
  s.clearAppMin = seed + 0x11C;
  s.clearExistingAppMin = seed + 0x120;
  s.flags = 0x1234567800000000ull + seed;
  s.defaultGroup = seed + 0x130;
  s.uncategorizedGroupId = seed + 0x134;
  s.analyzeTimeout = seed + 0x138;
  s.analysisWord = seed + 0x13C;
  s.ISR1 = static_cast<uint8_t>(seed + 0x40);
  s.ISR2 = static_cast<uint8_t>(seed + 0x41);
  ASSERT_EQ(s.categorizer.indexPath.assign(seed % 2 ? u"C:\\index" : u"D:\\other index"), 0u);
  ASSERT_EQ(s.categorizer.cachePath.assign(seed % 2 ? u"C:\\cache" : u"D:\\other cache"), 0u);
  s.categorizer.configValue = seed + 0x164;
  s.isDefaultDenyMode = seed + 0x174;
  s.reservedWord = seed + 0x178;
  s.videoCamAccessControlMode = seed + 0x17C;
  s.videoCamControlled = seed + 0x180;
  s.terminateAudioStreamsWithVideo = seed + 0x184;
  s.ClearTempAppMin = seed + 0x188;
  s.ClearExistingTempAppMin = seed + 0x18C;

  std::memset(&s.m_pad100, 0xAB, sizeof s.m_pad100);
  std::memset(&s.m_pad292, 0xAB, sizeof s.m_pad292);
  std::memset(s.m_pad322, 0xAB, sizeof s.m_pad322);
}

const std::vector<std::string>& allFields() {
  static const std::vector<std::string> all = {
      "taskWords", "taskRecord", "taskWord", "resourceRoot", "appRoot", "rules", "firewall", "fileAndRegState",
      "devicesState", "permissionsState", "hiOfLowResticted", "hiOfHiResticted", "rescanMinutes", "clearAppMin",
      "clearExistingAppMin", "flags", "defaultGroup", "uncategorizedGroupId", "analyzeTimeout", "analysisWord", "ISR1",
      "ISR2", "defaultRules", "categorizer.indexPath", "categorizer.cachePath", "categorizer.configValue",
      "isDefaultDenyMode", "reservedWord", "videoCamAccessControlMode", "videoCamControlled",
      "terminateAudioStreamsWithVideo", "ClearTempAppMin", "ClearExistingTempAppMin", "header", "padding"};
  return all;
}

std::vector<std::string> differences(const CVeskSettings& a, const CVeskSettings& b) {
  std::vector<std::string> out;
  auto note = [&out](bool same, const char* name) {
    if (!same) out.push_back(name);
  };
  note(std::memcmp(a.m_taskWords, b.m_taskWords, sizeof a.m_taskWords) == 0, "taskWords");
  const cAppRule* ra = heldRule(a);
  const cAppRule* rb = heldRule(b);
  bool sameHeld = bool(a.m_taskRecord) == bool(b.m_taskRecord) && bool(ra) == bool(rb) &&
                  (!ra || std::memcmp(&ra->fields(), &rb->fields(), sizeof(AppRuleFields)) == 0);
  note(sameHeld, "taskRecord");
  note(a.m_taskWord == b.m_taskWord, "taskWord");
  note(vesktest::sameTree(a.resourceRoot, b.resourceRoot), "resourceRoot");
  note(vesktest::recordTreeLines(a.appRoot) == vesktest::recordTreeLines(b.appRoot), "appRoot");
  note(ruleFields(a.rules) == ruleFields(b.rules), "rules");
  note(std::memcmp(static_cast<const FirewallBlockFields*>(&a.firewall),
                   static_cast<const FirewallBlockFields*>(&b.firewall), sizeof(FirewallBlockFields)) == 0,
       "firewall");
#define VESK_SAME(field) note(a.field == b.field, #field)
  VESK_SAME(fileAndRegState);
  VESK_SAME(devicesState);
  VESK_SAME(permissionsState);
  VESK_SAME(hiOfLowResticted);
  VESK_SAME(hiOfHiResticted);
  VESK_SAME(rescanMinutes);
  VESK_SAME(clearAppMin);
  VESK_SAME(clearExistingAppMin);
  VESK_SAME(flags);
  VESK_SAME(defaultGroup);
  VESK_SAME(uncategorizedGroupId);
  VESK_SAME(analyzeTimeout);
  VESK_SAME(analysisWord);
  VESK_SAME(ISR1);
  VESK_SAME(ISR2);
  note(ruleFields(a.defaultRules) == ruleFields(b.defaultRules), "defaultRules");
  note(text(a.categorizer.indexPath) == text(b.categorizer.indexPath), "categorizer.indexPath");
  note(text(a.categorizer.cachePath) == text(b.categorizer.cachePath), "categorizer.cachePath");
  VESK_SAME(categorizer.configValue);
  VESK_SAME(isDefaultDenyMode);
  VESK_SAME(reservedWord);
  VESK_SAME(videoCamAccessControlMode);
  VESK_SAME(videoCamControlled);
  VESK_SAME(terminateAudioStreamsWithVideo);
  VESK_SAME(ClearTempAppMin);
  VESK_SAME(ClearExistingTempAppMin);
#undef VESK_SAME
  note(a.header() == b.header() && a.resourceRoot.header() == b.resourceRoot.header() &&
           a.appRoot.header() == b.appRoot.header() && a.firewall.header() == b.firewall.header() &&
           a.categorizer.header() == b.categorizer.header(),
       "header");
  note(a.m_pad100 == b.m_pad100 && a.m_pad292 == b.m_pad292 && std::memcmp(a.m_pad322, b.m_pad322, 2) == 0,
       "padding");
  return out;
}

std::vector<std::string> without(const std::vector<std::string>& all, const std::vector<std::string>& removed) {
  std::vector<std::string> out;
  for (const std::string& name : all)
    if (std::find(removed.begin(), removed.end(), name) == removed.end()) out.push_back(name);
  return out;
}

}  // namespace settingstest
