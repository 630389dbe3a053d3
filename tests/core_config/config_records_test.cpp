// The component and firewall configuration records: their defaults, update from a
// settings record with the exact lines it writes, the default group given as a level or
// as a group id, IsNeedTrustSig, and the round trip through the core's setConfigs and
// getConfigs (the store, both records and the firewall block).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/store/CSolvikConfig.h"
#include "config_fields.h"
#include "core/CVeskCore.h"
#include "core/firewall_config.h"
#include "core/vesk_config.h"
#include "platform/tessel/control.h"
#include "support/app_records.h"
#include "support/settings_records.h"
#include "support/vesk_test.h"

namespace {

using solvik::vesk::CSolvikConfig;
using solvik::vesk::CVeskCore;
using solvik::vesk::CVeskSettings;
using solvik::vesk::FirewallConfig;
using solvik::vesk::IsNeedTrustSig;
using solvik::vesk::VeskConfig;
using vesktest::VeskTest;
using namespace configtest;

// The update line of fillConfiguration's values with the given default group text.
std::string veskLine(const std::string& defaultGroup) {
  return "vesk\tVesk config updated: fileAndRegState=0, devicesState=1, permissionsState=3, hiOfLowResticted=41, "
         "hiOfHiResticted=82, rescanMinutes=17, clearAppMin=1001, clearExistingAppMin=2002, "
         "flags=1234567890ABCDEF, defaultGroup=" +
         defaultGroup +
         ", analyzeTimeout=45, ISR1=60, ISR2=40, isDefaultDenyMode=1, videoCamAccessControlMode=5, "
         "videoCamControlled=0, terminateAudioStreamsWithVideo=1, uncategorizedGroupId=77, ClearTempAppMin=3003, "
         "ClearExistingTempAppMin=4004";
}

const char kFirewallLine[] =
    "vesk\tFirewall config updated: state=0, flags=00012345, guiSettings=3, filteringMode=2, workingMode=0, "
    "askMode=1, hiOfLowRestricted=41";

// The application tree of a record as lines; the store keeps no record items.
std::vector<std::string> treeLinesWithoutItems(const CVeskSettings& s) {
  std::vector<std::string> lines = vesktest::recordTreeLines(s.appRoot);
  for (std::string& line : lines) line.erase(line.find(" items="));
  return lines;
}

class ConfigRecords : public VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    vesktest::registerSettingsRecordTypes();
  }

  std::vector<std::string> linesAt400() const { return traceTexts(400); }
};

TEST_F(ConfigRecords, NewRecordsHoldTheirDefaults) {
  const VeskConfig vesk;
  // clang-format off
  const Fields expected = {{"fileAndRegState", 2},     {"devicesState", 2},
                           {"permissionsState", 2},    {"hiOfLowResticted", 50},
                           {"hiOfHiResticted", 70},    {"rescanMinutes", 15},
                           {"clearAppMin", 43200},     {"clearExistingAppMin", 86400},
                           {"flags", 0},               {"defaultGroup", 0x80000005},
                           {"analyzeTimeout", 30},     {"analysisWord", 7},
                           {"ISR1", 100},              {"ISR2", 0},
                           {"isDefaultDenyMode", 0},   {"videoCamAccessControlMode", 2},
                           {"videoCamControlled", 1},  {"terminateAudioStreamsWithVideo", 0},
                           {"uncategorizedGroupId", 0}, {"ClearTempAppMin", 2880},
                           {"ClearExistingTempAppMin", 5760}};
  // clang-format on
  EXPECT_EQ(componentFields(vesk), expected);

  const FirewallConfig firewall;
  EXPECT_EQ(firewallFields(firewall), (Fields{{"state", 1},
                                              {"flags", 0x70AEF},
                                              {"guiSettings", 0},
                                              {"filteringMode", 1},
                                              {"workingMode", 3},
                                              {"askMode", 0}}));
  // The two thresholds differ until the first settings arrive.
  EXPECT_EQ(firewall.hiOfLowRestricted, 0u);
  EXPECT_EQ(vesk.hiOfLowResticted, 50u);
}

// ---- the default group: a level becomes its group's id, anything else stays ----

struct GroupCase {
  uint32_t given;
  uint32_t stored;
  std::string logged;  // %d of the stored id
};
std::ostream& operator<<(std::ostream& os, const GroupCase& c) { return os << "group " << c.given; }

class DefaultGroup : public ConfigRecords, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(DefaultGroup, UpdateStoresTheGroupIdAndLogsEveryValue) {
  CVeskSettings settings;
  fillConfiguration(settings, GetParam().given);
  VeskConfig config;
  config.update(settings);

  Fields expected = componentFields(settings);
  expected[kDefaultGroupField].second = GetParam().stored;  // defaultGroup
  EXPECT_EQ(componentFields(config), expected);
  EXPECT_EQ(linesAt400(), std::vector<std::string>{veskLine(GetParam().logged)});
}

