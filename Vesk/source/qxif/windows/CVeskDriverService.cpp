#include "qxif/windows/CVeskDriverService.h"

#include <vector>

#include "core/access_set.h"
#include "core/drv_rule_id_map.h"
#include "core/process_access_entry.h"
#include "core/process_info.h"
#include "qxif/windows/driver_results.h"
#include "qxif/windows/stand_in_journal.h"
#include "solvik/common/oru/exceptions.h"
#include "solvik/common/oru/result_codes.h"
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/trace.h"
#include "vesk_platform/plexa.h"

namespace solvik::windows::vesk {
namespace {

// Fixed source name of the module-list failures (never __FILE__, which carries a build path).
constexpr const char kModulesSource[] = "process_modules_enum";
constexpr int32_t kQueryModulesLine = 43;

void journal(const char* operation, std::vector<uint64_t> values = {}) {
  StandInJournal::write(StandInCall{operation, std::move(values)});
}

}  // namespace

CVeskDriverService::CVeskDriverService(solvik::vesk::CVeskCore* core) : m_core(core) { m_context.clientRegister(); }

CVeskDriverService::~CVeskDriverService() { m_context.clientUnregister(); }

void CVeskDriverService::start() {
  if (m_started.load() != 0) return;
  journal("CVeskDriverService::start");
  m_started.exchange(1);
}

void CVeskDriverService::updateProcessRules(const solvik::vesk::ProcessInfo& process,
                                            const solvik::vesk::AccessSet<ProcessAccessEntry>* access,
                                            const solvik::vesk::ResourceInfoCache& resourceItems,
                                            const solvik::vesk::ResourceInfoCache& excludeItems,
                                            const solvik::vesk::PrivilegeOperationTable& privileges,
                                            solvik::vesk::UserKeySet& userKeys,
                                            const std::shared_ptr<solvik::vesk::DrvRuleIdMap>& ruleIds) {
  std::vector<uint64_t> values{process.pid, static_cast<uint32_t>(process.restrictionGroup), process.flags};
  if (access) {
    access->forEach([&](const ProcessAccessEntry& entry) {
      values.push_back(entry.resId);
      values.push_back(entry.driverMask);
    });
  }
  journal("CVeskDriverService::updateProcessRules", std::move(values));
  // The ids the load was given become the pid's active ones, as a real load leaves them.
  if (ruleIds) {
    for (const auto& [ruleId, resId] : StandInJournal::ruleIdsOf(process.pid)) ruleIds->recordPending(process.pid, ruleId, resId);
    ruleIds->activatePending(process.pid);
  }
}

int32_t CVeskDriverService::reloadBlockedHashes() {
  journal("CVeskDriverService::reloadBlockedHashes");
  return StandInJournal::resultOf("CVeskDriverService::reloadBlockedHashes", 0);
}

void CVeskDriverService::updateBlockedModules(solvik::vesk::ProcessAccessResolver& resolver,
                                              std::shared_ptr<solvik::vesk::CSolvikConfig> settings) {
  journal("CVeskDriverService::updateBlockedModules");
}

void CVeskDriverService::queryProcessModules(uint32_t pid, ProcessModuleBuffer& buffer) {
  const int32_t r = DRV_QueryProcessModules(m_context.clientHandle(), pid, &buffer.data, &buffer.size);
  if (r < 0) {
    throw oru::SystemException(u"Failed to query process modules", kModulesSource, kQueryModulesLine,
                               static_cast<oru::result_t>(r));
  }
}

uint64_t CVeskDriverService::getThreadStartAddress(uint32_t threadId) {
  tessel::IRoot* root = tessel::GetRoot();
  tessel::Trace(root, 400, "vesk\tGet thread start address for tid=%d", threadId);
  uint64_t address = 0;
  const int32_t r = DRV_GetThreadStartAddress(m_context.clientHandle(), threadId, &address);
  const oru::result_t code = isWrappedWin32Error(r) ? codeOfWrappedWin32Error(r) : static_cast<oru::result_t>(r);
  if (oru::failed(code)) {
    tessel::Trace(root, 300, "vesk\tCan't get thread start address for tid=%d, error=%08X", threadId, code);
    return 0;
  }
  tessel::Trace(root, 400, "vesk\tThread start address=%I64X", address);
  return address;
}

}  // namespace solvik::windows::vesk
