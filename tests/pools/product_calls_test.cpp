// The thin calls into the product's services: answers, first failures passed on, and
// every object taken given back on every path.
#include <string>

#include "platform/oru/control.h"
#include "platform/product/control_process.h"
#include "support/vesk_test.h"
#include "utils/windows/helpers/file_info_ex.h"
#include "utils/windows/helpers/product_service_calls.h"

namespace {

using productsim::process::Op;

constexpr uint32_t kPid = 700;
constexpr uint64_t kUniqueId = 0x0000000A000002BCull;
const std::u16string kImage = u"C:\\Program Files\\Tool\\tool.exe";

std::u16string text(const oru::wstring_t& s) { return std::u16string(s.data(), s.size()); }

class ProductCallsTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();  // the product fakes are fresh and registered
    productsim::process::ModuleRecord module;
    module.path = kImage;
    module.flags = 0xC;
    module.word1 = 1;
    module.word2 = 2;
    module.word3 = 3;
    module.firstName = u"Tool Maker";
    module.signerName = u"Tool Maker Ltd";
    productsim::process::addModule(module);
    productsim::process::addProcess({kPid, kUniqueId, 77, kImage});
  }
  void TearDown() override {
    EXPECT_EQ(productsim::process::outstandingReferences(), 0u) << "a product object was not released";
    VeskTest::TearDown();
  }

  product::IProcessMonitor* monitor() {
    product::IProcessMonitor* m = nullptr;
    EXPECT_EQ(orusim::locator().GetInterface(product::kIidProcessMonitor, 0, reinterpret_cast<void**>(&m)), 0u);
    m->Release();  // the stand-in keeps it alive; the test holds no reference
    return m;
  }
  product::IModuleInfoProvider* modules() {
    product::IModuleInfoProvider* p = nullptr;
    EXPECT_EQ(orusim::locator().GetInterface(product::kIidModuleInfoProvider, 0, reinterpret_cast<void**>(&p)), 0u);
    p->Release();
    return p;
  }
};

TEST_F(ProductCallsTest, BasesDateComesFromTheBasesService) {
  productsim::process::setBasesDate(0x01DA2B3C4D5E6F70ull);
  uint64_t date = 0;
  EXPECT_EQ(GetAvBasesRevision(&orusim::locator(), date), 0u);
  EXPECT_EQ(date, 0x01DA2B3C4D5E6F70ull);
}

TEST_F(ProductCallsTest, BasesDateFailuresLeaveTheDate) {
  uint64_t date = 5;
  productsim::process::failNext(Op::kBasesInfo, 0x80000063);
  EXPECT_EQ(GetAvBasesRevision(&orusim::locator(), date), 0x80000063u);
  orusim::locator().failService(product::kIidAvBasesService, 0x8000004C);
  EXPECT_EQ(GetAvBasesRevision(&orusim::locator(), date), 0x8000004Cu);
  EXPECT_EQ(date, 5u);
}

TEST_F(ProductCallsTest, ModulePathGoesThroughApplicationAndModule) {
  oru::wstring_t path;
  EXPECT_EQ(GetProcessModulePath(productsim::process::processObject(kPid), path), 0u);
  EXPECT_EQ(text(path), kImage);
}

TEST_F(ProductCallsTest, ModulePathReturnsTheFirstFailureAndReleasesEveryStep) {
  const Op steps[] = {Op::kProcessApplication, Op::kApplicationModule, Op::kModulePath};
  uint32_t code = 0x80000041;
  for (Op step : steps) {
    productsim::process::failNext(step, ++code);
    oru::wstring_t path(u"unchanged");
    EXPECT_EQ(GetProcessModulePath(productsim::process::processObject(kPid), path), code);
    EXPECT_EQ(text(path), u"unchanged");
    EXPECT_EQ(productsim::process::outstandingReferences(), 0u);
  }
}

TEST_F(ProductCallsTest, UniqueIdThroughTheProcessMonitor) {
  uint64_t id = 0;
  EXPECT_EQ(GetProcessUniqueId(monitor(), kPid, id), 0u);
  EXPECT_EQ(id, kUniqueId);

  id = 9;
  EXPECT_EQ(GetProcessUniqueId(monitor(), 4242, id), 0x8000004Cu) << "unknown pid";
  productsim::process::failNext(Op::kProcessUniqueId, 0x8000004B);
  EXPECT_EQ(GetProcessUniqueId(monitor(), kPid, id), 0x8000004Bu);
  EXPECT_EQ(id, 9u) << "left as it was on failure";
}

TEST_F(ProductCallsTest, FileInfoIsFilledByTheModuleObject) {
  FileInfoEx info;
  EXPECT_EQ(GetFileInfoEx(kImage.c_str(), modules(), info), 0u);
  EXPECT_EQ(info.flags, 0xCu);
  EXPECT_EQ(info.info1, 1u);
  EXPECT_EQ(info.info2, 2u);
  EXPECT_EQ(info.info3, 3u);
  EXPECT_EQ(text(info.commonName), u"Tool Maker");
  EXPECT_EQ(text(info.signerName), u"Tool Maker Ltd");
  EXPECT_EQ(productsim::process::calls(Op::kModuleSignature), 1u);
}

TEST_F(ProductCallsTest, EmptyPathIsAskedAsTheEmptyText) {
  FileInfoEx info;
  EXPECT_EQ(GetFileInfoEx(nullptr, modules(), info), 0x8000004Cu);
  EXPECT_EQ(GetFileInfoEx(u"", modules(), info), 0x8000004Cu);
  EXPECT_EQ(productsim::process::modulePathsAsked(), (std::vector<std::u16string>{u"", u""}));
}

TEST_F(ProductCallsTest, FileInfoFailuresAreReturnedAndTheModuleReleased) {
  FileInfoEx info;
  productsim::process::failNext(Op::kModuleInfoByPath, 0x80000045);
  EXPECT_EQ(GetFileInfoEx(kImage.c_str(), modules(), info), 0x80000045u);
  productsim::process::failNext(Op::kModuleSignature, 0x8000004B);
  EXPECT_EQ(GetFileInfoEx(kImage.c_str(), modules(), info), 0x8000004Bu);
  EXPECT_EQ(info.flags, 0u);
}

TEST_F(ProductCallsTest, SignedByMicrosoftNeedsBothTrustBitsAndTheExactName) {
  struct Case {
    uint32_t flags;
    const char16_t* signer;
    bool microsoft;
  };
  const Case cases[] = {
      {0xC, u"Microsoft Windows", true},
      {0xC, u"Microsoft", true},
      {0xFF, u"Microsoft Corporation", true},
      {0xC, u"MICROSOFT", false},
      {0xC, u"Micro", false},
      {0xC, u"microsoft Windows", false},
      {0xC, u" Microsoft", false},
      {0xC, u"", false},
      {0x4, u"Microsoft Windows", false},  // signed, not trusted
      {0x8, u"Microsoft Windows", false},
      {0x0, u"Microsoft Windows", false},
  };
  for (const Case& c : cases) {
    FileInfoEx info;
    info.flags = c.flags;
    info.signerName = c.signer;
    EXPECT_EQ(isSignedByMicrosoft(info), c.microsoft)
        << "flags " << c.flags << " signer " << std::string(c.signer, c.signer + std::char_traits<char16_t>::length(c.signer));
  }
}

}  // namespace
