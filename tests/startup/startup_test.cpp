// The load-time globals: spin count, System process id, the shared empty process access
// and the descriptor cells; and the cached Windows version.
#include <dlfcn.h>

#include <string>

#include "core/process_access_entry.h"
#include "platform/windows/system_control.h"
#include "solvik/common/helpers/os_version.h"
#include "solvik/common/helpers/spin_rw_lock.h"
#include "solvik/common/oru/exceptions.h"
#include "solvik/common/tessel/described_types.h"
#include "solvik/common/tessel/descriptors.h"
#include "support/vesk_test.h"
#include "utils/startup.h"

namespace {

using solvik::vesk::RunModuleShutdown;
using solvik::vesk::RunModuleStartup;

// Each test starts with the module's own start-up undone and ends with it redone, so the
// heap balance of the fixture holds and later tests see a loaded module.
class StartupTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    RunModuleShutdown();
    m_blocksWithoutRecord = winsim::heapLiveBlocks();
  }
  void TearDown() override {
    RunModuleShutdown();
    EXPECT_EQ(winsim::heapLiveBlocks(), m_blocksWithoutRecord) << "the shared record outlived shutdown";
    winsim::reset();
    RunModuleStartup(os_version_info::instance());
    VeskTest::TearDown();
  }

  uint32_t m_blocksWithoutRecord = 0;
};

struct ProcessorCase {
  uint32_t processors;
  uint32_t spinCount;
};
void PrintTo(const ProcessorCase& c, std::ostream* os) { *os << c.processors << " processors"; }

class SpinCountTest : public StartupTest, public ::testing::WithParamInterface<ProcessorCase> {};

TEST_P(SpinCountTest, FollowsTheProcessorCount) {
  winsim::setProcessorCount(GetParam().processors);
  solvik::spinLockSpinCount = 12345;
  os_version_info version;
  RunModuleStartup(version);
  EXPECT_EQ(solvik::spinLockSpinCount, GetParam().spinCount);
}

INSTANTIATE_TEST_SUITE_P(Processors, SpinCountTest,
                         ::testing::Values(ProcessorCase{1, 0}, ProcessorCase{2, 4000}, ProcessorCase{8, 4000}),
                         [](const auto& info) { return std::to_string(info.param.processors) + "Processors"; });

struct VersionCase {
  uint32_t major;
  uint32_t minor;
  uint32_t packed;
  uint32_t systemPid;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.major << "." << c.minor; }

class SystemProcessIdTest : public StartupTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(SystemProcessIdTest, IsEightBeforeXpAndFourFromXpOn) {
  const VersionCase& c = GetParam();
  winsim::os::setVersion(c.major, c.minor);
  os_version_info version;
  RunModuleStartup(version);
  EXPECT_EQ(systemProcessId, c.systemPid);
  EXPECT_EQ(version.getVersion(), c.packed);
  EXPECT_EQ(winsim::os::versionCalls(), 1u) << "the start-up's question is the only one";
}

INSTANTIATE_TEST_SUITE_P(Versions, SystemProcessIdTest,
                         ::testing::Values(VersionCase{4, 0, 0x40000, 8}, VersionCase{5, 0, 0x50000, 8},
                                           VersionCase{5, 1, 0x50001, 4}, VersionCase{5, 2, 0x50002, 4},
                                           VersionCase{6, 0, 0x60000, 4}, VersionCase{6, 1, 0x60001, 4}),
                         [](const auto& info) {
                           return "Windows" + std::to_string(info.param.major) + "_" + std::to_string(info.param.minor);
                         });

TEST_F(StartupTest, FailingVersionQueryCompletesAndEveryGetterCallThrows) {
  winsim::os::failVersion(1, ERROR_INVALID_PARAMETER);
  winsim::setProcessorCount(2);
  os_version_info version;
  RunModuleStartup(version);  // must not throw out of the loader
  EXPECT_EQ(systemProcessId, 4u);
  // The steps after the failed one still ran.
  EXPECT_EQ(solvik::spinLockSpinCount, 4000u);
  ASSERT_NE(defaultProcessAccess, nullptr);

  for (int call = 0; call < 3; ++call) {
    try {
      version.getVersion();
      ADD_FAILURE() << "call " << call << " did not throw";
    } catch (const oru::CheckResultFailedException& e) {
      EXPECT_EQ(e.code(), 0x8000004Bu);
      EXPECT_EQ(e.line(), 36);
      EXPECT_STREQ(e.file(), "include/solvik/common/helpers/windows/os_version_info");
    }
  }
  EXPECT_EQ(winsim::os::versionCalls(), 1u) << "a failed query is never repeated";
}

TEST_F(StartupTest, VersionIsQueriedOnceAndKeptWithItsSnapshot) {
  winsim::os::setVersion(6, 1, 7601);
  winsim::os::setServicePack(u"Service Pack 1", 1, 0);
  os_version_info version;
  EXPECT_EQ(version.getVersion(), 0x60001u);
  winsim::os::setVersion(10, 0);  // a later change is not seen: the version is cached
  EXPECT_EQ(version.getVersion(), 0x60001u);
  EXPECT_EQ(winsim::os::versionCalls(), 1u);
  auto s = version.snapshot();
  EXPECT_EQ(s.majorVersion, 6u);
  EXPECT_EQ(s.minorVersion, 1u);
  EXPECT_EQ(s.buildNumber, 7601u);
  EXPECT_EQ(s.servicePackMajor, 1u);
}

TEST_F(StartupTest, FailedQueryLeavesTheSnapshotUntouched) {
  winsim::os::setVersion(5, 1, 2600);
  os_version_info version;
  ASSERT_EQ(version.query(), 0u);
  winsim::os::setVersion(6, 0, 6000);
  winsim::os::failVersion(1, ERROR_INVALID_PARAMETER);
  EXPECT_EQ(version.query(), 0x8000004Bu);
  EXPECT_EQ(version.snapshot().majorVersion, 5u);
  EXPECT_EQ(version.snapshot().buildNumber, 2600u);
}

