// Accepting trusted modules from the driver's module list of a process: each module's
// steps, the early stop, the ends of the list and its failures, the buffer's return.
#include <gtest/gtest.h>

#include "core_trusted/trusted_fixture.h"
#include "platform/product/control_files.h"
#include "platform/product/control_process.h"
#include "platform/windows/control.h"
#include "solvik/common/oru/exceptions.h"

namespace trustedtest {
namespace {

using plexasim::ProcessModule;

class ModulesTest : public TrustedTest {
 protected:
  std::vector<AddressRange> accept(uint32_t pid, const std::vector<std::u16string>& names) {
    std::vector<AddressRange> ranges;
    helper().CheckTrustedModules(pid, names, ranges);
    return ranges;
  }
  size_t enumSteps() const { return driverCallsOf("DRV_EnumModuleInfo").size(); }
};

TEST_F(ModulesTest, EachModuleGoesThroughNameWin32PathAndSignature) {
  const uint32_t references = productsim::process::outstandingReferences();
  addSignedModule(systemModuleWin32(u"ntdll.dll"));
  addSignedModule(systemModuleWin32(u"advapi32.dll"));
  addSignedModule(systemModuleWin32(u"sechost.dll"), u"Microsoft Corporation", 0x4);  // signed, not trusted
  addSignedModule(systemModuleWin32(u"MpRTP.dll"), u"Microsoft Windows");
  addSignedModule(systemModuleWin32(u"rpcrt4.dll"), u"Microsoft Corporation");
  addSignedModule(systemModuleWin32(u"wow.dll"), u"Microsoft Corporation");
  // A positive answer is no answer: both calls must give exactly 0.
  productsim::process::setPathCode(productsim::process::Op::kModuleInfoByPath, systemModuleWin32(u"advapi32.dll"), 1);
  productsim::process::setPathCode(productsim::process::Op::kModuleSignature, systemModuleWin32(u"rpcrt4.dll"), 1);
  productsim::fileNameMapper().failFor(systemModule(u"ntdll.dll"), 1);
  plexasim::setProcessModules(
      70, {
              {systemModule(u"kernel32.dll"), 0x77000000, 0x1000, 0},     // not a name of the list
              {systemModule(u"ntdll.dll"), 0x77100000, 0x2000, 0},        // no Win32 path
              {systemModule(u"advapi32.dll"), 0x77200000, 0x3000, 0},     // no module object
              {systemModule(u"rpcrt4.dll"), 0x77300000, 0x4000, 0},       // no signature
              {systemModule(u"sechost.dll"), 0x77400000, 0x5000, 0},      // not Microsoft's
              {systemModule(u"mprtp.DLL"), 0x7FF712340000ull, 0x6000, 9},  // accepted; names ignore case
              {u"wow.dll", 0x77600000, 0x7000, 0},                        // no folder: the path is the name
          });
  const std::vector<AddressRange> ranges =
      accept(70, {u"ntdll.dll", u"advapi32.dll", u"rpcrt4.dll", u"sechost.dll", u"MpRTP.dll", u"wow.dll", u"x.dll"});
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].begin, 0x7FF712340000ull);
  EXPECT_EQ(ranges[0].end, 0x7FF712346000ull);

  EXPECT_EQ(traceTexts(600), (std::vector<std::string>{
                                 "vesk\tmodule kernel32.dll: base=77000000, size=4096",
                                 "vesk\tmodule ntdll.dll: base=77100000, size=8192",
                                 "vesk\tmodule advapi32.dll: base=77200000, size=12288",
                                 "vesk\tmodule rpcrt4.dll: base=77300000, size=16384",
                                 "vesk\tmodule sechost.dll: base=77400000, size=20480",
                                 "vesk\tmodule mprtp.DLL: base=7FF712340000, size=24576",
                                 "vesk\tmodule wow.dll: base=77600000, size=28672",
                             }));
  EXPECT_EQ(traceTexts(400), (std::vector<std::string>{
                                 "vesk\tModule kernel32.dll name is not in trusted modules list",
                                 "vesk\tModule sechost.dll is not signed by Microsoft",
                                 "vesk\tmodule mprtp.DLL: base=7FF712340000, size=24576",
                             }));
  EXPECT_EQ(traceTexts(300),
            (std::vector<std::string>{
                "vesk\tKernelFileName2UserFileName call for \\Device\\HarddiskVolume2\\Windows\\System32\\ntdll.dll: "
                "result = 00000001",
                "vesk\tGetModuleSignature call for C:\\Windows\\System32\\advapi32.dll: result=00000001",
                "vesk\tGetModuleSignature call for C:\\Windows\\System32\\rpcrt4.dll: result=00000001",
                "vesk\tKernelFileName2UserFileName call for wow.dll: result = 8000004C",
            }));
  // Every module object taken is given back, the one handed out with a success code too.
  EXPECT_EQ(productsim::process::outstandingReferences(), references);
}