INSTANTIATE_TEST_SUITE_P(Levels, DefaultGroup,
                         ::testing::Values(GroupCase{0, 0x80000003, "-2147483645"},
                                           GroupCase{1, 0x80000005, "-2147483643"},
                                           // The id through %d: a negative number.
                                           GroupCase{2, 0x80000006, "-2147483642"},
                                           GroupCase{3, 0x80000007, "-2147483641"},
                                           // The form convert writes is kept.
                                           GroupCase{0x80000007, 0x80000007, "-2147483641"},
                                           // Neither a level nor a group id: kept as given.
                                           GroupCase{4, 4, "4"}));

TEST_F(ConfigRecords, FirewallUpdateCopiesTheBlockAndTheThreshold) {
  CVeskSettings settings;
  fillConfiguration(settings, 1);
  FirewallConfig config;
  config.update(settings);
  EXPECT_EQ(firewallFields(config), firewallFields(settings.firewall));
  EXPECT_EQ(config.hiOfLowRestricted, 41u);
  EXPECT_EQ(linesAt400(), std::vector<std::string>{kFirewallLine});
}

struct TrustSigCase {
  uint64_t flags;
  bool needed;
};
class TrustSig : public ConfigRecords, public ::testing::WithParamInterface<TrustSigCase> {};

TEST_P(TrustSig, NeededWhileBit0x20IsClear) {
  VeskConfig config;
  config.flags = GetParam().flags;
  EXPECT_EQ(IsNeedTrustSig(config), GetParam().needed) << std::hex << GetParam().flags;
}

INSTANTIATE_TEST_SUITE_P(Flags, TrustSig,
                         ::testing::Values(TrustSigCase{0x20, false}, TrustSigCase{0x1F, true}, TrustSigCase{0, true},
                                           // The bit in a word with high bits set, and every other bit.
                                           TrustSigCase{0x8000000000000020ull, false},
                                           TrustSigCase{0xFFFFFFFFFFFFFFDFull, true}));

// ---- through the core: the store, then both records ----

class ThroughTheCore : public ConfigRecords {
 protected:
  void SetUp() override {
    ConfigRecords::SetUp();
    m_store.emplace();
  }
  void TearDown() override {
    m_store.reset();
    ConfigRecords::TearDown();
  }

  // The application skeleton and fillConfiguration's values with default group 2.
  static void fill(CVeskSettings& s) {
    vesktest::buildAppSkeleton(s.appRoot);
    fillConfiguration(s, 2);
  }
  void set(const CVeskSettings& s) { CVeskCore::setConfigs(s, *m_store, m_vesk, m_firewall); }
  tessel::result_t get(CVeskSettings& s) { return CVeskCore::getConfigs(s, *m_store, m_vesk, m_firewall); }

  std::optional<CSolvikConfig> m_store;  // built on the test's fresh machine
  VeskConfig m_vesk;
  FirewallConfig m_firewall;
};

TEST_F(ThroughTheCore, SetConfigsWritesTheStoreThenBothRecordsInThatOrder) {
  CVeskSettings settings;
  fill(settings);
  set(settings);

  EXPECT_TRUE(m_store->getApplicationTree()->getItem(vesktest::AppSkeleton::kChess));
  EXPECT_EQ(m_vesk.defaultGroup, 0x80000006u);
  EXPECT_EQ(m_firewall.workingMode, 0u);
  const auto lines = linesAt400();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(
      std::vector<std::string>(lines.end() - 3, lines.end()),
      (std::vector<std::string>{"vesk\tCSolvikConfig: set config done.", veskLine("-2147483642"), kFirewallLine}));
}

TEST_F(ThroughTheCore, GetConfigsGivesBackWhatSetConfigsTook) {
  CVeskSettings in;
  fill(in);
  set(in);

  CVeskSettings out;
  ASSERT_EQ(get(out), 0u);
  EXPECT_EQ(treeLinesWithoutItems(out), treeLinesWithoutItems(in));
  Fields expected = componentFields(in);
  expected[kDefaultGroupField].second = 0x80000006;  // a level comes back as its group's id
  EXPECT_EQ(componentFields(out), expected);
  EXPECT_EQ(firewallFields(out.firewall), firewallFields(in.firewall));

  // Sent back unchanged, the record keeps its default group.
  set(out);
  CVeskSettings again;
  ASSERT_EQ(get(again), 0u);
  EXPECT_EQ(componentFields(again), componentFields(out));
  EXPECT_EQ(firewallFields(again.firewall), firewallFields(out.firewall));
}

TEST_F(ThroughTheCore, GetConfigsLeavesTheThresholdToTheComponentRecord) {
  m_vesk.hiOfLowResticted = 61;
  m_firewall.hiOfLowRestricted = 19;
  m_firewall.askMode = 2;
  CVeskSettings out;
  ASSERT_EQ(get(out), 0u);
  EXPECT_EQ(out.hiOfLowResticted, 61u);
  EXPECT_EQ(out.firewall.askMode, 2u);
}

}  // namespace
