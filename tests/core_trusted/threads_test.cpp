// The two thread tests of potentially trusted processes and the start addresses they
// ask the driver for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "core_trusted/trusted_fixture.h"
#include "platform/oru/control.h"
#include "platform/windows/control.h"
#include "solvik/common/oru/exceptions.h"

namespace trustedtest {
namespace {

constexpr uint32_t kSpoolerPid = 80;
constexpr uint64_t kNtdll = 0x77100000;
constexpr uint64_t kRpcrt4 = 0x77300000;
constexpr uint64_t kKernel32 = 0x77000000;

class ThreadsTest : public TrustedTest {
 protected:
  void SetUp() override {
    TrustedTest::SetUp();
    for (auto name : {u"ntdll.dll", u"rpcrt4.dll", u"kernel32.dll"}) addSignedModule(systemModuleWin32(name));
    setSpoolerModules();
  }
  // The spooler's list; the usual three by default.
  void setSpoolerModules(std::vector<plexasim::ProcessModule> modules = {
                             {systemModule(u"kernel32.dll"), kKernel32, 0x1000, 0},
                             {systemModule(u"ntdll.dll"), kNtdll, 0x2000, 0},
                             {systemModule(u"rpcrt4.dll"), kRpcrt4, 0x4000, 0}}) {
    plexasim::setProcessModules(kSpoolerPid, modules);
  }
  bool update(uint32_t pid, uint32_t tid, const char16_t* name = kSpooler) {
    return ptp().UpdateTrustedModuleRanges(helper(), pid, tid, name, &tree());
  }
  bool threadStart(uint32_t pid, uint32_t tid, const char16_t* name = kSpooler) {
    return ptp().IsThreadStartAddressTrusted(helper(), pid, tid, &tree(), name);
  }
  size_t queries() const { return driverCallsOf("DRV_QueryProcessModules").size(); }
};

TEST_F(ThreadsTest, AProcessNotPotentiallyTrustedAsksTheDriverNothing) {
  addProcess(81);  // known, type 0
  for (uint32_t pid : {81u, 99u}) {
    orusim::tracer().clearRecords();
    EXPECT_FALSE(update(pid, 1));
    EXPECT_FALSE(threadStart(pid, 1));
    const std::string line =
        "vesk\tProcess pid=" + std::to_string(pid) + " is not potentially trusted, trustModuleType=0";
    EXPECT_EQ(records(600), (std::vector<std::string>{line, line}));
  }
  EXPECT_TRUE(driverCallsOf("DRV_GetThreadStartAddress").empty());
  EXPECT_EQ(queries(), 0u);
}

TEST_F(ThreadsTest, RangesAreComputedOnceAndKept) {
  addProcess(kSpoolerPid, 1);
  plexasim::setThreadStartAddress(7, kNtdll + 0x10);
  EXPECT_TRUE(update(kSpoolerPid, 7, u"C:/WINDOWS/System32/SPOOLSV.EXE"));
  const TrustedModuleInfo info = infoOf(kSpoolerPid);
  EXPECT_EQ(info.trustModuleType, 1u);
  ASSERT_EQ(info.moduleRanges.size(), 1u);
  EXPECT_EQ(info.moduleRanges[0].begin, kNtdll);
  EXPECT_EQ(info.moduleRanges[0].end, kNtdll + 0x2000);
  EXPECT_EQ(records(600), (std::vector<std::string>{
                              "vesk\tProcess pid=80 is potentially trusted, trustModuleType=1",
                              "vesk\tProcess thread tid=7 is trusted",
                          }));
  EXPECT_EQ(traceTexts(600).front(), "vesk\tUpdate trusted module address range");

  plexasim::setThreadStartAddress(8, kRpcrt4);
  EXPECT_FALSE(update(kSpoolerPid, 8));
  EXPECT_EQ(queries(), 1u) << "the kept ranges answer the second thread";
  EXPECT_EQ(records(600).back(), "vesk\tProcess thread tid=8 is untrusted");
}

struct AddressCase {
  const char* name;
  uint64_t address;
  bool trusted;
};

class AddressTest : public ThreadsTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(AddressTest, TheRangeHoldsItsBeginAndNotItsEnd) {
  addProcess(kSpoolerPid, 1);
  plexasim::setThreadStartAddress(9, GetParam().address);
  EXPECT_EQ(update(kSpoolerPid, 9), GetParam().trusted);
}

INSTANTIATE_TEST_SUITE_P(Addresses, AddressTest,
                         ::testing::Values(AddressCase{"begin", kNtdll, true},
                                           AddressCase{"lastByte", kNtdll + 0x1FFF, true},
                                           AddressCase{"end", kNtdll + 0x2000, false},
                                           AddressCase{"below", kNtdll - 1, false},
                                           AddressCase{"otherModule", kKernel32, false},
                                           AddressCase{"zero", 0, false},
                                           AddressCase{"highHalfAlike", kNtdll | (1ull << 32), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThreadsTest, AProcessWithoutTrustedModulesIsLookedAtAgain) {
  addProcess(kSpoolerPid, 1);
  setSpoolerModules({{systemModule(u"kernel32.dll"), kKernel32, 0x1000, 0}});
  plexasim::setThreadStartAddress(10, kKernel32);
  for (size_t round = 1; round <= 2; ++round) {
    EXPECT_FALSE(update(kSpoolerPid, 10));
    EXPECT_EQ(queries(), round);
    EXPECT_EQ(infoOf(kSpoolerPid).trustModuleType, 1u);
    EXPECT_TRUE(infoOf(kSpoolerPid).moduleRanges.empty());
  }
  setSpoolerModules();
  plexasim::setThreadStartAddress(11, kNtdll);
  EXPECT_TRUE(update(kSpoolerPid, 11));
  EXPECT_TRUE(update(kSpoolerPid, 11));
  EXPECT_EQ(queries(), 3u);
}

TEST_F(ThreadsTest, ANameOutsideTheRangeTableStoresAnEmptyListAndStillAsksTheAddress) {
  addProcess(82, 2);
  plexasim::setThreadStartAddress(12, kNtdll);
  EXPECT_FALSE(update(82, 12, kNotepad));
  EXPECT_FALSE(update(82, 12, nullptr));
  EXPECT_EQ(queries(), 0u);
  EXPECT_EQ(driverCallsOf("DRV_GetThreadStartAddress").size(), 2u);
  EXPECT_EQ(infoOf(82).trustModuleType, 2u);
  EXPECT_TRUE(infoOf(82).moduleRanges.empty());
}

TEST_F(ThreadsTest, AFailedWalkThrowsOutOfTheTestAndStoresNothing) {
  addProcess(kSpoolerPid, 1);
  const uint32_t blocks = winsim::heapLiveBlocks();
  plexasim::failEnumStep(1, int32_t(0x8007001Fu));
  EXPECT_THROW(update(kSpoolerPid, 13), oru::SystemException);
  plexasim::failEnumStep(1, int32_t(0x8007001Fu));
  EXPECT_THROW(threadStart(kSpoolerPid, 13), oru::SystemException);
  EXPECT_EQ(winsim::heapLiveBlocks(), blocks);
  EXPECT_TRUE(infoOf(kSpoolerPid).moduleRanges.empty());
}

struct ThreadStartCase {
  const char* name;
  uint32_t major;
  uint32_t minor;
  uint32_t type;
  bool addressKnown;  // else the driver cannot tell
  uint64_t address;
  bool trusted;
  bool xpLine;
};

class ThreadStartTest : public ThreadsTest, public ::testing::WithParamInterface<ThreadStartCase> {};

TEST_P(ThreadStartTest, TheTableOfTheVersionDecides) {
  const ThreadStartCase& c = GetParam();
  useWindows(c.major, c.minor);
  addProcess(kSpoolerPid, c.type);
  if (c.addressKnown) plexasim::setThreadStartAddress(14, c.address);
  EXPECT_EQ(threadStart(kSpoolerPid, 14), c.trusted);
  const auto lines = traceTexts(600);
  const bool xpLine = std::find(lines.begin(), lines.end(), "vesk\tXP, threadStartAddress is null, Spoolsv: allow") !=
                      lines.end();
  EXPECT_EQ(xpLine, c.xpLine);
  EXPECT_TRUE(infoOf(kSpoolerPid).moduleRanges.empty()) << "nothing is kept";
}

INSTANTIATE_TEST_SUITE_P(
    VersionsAndAddresses, ThreadStartTest,
    ::testing::Values(ThreadStartCase{"rpcrt4On7", 6, 1, 1, true, kRpcrt4 + 4, true, false},
                      ThreadStartCase{"kernel32On7", 6, 1, 1, true, kKernel32, false, false},
                      ThreadStartCase{"ntdllOn7", 6, 1, 1, true, kNtdll, false, false},
                      ThreadStartCase{"kernel32OnXp", 5, 1, 1, true, kKernel32 + 0xFFF, true, false},
                      ThreadStartCase{"outsideOnXp", 5, 1, 1, true, 0x10000, false, false},
                      // The spooler's unreadable start address on XP passes.
                      ThreadStartCase{"unreadableSpoolerXp", 5, 1, 1, false, 0, true, true},
                      ThreadStartCase{"zeroSpoolerXp", 5, 1, 1, true, 0, true, true},
                      ThreadStartCase{"unreadableSpoolerVista", 6, 0, 1, false, 0, false, false},
                      ThreadStartCase{"unreadableServiceHostXp", 5, 1, 2, false, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the driver's start addresses ----

struct StartAddressCase {
  const char* name;
  bool known;
  uint64_t written;
  int32_t result;
  uint64_t expected;
  const char* failure;  // the level-300 line's error, null when it succeeds
};

class StartAddressTest : public TrustedTest, public ::testing::WithParamInterface<StartAddressCase> {};

TEST_P(StartAddressTest, ResultsOfTheDriver) {
  const StartAddressCase& c = GetParam();
  if (c.known) plexasim::setThreadStartAddress(21, c.written, c.result);
  EXPECT_EQ(driverService().getThreadStartAddress(21), c.expected);
  std::vector<std::string> expected400{"vesk\tGet thread start address for tid=21"};
  if (!c.failure) {
    char line[64];
    std::snprintf(line, sizeof line, "vesk\tThread start address=%llX", static_cast<unsigned long long>(c.expected));
    expected400.push_back(line);
    EXPECT_TRUE(traceTexts(300).empty());
  } else {
    EXPECT_EQ(traceTexts(300), (std::vector<std::string>{std::string("vesk\tCan't get thread start address for tid=21, error=") +
                                                         c.failure}));
  }
  EXPECT_EQ(traceTexts(400), expected400);
}

INSTANTIATE_TEST_SUITE_P(
    Results, StartAddressTest,
    ::testing::Values(StartAddressCase{"known", true, 0x7FF712345678ull, 0, 0x7FF712345678ull, nullptr},
                      StartAddressCase{"positive", true, 0x1234, 1, 0x1234, nullptr},
                      StartAddressCase{"unknownThread", false, 0, 0, 0, "80000046"},
                      // A wrapped Windows error that maps to success is an answer.
                      StartAddressCase{"wrappedSuccess", true, 0x5678, int32_t(0x80070000u), 0x5678, nullptr},
                      StartAddressCase{"wrappedFailure", true, 0x5678, int32_t(0x80070005u), 0, "80000045"},
                      StartAddressCase{"otherFailure", true, 0x5678, int32_t(0x80004005u), 0, "80004005"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trustedtest