using namespace solvik::vesk;

const uint32_t kDescribedTypes[] = {
    cVeskAppGroupStatistics::kTypeId, cVeskQesRunStatistics::kTypeId, cVeskQesStatistics::kTypeId,
    ipv4_t::kTypeId,                  ipv6_t::kTypeId,                ip_t::kTypeId,
    object_mask_t::kTypeId,           detect_item_t::kTypeId,         cVeskYexPopularStatItem::kTypeId,
    cVeskYexPopularStat::kTypeId,     cVeskYexNotification::kTypeId,
};

// Every cell holds its descriptor and every embedded field points at its type's cell.
void expectPublished() {
  uint32_t links = 0;
  for (uint32_t typeId : kDescribedTypes) {
    const tessel::FieldTypeDescriptor* descriptor = solvik::vesk::FindTypeDescriptor(typeId);
    const tessel::FieldTypeDescriptor* const* cell = solvik::vesk::TypeDescriptorCell(typeId);
    ASSERT_NE(descriptor, nullptr) << std::hex << typeId;
    ASSERT_NE(cell, nullptr) << std::hex << typeId;
    EXPECT_EQ(*cell, descriptor) << descriptor->name;
    for (const tessel::FieldDescriptor* f = descriptor->fields; !f->isEnd(); ++f) {
      if (!f->isEmbedded()) continue;
      ++links;
      EXPECT_EQ(f->nested()->typeCell, solvik::vesk::TypeDescriptorCell(f->kind)) << descriptor->name << "." << f->name;
      ASSERT_NE(f->nested()->typeCell, nullptr);
      EXPECT_EQ(*f->nested()->typeCell, solvik::vesk::FindTypeDescriptor(f->kind)) << f->name;
    }
  }
  // GroupStat, RunStat, ipv4, ipv6, object.
  EXPECT_EQ(links, 5u);
}

TEST_F(StartupTest, DescriptorCellsAndLinksHoldTheirDescriptorsAlsoAfterASecondPublish) {
  os_version_info version;
  RunModuleStartup(version);  // the start-up publishes twice itself
  expectPublished();
  RunModuleShutdown();
  RunModuleStartup(version);  // and once more
  expectPublished();
}

TEST_F(StartupTest, SharedEmptyAccessOutlivesItsHoldersAndIsFreedAtShutdown) {
  os_version_info version;
  RunModuleStartup(version);
  ProcessAccessEntry* shared = defaultProcessAccess;
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(winsim::heapLiveBlocks(), m_blocksWithoutRecord + 1) << "made on the process heap";
  EXPECT_EQ(shared->refCount, 1u);
  EXPECT_EQ(shared->uniquePid, 0u);
  EXPECT_EQ(shared->resId | shared->resId2 | shared->driverMask | shared->ruleIndex | shared->flags, 0u);

  // Handed out twice, given back twice: the global's reference keeps it.
  intrusive_ptr_add_ref(shared);
  intrusive_ptr_add_ref(shared);
  EXPECT_EQ(shared->refCount, 3u);
  intrusive_ptr_release(shared);
  intrusive_ptr_release(shared);
  EXPECT_EQ(shared->refCount, 1u);
  EXPECT_EQ(winsim::heapLiveBlocks(), m_blocksWithoutRecord + 1);

  RunModuleShutdown();
  EXPECT_EQ(winsim::heapLiveBlocks(), m_blocksWithoutRecord) << "freed with the last reference";
  EXPECT_EQ(defaultProcessAccess, shared) << "the global itself is not cleared";
  RunModuleShutdown();  // a second unload step frees nothing twice
  EXPECT_EQ(winsim::heapLiveBlocks(), m_blocksWithoutRecord);
}

TEST_F(StartupTest, HolderThatOutlivesShutdownKeepsTheRecord) {
  os_version_info version;
  RunModuleStartup(version);
  ProcessAccessEntry* shared = defaultProcessAccess;
  intrusive_ptr_add_ref(shared);
  RunModuleShutdown();
  EXPECT_EQ(shared->refCount, 1u);
  EXPECT_EQ(winsim::heapLiveBlocks(), m_blocksWithoutRecord + 1);
  intrusive_ptr_release(shared);
  EXPECT_EQ(winsim::heapLiveBlocks(), m_blocksWithoutRecord);
}

TEST_F(StartupTest, StartingAgainReplacesTheRecordWithoutLeakingIt) {
  os_version_info version;
  RunModuleStartup(version);
  RunModuleStartup(version);
  EXPECT_EQ(winsim::heapLiveBlocks(), m_blocksWithoutRecord + 1);
  EXPECT_EQ(defaultProcessAccess->refCount, 1u);
}

// The module as the product loads it: its start-up runs inside dlopen and its unload
// step inside dlclose.
TEST_F(StartupTest, LoadingTheModuleRunsTheStartUpAndUnloadingReleasesTheRecord) {
  winsim::os::setVersion(5, 0);
  const uint32_t calls = winsim::os::versionCalls();
  const uint32_t blocks = winsim::heapLiveBlocks();
  void* module = dlopen(VESK_BIN_DIR "/vesk.tsx", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  EXPECT_EQ(winsim::os::versionCalls(), calls + 1) << "the start-up asked for the version";
  EXPECT_EQ(winsim::heapLiveBlocks(), blocks + 1) << "the shared record is made at load";
  dlclose(module);
  EXPECT_EQ(winsim::heapLiveBlocks(), blocks) << "and released at unload";
}

}  // namespace
