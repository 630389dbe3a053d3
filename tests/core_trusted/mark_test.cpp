// The potentially-trusted mark of a starting process, and the paths and tables it is
// built from.
#include <gtest/gtest.h>

#include <optional>

#include "core/CVeskCore.h"
#include "core/categorize_context.h"
#include "core_trusted/trusted_fixture.h"
#include "platform/oru/control.h"
#include "platform/product/control_files.h"
#include "platform/product/control_process.h"
#include "platform/windows/environment_control.h"
#include "platform/windows/process_control.h"
#include "solvik/common/oru/exceptions.h"

namespace trustedtest {
namespace {

using solvik::vesk::PotentiallyTrustedProcess;
using solvik::vesk::StartingProcess;

class PotentiallyTrustedConstructionTest : public TrustedTest {};

TEST_F(PotentiallyTrustedConstructionTest, PathsAreExpandedThenLowerCasedWithBackslashes) {
  winsim::environment::set(u"SystemRoot", u"C:\\WINDOWS");
  winsim::environment::set(u"windir", u"D:/Win");
  const size_t before = productsim::environmentExpander().calls().size();
  const uint32_t references = productsim::environmentExpander().references();
  PotentiallyTrustedProcess ptp(&orusim::locator());
  EXPECT_EQ(ptp.serviceHostPath().view(), u"c:\\windows\\system32\\svchost.exe");
  EXPECT_EQ(ptp.spoolerPath().view(), u"c:\\windows\\system32\\spoolsv.exe");
  EXPECT_EQ(ptp.printHostPath().view(), u"d:\\win\\splwow64.exe");
  const std::vector<std::u16string> calls = productsim::environmentExpander().calls();
  EXPECT_EQ(std::vector<std::u16string>(calls.begin() + before, calls.end()),
            (std::vector<std::u16string>{u"%SystemRoot%\\system32\\svchost.exe", u"%SystemRoot%\\system32\\spoolsv.exe",
                                         u"%windir%\\splwow64.exe"}));
  EXPECT_EQ(productsim::environmentExpander().references(), references) << "the service is not kept";
}

TEST_F(PotentiallyTrustedConstructionTest, TablesNameTheModulesOfEachImage) {
  PotentiallyTrustedProcess ptp(&orusim::locator());
  using Table = PotentiallyTrustedProcess::ModuleNameTable;
  const std::u16string svchost = u"c:\\windows\\system32\\svchost.exe";
  const std::u16string spoolsv = u"c:\\windows\\system32\\spoolsv.exe";
  const std::u16string splwow64 = u"c:\\windows\\splwow64.exe";
  EXPECT_EQ(ptp.rangeTable(), (Table{{svchost, {u"advapi32.dll", u"sechost.dll", u"MpRTP.dll"}},
                                     {spoolsv, {u"ntdll.dll"}},
                                     {splwow64, {u"ntdll.dll"}}}));
  EXPECT_EQ(ptp.threadTable(), (Table{{spoolsv, {u"rpcrt4.dll"}}, {splwow64, {u"rpcrt4.dll"}}}));
  EXPECT_EQ(ptp.threadTableBefore60(),
            (Table{{spoolsv, {u"rpcrt4.dll", u"kernel32.dll"}}, {splwow64, {u"rpcrt4.dll", u"kernel32.dll"}}}));
}

struct ConstructionFailure {
  const char* name;
  bool refuseService;
  const char16_t* failingText;  // the expansion that fails, when the service is given
  int32_t line;
};

class ConstructionFailureTest : public TrustedTest, public ::testing::WithParamInterface<ConstructionFailure> {};

TEST_P(ConstructionFailureTest, ThrowsTheCheckOfItsLineWithTheCode) {
  const ConstructionFailure& c = GetParam();
  constexpr oru::result_t kCode = 0x80000045;
  const uint32_t tracerReferences = orusim::tracer().references();
  const uint32_t environmentReferences = productsim::environmentExpander().references();
  if (c.refuseService)
    orusim::locator().failService(product::IEnvironmentExpander::iid, kCode);
  else
    productsim::environmentExpander().failFor(c.failingText, kCode);
  try {
    PotentiallyTrustedProcess ptp(&orusim::locator());
    FAIL() << "no exception";
  } catch (const oru::CheckResultFailedException& e) {
    EXPECT_STREQ(e.file(), "potentially_trusted_process");
    EXPECT_EQ(e.line(), c.line);
    EXPECT_EQ(e.code(), kCode);
  }
  EXPECT_EQ(productsim::environmentExpander().references(), environmentReferences);
  EXPECT_EQ(orusim::tracer().references(), tracerReferences);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConstructionFailureTest,
    ::testing::Values(ConstructionFailure{"service", true, nullptr, 88},
                      ConstructionFailure{"serviceHost", false, u"%SystemRoot%\\system32\\svchost.exe", 90},
                      ConstructionFailure{"spooler", false, u"%SystemRoot%\\system32\\spoolsv.exe", 91},
                      ConstructionFailure{"printHost", false, u"%windir%\\splwow64.exe", 92}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- mark ----

constexpr uint32_t kNone = 0;
constexpr uint32_t kSpoolerType = 1;
constexpr uint32_t kServiceHostType = 2;

struct MarkCase {
  const char* name;
  uint32_t major;
  uint32_t minor;
  const char16_t* image;
  uint32_t signatureFlags;
  const char16_t* signer;
  const char16_t* commandLine;
  uint32_t expectedType;
  bool signatureAsked;
};

class MarkTest : public TrustedTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkTest, MarksTheSignedSystemImages) {
  const MarkCase& c = GetParam();
  useWindows(c.major, c.minor);
  addProcess(40);
  const FileInfoEx signature = signatureOf(c.signatureFlags, c.signer);
  uint32_t asked = 0;
  StartingProcess process{40, c.image, c.commandLine, [&]() -> const FileInfoEx& {
                            ++asked;
                            return signature;
                          }};
  ptp().mark(process, &tree());
  EXPECT_EQ(infoOf(40).trustModuleType, c.expectedType);
  EXPECT_TRUE(infoOf(40).moduleRanges.empty());
  EXPECT_EQ(asked, c.signatureAsked ? 1u : 0u);
  const std::vector<std::string> marks = records(600);
  if (c.expectedType == kNone) {
    EXPECT_TRUE(marks.empty());
  } else {
    std::u16string image(c.image);
    EXPECT_EQ(marks, (std::vector<std::string>{"vesk\t" + std::string(image.begin(), image.end()) +
                                               " mark as potentially trusted"}));
  }
  // The split's one block is back (the fixture checks the heaps).
  EXPECT_EQ(winsim::localLiveBlocks(), 0u);
}

constexpr uint32_t kMs = 0xC;  // signed, valid and trusted
constexpr const char16_t* kCorp = u"Microsoft Corporation";

INSTANTIATE_TEST_SUITE_P(
    ImagesSignaturesVersionsCommandLines, MarkTest,
    ::testing::Values(
        // The spooler and the print host: marked on any version when Microsoft signed them.
        MarkCase{"spoolerXp", 5, 1, kSpooler, kMs, kCorp, u"", kSpoolerType, true},
        MarkCase{"spooler7", 6, 1, kSpooler, kMs, kCorp, u"spoolsv.exe", kSpoolerType, true},
        MarkCase{"printHostUpperCase", 6, 0, u"C:\\WINDOWS\\SPLWOW64.EXE", kMs, u"Microsoft", u"", kSpoolerType, true},
        MarkCase{"spoolerSignedButNotTrusted", 6, 1, kSpooler, 0x4, kCorp, u"", kNone, true},
        MarkCase{"spoolerOtherSigner", 6, 1, kSpooler, kMs, u"Contoso Ltd", u"", kNone, true},
        MarkCase{"spoolerSignerShort", 6, 1, kSpooler, kMs, u"Microsof", u"", kNone, true},
        MarkCase{"spoolerSignerCapitals", 6, 1, kSpooler, kMs, u"MICROSOFT", u"", kNone, true},
        MarkCase{"spoolerSignerLonger", 6, 1, kSpooler, kMs, u"Microsoft Windows Publisher", u"", kSpoolerType, true},
        // The service host of the network services group, from 6.0 on.
        MarkCase{"netsvcsCapitals", 6, 0, kServiceHost, kMs, kCorp, u"svchost.exe -K NETSVCS", kServiceHostType, true},
        MarkCase{"secsvcsSlash", 6, 1, kServiceHost, kMs, kCorp, u"svchost.exe /k secsvcs", kServiceHostType, true},
        MarkCase{"groupAfterOtherArguments", 6, 1, u"c:\\windows\\system32\\SVCHOST.exe", kMs, kCorp,
                 u"\"C:\\Windows\\system32\\svchost.exe\" -p -k netsvcs", kServiceHostType, true},
        MarkCase{"groupSwitchLast", 6, 1, kServiceHost, kMs, kCorp, u"svchost.exe -k", kNone, false},
        MarkCase{"otherGroup", 6, 1, kServiceHost, kMs, kCorp, u"svchost.exe -k LocalService", kNone, false},
        MarkCase{"groupNotAfterSwitch", 6, 1, kServiceHost, kMs, kCorp, u"svchost.exe netsvcs -k", kNone, false},
        MarkCase{"netsvcsUnsigned", 6, 1, kServiceHost, 0, u"", u"svchost.exe -k netsvcs", kNone, true},
        MarkCase{"netsvcsXp", 5, 1, kServiceHost, kMs, kCorp, u"svchost.exe -k netsvcs", kNone, false},
        MarkCase{"emptyCommandLine", 6, 1, kServiceHost, kMs, kCorp, u"", kNone, false},
        MarkCase{"nullCommandLine", 6, 1, kServiceHost, kMs, kCorp, nullptr, kNone, false},
        // Any other image.
        MarkCase{"otherImage", 6, 1, kNotepad, kMs, kCorp, u"notepad.exe -k netsvcs", kNone, false},
        MarkCase{"spoolerNameElsewhere", 6, 1, u"C:\\Temp\\spoolsv.exe", kMs, kCorp, u"", kNone, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailedSplitCase {
  const char* name;
  uint32_t major;
  uint32_t minor;
  const char16_t* image;
  bool throws;
  uint32_t typeAfter;
};

class FailedSplitTest : public TrustedTest, public ::testing::WithParamInterface<FailedSplitCase> {};

TEST_P(FailedSplitTest, ThrowsFromSixOnForEveryImageButTheTwoSpoolers) {
  const FailedSplitCase& c = GetParam();
  useWindows(c.major, c.minor);
  addProcess(41);
  winsim::failCall("CommandLineToArgvW", ERROR_NOT_ENOUGH_MEMORY);
  const FileInfoEx signature = signatureOf(kMs, kCorp);
  StartingProcess process{41, c.image, u"x.exe -k netsvcs", [&]() -> const FileInfoEx& { return signature; }};
  const auto raised = systemExceptionOf([&] { ptp().mark(process, &tree()); });
  if (c.throws)
    EXPECT_EQ(raised, (Raised{"potentially_trusted_process", 59, 0x80000041, u"Failed to retreive cmdline: 8"}));
  else
    EXPECT_FALSE(raised.has_value());
  EXPECT_EQ(infoOf(41).trustModuleType, c.typeAfter);
}

INSTANTIATE_TEST_SUITE_P(Images, FailedSplitTest,
                         ::testing::Values(FailedSplitCase{"serviceHost", 6, 1, kServiceHost, true, kNone},
                                           FailedSplitCase{"otherImage", 6, 0, kNotepad, true, kNone},
                                           FailedSplitCase{"spooler", 6, 1, kSpooler, false, kSpoolerType},
                                           FailedSplitCase{"printHost", 6, 1, kPrintHost, false, kSpoolerType},
                                           FailedSplitCase{"serviceHostXp", 5, 1, kServiceHost, false, kNone}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrustedTest, RefusalWithoutAnErrorStillThrowsAFailure) {
  addProcess(42);
  winsim::failCall("CommandLineToArgvW", ERROR_SUCCESS);
  const FileInfoEx signature;
  StartingProcess process{42, kNotepad, u"notepad.exe", [&]() -> const FileInfoEx& { return signature; }};
  EXPECT_EQ(systemExceptionOf([&] { ptp().mark(process, &tree()); }),
            (Raised{"potentially_trusted_process", 59, 0x80010100, u"Failed to retreive cmdline: 0"}));
}

TEST_F(TrustedTest, MarkingAgainReplacesTheRecordOfTheProcess) {
  addProcess(43);
  TrustedModuleInfo old;
  old.trustModuleType = kServiceHostType;
  old.moduleRanges.push_back(AddressRange{0x1000, 0x2000});
  tree().SetExtraInfo(43, old);
  const FileInfoEx signature = signatureOf(kMs, kCorp);
  ptp().mark(StartingProcess{43, kSpooler, u"", [&]() -> const FileInfoEx& { return signature; }}, &tree());
  EXPECT_EQ(infoOf(43).trustModuleType, kSpoolerType);
  EXPECT_TRUE(infoOf(43).moduleRanges.empty());
}

// ---- through the categorize context of the starting process ----

class MarkThroughContextTest : public TrustedTest {
 protected:
  void SetUp() override {
    TrustedTest::SetUp();
    m_core.emplace(&orusim::locator(), nullptr);
  }
  void TearDown() override {
    m_core.reset();
    TrustedTest::TearDown();
  }
  // The process context of a start, with the context of its image when `withImage`.
  std::unique_ptr<solvik::vesk::ProcessCategorizeContext> context(uint32_t pid, const char16_t* image,
                                                                  const char16_t* commandLine, bool withImage = true) {
    auto process = std::make_unique<solvik::vesk::ProcessCategorizeContext>(&orusim::locator(), nullptr, pid, 0,
                                                                           false, solvik::vesk::ClientContext{});
    process->m_imagePath = image;
    process->m_commandLine = commandLine;
    if (withImage) {
      process->m_mainContext = new solvik::vesk::AppCategorizeContext(&orusim::locator(), *m_core);
      process->m_mainContext->m_path = image;
    }
    return process;
  }
  std::optional<solvik::vesk::CVeskCore> m_core;
};

TEST_F(MarkThroughContextTest, TheContextGivesThePidImageCommandLineAndTheImageSignature) {
  addSignedModule(kServiceHost);
  addProcess(44);
  ptp().mark(*context(44, kServiceHost, u"svchost.exe -k netsvcs"), &tree());
  EXPECT_EQ(infoOf(44).trustModuleType, kServiceHostType);
  EXPECT_EQ(productsim::process::modulePathsAsked(), (std::vector<std::u16string>{kServiceHost}));

  addSignedModule(kSpooler, u"");  // not signed
  addProcess(45);
  ptp().mark(*context(45, kSpooler, u""), &tree());
  EXPECT_EQ(infoOf(45).trustModuleType, kNone);
}

TEST_F(MarkThroughContextTest, AContextWithoutItsImageReadsAsUnsigned) {
  addSignedModule(kSpooler);
  addProcess(46);
  ptp().mark(*context(46, kSpooler, u"", false), &tree());
  EXPECT_EQ(infoOf(46).trustModuleType, kNone);
  EXPECT_TRUE(productsim::process::modulePathsAsked().empty());
}

}  // namespace
}  // namespace trustedtest