TEST_F(ModulesTest, StopsOnceEveryNameIsAccepted) {
  for (auto name : {u"a.dll", u"b.dll", u"c.dll"}) addSignedModule(systemModuleWin32(name));
  plexasim::setProcessModules(71, {{systemModule(u"a.dll"), 0x1000, 0x100, 0},
                                   {systemModule(u"c.dll"), 0x3000, 0x100, 0},
                                   {systemModule(u"b.dll"), 0x2000, 0x100, 0}});
  EXPECT_EQ(accept(71, {u"a.dll"}).size(), 1u);
  EXPECT_EQ(enumSteps(), 1u) << "no step after the one name was found";
  plexasim::clearDriverCalls();
  EXPECT_EQ(accept(71, {u"c.dll", u"a.dll"}).size(), 2u);
  EXPECT_EQ(enumSteps(), 2u);
  plexasim::clearDriverCalls();
  // A name found twice in the list counts twice.
  plexasim::setProcessModules(71, {{systemModule(u"a.dll"), 0x1000, 0x100, 0},
                                   {systemModule(u"a.dll"), 0x5000, 0x100, 0},
                                   {systemModule(u"b.dll"), 0x2000, 0x100, 0}});
  const auto ranges = accept(71, {u"a.dll", u"b.dll"});
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[1].begin, 0x5000u);
  EXPECT_EQ(enumSteps(), 2u);
}

TEST_F(ModulesTest, EitherEndCodeEndsTheWalk) {
  addSignedModule(systemModuleWin32(u"a.dll"));
  plexasim::setProcessModules(72, {{systemModule(u"x.dll"), 0x1000, 0x100, 0}});
  for (int32_t end : {int32_t(0x80070057u), int32_t(0x80004005u)}) {
    plexasim::setEnumEndCode(end);
    plexasim::clearDriverCalls();
    EXPECT_TRUE(accept(72, {u"a.dll"}).empty());
    const auto steps = driverCallsOf("DRV_EnumModuleInfo");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].result, end);
  }
}

TEST_F(ModulesTest, AnEmptyListIsNoModule) {
  plexasim::setProcessModules(73, {});
  EXPECT_TRUE(accept(73, {u"a.dll"}).empty());
  EXPECT_EQ(enumSteps(), 1u);
}

TEST_F(ModulesTest, AnotherStepFailureThrowsWithTheBufferFreed) {
  plexasim::setProcessModules(74, {{systemModule(u"x.dll"), 0x1000, 0x100, 0},
                                   {systemModule(u"y.dll"), 0x2000, 0x100, 0}});
  const uint32_t blocks = winsim::heapLiveBlocks();
  plexasim::failEnumStep(2, int32_t(0x80070005u));
  EXPECT_EQ(systemExceptionOf([&] { accept(74, {u"a.dll"}); }),
            (Raised{"process_modules_enum", 67, 0x80070005, u"Failed to enum process modules"}));
  EXPECT_EQ(winsim::heapLiveBlocks(), blocks);
}

TEST_F(ModulesTest, AFailedQueryThrowsItsOwnLine) {
  plexasim::setProcessModules(75, {{systemModule(u"x.dll"), 0x1000, 0x100, 0}});
  plexasim::failQueryProcessModules(int32_t(0x80070005u));
  EXPECT_EQ(systemExceptionOf([&] { accept(75, {u"a.dll"}); }),
            (Raised{"process_modules_enum", 43, 0x80070005, u"Failed to query process modules"}));
  EXPECT_EQ(enumSteps(), 0u);
}

}  // namespace
}  // namespace trustedtest
