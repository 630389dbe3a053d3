// The driver client stand-in's module lists as the library lays them out, and the
// product fakes' standing answers the trusted-module walk relies on.
#include <cstring>
#include <vector>

#include "platform/plexa/control.h"
#include "platform/product/control_files.h"
#include "platform/product/control_process.h"
#include "support/vesk_test.h"
#include "vesk_platform/plexa.h"
#include "vesk_platform/product_modules.h"

namespace {

using vesktest::VeskTest;

class DriverClientStandIn : public VeskTest {
 protected:
  // The list of two modules as the library lays it out, in a vector of our own.
  std::vector<uint8_t> list() {
    const std::vector<plexasim::ProcessModule> modules{{u"\\a\\b.dll", 0x1000, 0x10, 1}, {u"c.dll", 0x2000, 0x20, 2}};
    plexasim::setProcessModules(5, modules);
    void* client = nullptr;
    EXPECT_EQ(DRV_ClientRegister(&client, 0, 0, 0, 0, 0, &alloc, &release, 0), 0);
    void* buffer = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(DRV_QueryProcessModules(client, 5, &buffer, &size), 0);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
    release(0, &buffer);
    return bytes;
  }
  int32_t step(const std::vector<uint8_t>& bytes, uint32_t size, uint32_t& cursor) {
    const char16_t* path = nullptr;
    uint64_t base = 0;
    uint32_t moduleSize = 0, extra = 0;
    return DRV_EnumModuleInfo(bytes.data(), size, &cursor, &path, &base, &moduleSize, &extra);
  }
  static void* alloc(uint32_t, uint32_t size, ...) { return HeapAlloc(GetProcessHeap(), 0, size); }
  static void release(uint32_t, void** buffer, ...) {
    HeapFree(GetProcessHeap(), 0, *buffer);
    *buffer = nullptr;
  }
};

TEST_F(DriverClientStandIn, RecordsAreLaidOutAsDocumented) {
  const std::vector<uint8_t> bytes = list();
  PlexaModuleRecord first;
  std::memcpy(&first, bytes.data(), sizeof first);
  EXPECT_EQ(first.PathUnits, 9u);  // "\a\b.dll" and its terminator
  EXPECT_EQ(first.RecordBytes, 48u);  // 24 + 18, rounded up to 8
  EXPECT_EQ(first.Base, 0x1000u);
  EXPECT_EQ(first.Size, 0x10u);
  EXPECT_EQ(first.Extra, 1u);
  EXPECT_EQ(bytes.size(), 48u + 40u);
}

TEST_F(DriverClientStandIn, ARecordPastTheBufferIsInvalidData) {
  const std::vector<uint8_t> bytes = list();
  uint32_t cursor = 0;
  EXPECT_EQ(step(bytes, 47, cursor), int32_t(0x8007000Du)) << "the first record does not fit";
  EXPECT_EQ(cursor, 0u);
  EXPECT_EQ(step(bytes, 20, cursor), int32_t(0x8007000Du)) << "not even its header fits";
  EXPECT_EQ(step(bytes, uint32_t(bytes.size()), cursor), 0);
  EXPECT_EQ(cursor, 48u);
  cursor = 200;
  EXPECT_EQ(step(bytes, uint32_t(bytes.size()), cursor), int32_t(0x8007000Du)) << "a cursor past the end";
  std::vector<uint8_t> unterminated = bytes;
  unterminated[24 + 16] = 'x';  // the first path's terminator
  cursor = 0;
  EXPECT_EQ(step(unterminated, uint32_t(bytes.size()), cursor), int32_t(0x8007000Du));
}

TEST_F(DriverClientStandIn, AChosenStepFailsOnce) {
  const std::vector<uint8_t> bytes = list();
  plexasim::failEnumStep(2, int32_t(0x80070005u));
  uint32_t cursor = 0;
  EXPECT_EQ(step(bytes, uint32_t(bytes.size()), cursor), 0);
  EXPECT_EQ(step(bytes, uint32_t(bytes.size()), cursor), int32_t(0x80070005u));
  EXPECT_EQ(cursor, 48u) << "a failed step moves nothing";
  EXPECT_EQ(step(bytes, uint32_t(bytes.size()), cursor), 0);
  EXPECT_EQ(step(bytes, uint32_t(bytes.size()), cursor), kPlexaEnumEnd);
}

TEST_F(DriverClientStandIn, StandingModuleCodesPerPath) {
  namespace process = productsim::process;
  process::ModuleRecord record;
  record.path = u"C:\\a.dll";
  record.flags = 0xC;
  process::addModule(record);
  product::IModuleInfoProvider* provider = process::moduleProvider();
  product::IModuleInfo* module = nullptr;
  process::setPathCode(process::Op::kModuleInfoByPath, u"c:\\A.DLL", 1);
  EXPECT_EQ(provider->GetModuleInfoByPath(u"C:\\a.dll", &module), 1u);
  ASSERT_NE(module, nullptr) << "a success code still hands out the module";
  module->Release();
  process::setPathCode(process::Op::kModuleInfoByPath, u"C:\\a.dll", 0x80000045);
  EXPECT_EQ(provider->GetModuleInfoByPath(u"C:\\a.dll", &module), 0x80000045u);
  EXPECT_EQ(module, nullptr);
  process::setPathCode(process::Op::kModuleInfoByPath, u"C:\\a.dll", 0);
  EXPECT_EQ(provider->GetModuleInfoByPath(u"C:\\a.dll", &module), 0u);
  process::setPathCode(process::Op::kModuleSignature, u"C:\\a.dll", 1);
  product::ModuleSignature signature{};
  EXPECT_EQ(module->GetModuleSignature(&signature), 1u);
  EXPECT_EQ(signature.flags, 0xCu) << "a success code still fills the record";
  module->Release();
  EXPECT_EQ(process::outstandingReferences(), 0u);
}

TEST_F(DriverClientStandIn, TheFileNameMapperAnswersKeyZero) {
  void* mapper = nullptr;
  ASSERT_EQ(orusim::locator().GetInterface(product::IFileNameMapper::iid, 0, &mapper), 0u);
  EXPECT_EQ(mapper, static_cast<product::IFileNameMapper*>(&productsim::fileNameMapper()));
  productsim::fileNameMapper().Release();
}

}  // namespace
