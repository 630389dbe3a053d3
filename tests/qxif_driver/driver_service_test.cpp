// The driver service over the driver client stand-in: the client's registration and its
// end, the two queries, and the journal its stand-in operations write.
#include <gtest/gtest.h>

#include <memory>

#include "core/drv_rule_id_map.h"
#include "core/privilege_operation_table.h"
#include "core/process_access_resolver.h"
#include "core/process_info.h"
#include "core/resource_info_cache.h"
#include "core/user_key_set.h"
#include "platform/oru/control.h"
#include "platform/product/control_files.h"
#include "platform/plexa/control.h"
#include "qxif/windows/CVeskDriverService.h"
#include "qxif/windows/stand_in_journal.h"
#include "solvik/common/oru/exceptions.h"
#include "support/vesk_test.h"
#include "utils/windows/helpers/driver_buffers.h"
#include "utils/windows/helpers/file_path_converter.h"
#include "vesk_platform/plexa.h"

namespace {

using solvik::windows::vesk::CVeskDriverService;
using solvik::windows::vesk::ProcessModuleBuffer;
using solvik::windows::vesk::StandInCall;
using solvik::windows::vesk::StandInJournal;

class DriverServiceTest : public vesktest::VeskTest {
 protected:
  std::vector<plexasim::DriverCall> callsOf(const std::string& function) const {
    std::vector<plexasim::DriverCall> out;
    for (auto& call : plexasim::driverCalls())
      if (call.function == function) out.push_back(call);
    return out;
  }
};

TEST_F(DriverServiceTest, RegistersWithTheHeapPairAndUnregistersAtTheEnd) {
  void* handle = nullptr;
  {
    CVeskDriverService service(nullptr);
    const auto registrations = plexasim::registrations();
    ASSERT_EQ(registrations.size(), 1u);
    handle = registrations[0].handle;
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(registrations[0].arguments, (std::vector<uint32_t>{1000, 0x32, 0x208, 0, 3, 0}));
    EXPECT_EQ(registrations[0].allocate, &solvik::vesk::countedHeapAlloc);
    EXPECT_EQ(registrations[0].release, &solvik::vesk::countedHeapFree);
    EXPECT_TRUE(callsOf("DRV_UNREG").empty());
  }
  const auto unregistrations = callsOf("DRV_UNREG");
  ASSERT_EQ(unregistrations.size(), 1u);
  EXPECT_EQ(unregistrations[0].client, handle);
  EXPECT_EQ(unregistrations[0].result, 0);
  EXPECT_FALSE(plexasim::registrations()[0].live);
  EXPECT_EQ(traceTexts(400), (std::vector<std::string>{"vesk\tCVeskDriverContext::clientUnregister: unregister client"}));
}

struct RegistrationCase {
  const char* name;
  int32_t answer;
  bool throws;
  oru::result_t code;
  bool unregisters;  // a handle was written
};

class RegistrationTest : public DriverServiceTest, public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(RegistrationTest, AnswersOfTheLibrary) {
  const RegistrationCase& c = GetParam();
  plexasim::scriptRegister(c.answer);
  std::unique_ptr<CVeskDriverService> service;
  try {
    service = std::make_unique<CVeskDriverService>(nullptr);
    EXPECT_FALSE(c.throws);
  } catch (const oru::CheckResultFailedException& e) {
    EXPECT_TRUE(c.throws);
    EXPECT_STREQ(e.file(), "CVeskDriverContext");
    EXPECT_EQ(e.line(), 236);
    EXPECT_EQ(e.code(), c.code);
  }
  service.reset();
  EXPECT_EQ(callsOf("DRV_UNREG").size(), c.unregisters ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RegistrationTest,
    ::testing::Values(RegistrationCase{"success", 0, false, 0, true},
                      RegistrationCase{"positive", 1, false, 0, true},
                      RegistrationCase{"wrappedAccessDenied", int32_t(0x80070005u), true, 0x80000045, false},
                      // A wrapped Windows error that maps to success counts as registered.
                      RegistrationCase{"wrappedSuccess", int32_t(0x80070000u), false, 0, false},
                      RegistrationCase{"wrappedUnlisted", int32_t(0x8007000Eu), true, 0x80010100, false},
                      RegistrationCase{"other", int32_t(0x80004005u), true, 0x8000004B, false},
                      RegistrationCase{"facilityElsewhere", int32_t(0x80170005u), true, 0x8000004B, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverServiceTest, ModuleListComesExactSizeFromTheProcessHeap) {
  const std::vector<plexasim::ProcessModule> modules{{u"\\Device\\HarddiskVolume2\\Windows\\System32\\ntdll.dll",
                                                      0x7FF712340000ull, 0x1000, 5},
                                                     {u"x", 0x2000, 0x10, 6}};
  plexasim::setProcessModules(60, modules);
  CVeskDriverService service(nullptr);
  ProcessModuleBuffer buffer;
  service.queryProcessModules(60, buffer);
  ASSERT_NE(buffer.data, nullptr);
  EXPECT_EQ(buffer.size, plexasim::moduleListBytes(modules));
  EXPECT_EQ(HeapSize(GetProcessHeap(), 0, buffer.data), buffer.size);
  EXPECT_EQ(callsOf("DRV_QueryProcessModules")[0].arguments, (std::vector<uint64_t>{60}));

  uint32_t cursor = 0;
  const char16_t* path = nullptr;
  uint64_t base = 0;
  uint32_t size = 0, extra = 0;
  for (const auto& module : modules) {
    ASSERT_EQ(DRV_EnumModuleInfo(buffer.data, buffer.size, &cursor, &path, &base, &size, &extra), 0);
    EXPECT_EQ(std::u16string(path), module.kernelPath);
    EXPECT_GE(reinterpret_cast<const uint8_t*>(path), static_cast<const uint8_t*>(buffer.data));
    EXPECT_LT(reinterpret_cast<const uint8_t*>(path), static_cast<const uint8_t*>(buffer.data) + buffer.size);
    EXPECT_EQ(base, module.base);
    EXPECT_EQ(size, module.size);
    EXPECT_EQ(extra, module.extra);
  }
  EXPECT_EQ(DRV_EnumModuleInfo(buffer.data, buffer.size, &cursor, &path, &base, &size, &extra), kPlexaEnumEnd);
  solvik::vesk::countedHeapFree(0, &buffer.data);
}

TEST_F(DriverServiceTest, AnEmptyListHandsOutNoBuffer) {
  plexasim::setProcessModules(61, {});
  CVeskDriverService service(nullptr);
  ProcessModuleBuffer buffer;
  EXPECT_NO_THROW(service.queryProcessModules(61, buffer));
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.size, 0u);
}

TEST_F(DriverServiceTest, AFailedQueryThrowsTheLibraryAnswer) {
  CVeskDriverService service(nullptr);
  auto expectThrows = [&](uint32_t pid, int32_t answer) {
    ProcessModuleBuffer buffer;
    try {
      service.queryProcessModules(pid, buffer);
      ADD_FAILURE() << "no exception";
    } catch (const oru::SystemException& e) {
      EXPECT_STREQ(e.file(), "process_modules_enum");
      EXPECT_EQ(e.line(), 43);
      EXPECT_EQ(e.code(), static_cast<oru::result_t>(answer));
      EXPECT_EQ(e.message().view(), u"Failed to query process modules");
    }
    EXPECT_EQ(buffer.data, nullptr);
  };
  expectThrows(62, int32_t(0x80070490u));  // the driver has no list for the pid
  plexasim::setProcessModules(62, {{u"x", 1, 1, 0}});
  plexasim::failQueryProcessModules(int32_t(0x8007000Eu));
  expectThrows(62, int32_t(0x8007000Eu));
}

TEST_F(DriverServiceTest, AnUnregisteredClientIsRefused) {
  void* handle;
  {
    CVeskDriverService service(nullptr);
    handle = plexasim::registrations()[0].handle;
  }
  uint64_t address = 0;
  EXPECT_EQ(DRV_GetThreadStartAddress(handle, 1, &address), int32_t(0x80070006u));
  void* buffer = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(DRV_QueryProcessModules(handle, 1, &buffer, &size), int32_t(0x80070006u));
  EXPECT_EQ(DRV_UNREG(&handle), int32_t(0x80070006u));
}

// ---- the journal of the stand-in operations ----

TEST_F(DriverServiceTest, StartActsOnlyWhileTheFlagIsClear) {
  StandInJournal journal;
  CVeskDriverService service(nullptr);
  EXPECT_FALSE(service.isStarted());
  service.start();
  service.start();
  EXPECT_TRUE(service.isStarted());
  EXPECT_EQ(journal.calls(), (std::vector<StandInCall>{{"CVeskDriverService::start", {}}}));
  service.clearStarted();
  service.start();
  EXPECT_EQ(journal.calls().size(), 2u);
}

TEST_F(DriverServiceTest, BlockedModuleCallsAreJournalledInOrderWithTheScriptedResult) {
  StandInJournal journal;
  CVeskDriverService service(nullptr);
  solvik::vesk::ProcessAccessResolver resolver;
  EXPECT_EQ(service.reloadBlockedHashes(), 0);
  journal.setResult("CVeskDriverService::reloadBlockedHashes", int32_t(0x8000004Bu));
  service.updateBlockedModules(resolver, nullptr);
  EXPECT_EQ(service.reloadBlockedHashes(), int32_t(0x8000004Bu));
  EXPECT_EQ(journal.calls(), (std::vector<StandInCall>{{"CVeskDriverService::reloadBlockedHashes", {}},
                                                       {"CVeskDriverService::updateBlockedModules", {}},
                                                       {"CVeskDriverService::reloadBlockedHashes", {}}}));
}

TEST_F(DriverServiceTest, ARuleLoadLeavesTheScriptedRuleIdsActive) {
  StandInJournal journal;
  CVeskDriverService service(nullptr);
  solvik::vesk::FilePathConverter converter(&orusim::locator(), &productsim::environmentExpander());
  solvik::vesk::ResourceInfoCache resources(converter), excluded(converter);
  solvik::vesk::PrivilegeOperationTable privileges;
  solvik::vesk::UserKeySet userKeys;
  auto ruleIds = std::make_shared<solvik::vesk::DrvRuleIdMap>();
  ruleIds->recordPending(40, 0x99, 3);
  ruleIds->activatePending(40);  // an earlier load's id, dropped by the next one

  solvik::vesk::ProcessInfo process;
  process.pid = 40;
  process.restrictionGroup = 1;
  process.flags = 0x10;
  journal.setRuleIds(40, {{0x1000000A1ull, 7}, {0x1000000A2ull, 9}});
  service.updateProcessRules(process, nullptr, resources, excluded, privileges, userKeys, ruleIds);

  EXPECT_EQ(journal.calls(), (std::vector<StandInCall>{{"CVeskDriverService::updateProcessRules", {40, 1, 0x10}}}));
  uint32_t resId = 0;
  EXPECT_TRUE(ruleIds->findResourceId(40, 0x1000000A1ull, resId));
  EXPECT_EQ(resId, 7u);
  EXPECT_TRUE(ruleIds->findResourceId(40, 0x1000000A2ull, resId));
  EXPECT_EQ(resId, 9u);
  EXPECT_FALSE(ruleIds->findResourceId(40, 0x99, resId));

  // A process without scripted ids ends with an empty active entry.
  process.pid = 44;
  service.updateProcessRules(process, nullptr, resources, excluded, privileges, userKeys, ruleIds);
  EXPECT_TRUE(ruleIds->hasEntry(44));
  EXPECT_FALSE(ruleIds->findResourceId(44, 0x1000000A1ull, resId));
}

TEST_F(DriverServiceTest, WithoutAJournalCallsGoUnrecordedWithTheDefaults) {
  CVeskDriverService service(nullptr);
  service.start();
  EXPECT_EQ(service.reloadBlockedHashes(), 0);
  StandInJournal journal;
  EXPECT_TRUE(journal.calls().empty());
}

}  // namespace
