/*
 * Gives every test a new core with its own root locator and settings, and drives the rule manager
 * through it. Helpers write process records and access sets straight into the tree and the access
 * cache, in place of rule generation, and a registered receiver turns each reload message into a
 * plain Reload value. The core must go before the root locator, whose references are counted in
 * between.
 */
#include "core_rules/rule_manager_fixture.h"

#include "config/store/CSolvikConfig.h"
#include "core/access_entry.h"
#include "core/categorize_context.h"
#include "core/process_access_resolver.h"
#include "core/process_notification_message.h"
#include "core/process_tree.h"
#include "host/settings_json.h"
#include "platform/oru/control.h"
#include "platform/tessel/control.h"
#include "solvik/common/helpers/spin_rw_lock.h"
#include "support/settings_records.h"

namespace rulestest {
namespace {

// The ids must match kEditor, kGame and kChainApp in the header. kMissingApp is absent, so it can
// play a deleted application.
constexpr const char* kPolicy = R"({ "include": "skeleton.json",
  "applications": [
    { "under": "@QXAppRestrictedLow", "name": "C:\\Tools\\editor.exe", "id": 1001 },
    { "under": "@QXAppRestrictedLow", "name": "C:\\Games\\game.exe", "id": 1002 },
    { "under": "@QXAppRestrictedLow", "name": "C:\\Tools\\chain.exe", "id": 1003 } ] })";

}  // namespace

std::ostream& operator<<(std::ostream& os, const Reload& r) {
  // The flags are cast to int because a uint8_t would print as a character. The mask alone is in
  // hex, and std::dec is restored for the next resource id.
  os << "{pid " << r.pid << ", flags " << int(r.rulesChanged) << "/" << int(r.processExited) << ", "
     << (r.hasSnapshot ? "set" : "no set");
  for (const auto& [resId, mask] : r.entries) os << " " << resId << ":" << std::hex << mask << std::dec;
  return os << "}";
}

void RuleManagerTest::SetUp() {
  ServiceReferenceTest::SetUp();
  vesktest::registerSettingsRecordTypes();
  m_root.emplace();
#if VESK_CHECKED_BUILD
  // The counter is not reset here, so its value at the start is kept and TearDown compares against
  // it.
  m_nestingReports = solvik::lockNestingReports();
#endif
  buildCore();
}

void RuleManagerTest::TearDown() {
  // Destroyed first, so that references still counted below are ones the core failed to release.
  m_core.reset();
  EXPECT_EQ((*m_root)->references(), 0u) << "the rule manager kept the root's locator";
  m_root.reset();
#if VESK_CHECKED_BUILD
  EXPECT_EQ(solvik::lockNestingReports(), m_nestingReports) << "a spin lock was taken twice on one thread";
#endif
  ServiceReferenceTest::TearDown();
}

void RuleManagerTest::buildCore() {
  m_core = std::make_unique<CVeskCore>(&orusim::locator(), nullptr);
  auto settings = veskjson::loadText(kPolicy, std::string(VESK_TEST_DATA) + "/settings/policy.json");
  m_core->getSolvikConfig()->setConfig(*settings);
}

void RuleManagerTest::start(const Start& s) {
  solvik::vesk::ProcessCategorizeContext ctx(&orusim::locator(), nullptr, s.pid, s.containerId, false, {});
  ctx.m_uniquePid = s.uniquePid;
  ctx.m_parentPid = s.parentPid;
  ctx.m_imagePath = u"C:\\Windows\\System32\\notepad.exe";
  for (uint8_t byte : s.sid) ctx.m_sid.push_back(byte);
  rules().addProcess(ctx);
}

void RuleManagerTest::setApplication(uint32_t pid, uint32_t appId, uint32_t effectiveAppId) {
  auto& tree = *rules().processTree();
  ProcessInfo info;
  // A failed ASSERT leaves only this helper, not the calling test, which then goes on with the
  // record unchanged.
  ASSERT_TRUE(tree.GetInfo(pid, &info)) << pid;
  info.appId = appId;
  info.effectiveAppId = effectiveAppId;
  tree.SetInfo(pid, info);
}

// Keyed by unique pid, not pid; the same value goes into each entry.
void RuleManagerTest::storeAccess(uint64_t uniquePid, const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
  auto set = std::make_shared<solvik::vesk::ProcessAccessSet>();
  for (const auto& [resId, mask] : entries) {
    auto entry = solvik::vesk::makeProcessAccessEntry();
    entry->uniquePid = uniquePid;
    entry->resId = resId;
    entry->driverMask = mask;
    set->insert(std::move(entry));
  }
  rules().accessResolver()->storeProcessAccess(uniquePid, std::move(set));
}

// The callback is captured by value because the receiver outlives this call.
void RuleManagerTest::recordReloads(std::function<void(const Reload&)> during) {
  tesselsim::registerReceiver(
      solvik::vesk::kNeedReloadToDriverMessage,
      [this, during](uint32_t, uint32_t, void*, void* payload, uint32_t length) -> tessel::result_t {
        EXPECT_EQ(length, 0xFFFFFFFFu);
        // The receiver reads the sender's object itself, as the service task's does.
        const auto& message = *static_cast<const solvik::vesk::ProcessNotificationMessage*>(
            static_cast<const tessel::cRecord*>(static_cast<tessel::IRecord*>(payload)));
        EXPECT_EQ(message.getIID(), solvik::vesk::cVeskProcessNotification::kIID);
        Reload seen{message.m_pid, message.m_rulesChanged, message.m_processExited,
                    message.m_accessSnapshot != nullptr, {}};
        // The entries are still empty when the callback sees the reload.
        if (during) during(seen);
        // Read through the message's own pointer, after the callback may have erased the cached
        // set.
        if (message.m_accessSnapshot) {
          message.m_accessSnapshot->forEach(
              [&](const ProcessAccessEntry& e) { seen.entries.emplace_back(e.resId, e.driverMask); });
        }
        m_reloads.push_back(std::move(seen));
        return 0;
      });
}

// Leaves the list empty, so the next call returns only later reloads.
std::vector<Reload> RuleManagerTest::takeReloads() { return std::exchange(m_reloads, {}); }

std::vector<std::string> RuleManagerTest::tracerLines(const std::string& part) const {
  std::vector<std::string> out;
  for (const auto& record : orusim::tracer().records())
    if (record.bytes.find(part) != std::string::npos) out.push_back(std::to_string(record.level) + " " + record.bytes);
  return out;
}

}  // namespace rulestest
