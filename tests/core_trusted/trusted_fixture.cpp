#include "core_trusted/trusted_fixture.h"

#include "platform/oru/control.h"
#include "platform/product/control_process.h"
#include "platform/windows/system_control.h"

namespace trustedtest {

std::u16string systemModule(const std::u16string& fileName) {
  return u"\\Device\\HarddiskVolume2\\Windows\\System32\\" + fileName;
}

std::u16string systemModuleWin32(const std::u16string& fileName) { return u"C:\\Windows\\System32\\" + fileName; }

std::ostream& operator<<(std::ostream& out, const Raised& raised) {
  out << raised.file << ":" << raised.line << " code 0x" << std::hex << raised.code << std::dec << " \"";
  for (char16_t c : raised.message) out << (c < 0x80 ? static_cast<char>(c) : '?');
  return out << "\"";
}

FileInfoEx signatureOf(uint32_t flags, const char16_t* signer) {
  FileInfoEx signature;
  signature.flags = flags;
  signature.signerName = signer;
  return signature;
}

void TrustedTest::SetUp() {
  VeskTest::SetUp();
  useWindows(6, 1);
}

void TrustedTest::TearDown() {
  m_helper.reset();
  m_driverService.reset();
  m_services.reset();
  EXPECT_EQ(productsim::process::outstandingReferences(), 0u) << "product references left";
  VeskTest::TearDown();
}

void TrustedTest::useWindows(uint32_t major, uint32_t minor) {
  m_helper.reset();
  m_driverService.reset();
  m_services.reset();
  winsim::os::setVersion(major, minor);
  m_version = std::make_unique<os_version_info>();
  m_services = std::make_unique<solvik::vesk::SolvikServices>(&orusim::locator());
  m_driverService = std::make_unique<solvik::windows::vesk::CVeskDriverService>(nullptr);
  m_helper = std::make_unique<solvik::vesk::TrustedProcessHelper>(&orusim::locator(), *m_driverService, *m_services,
                                                                  *m_version);
}

void TrustedTest::addSignedModule(const std::u16string& win32Path, const std::u16string& signer, uint32_t flags) {
  productsim::process::ModuleRecord module;
  module.path = win32Path;
  module.flags = signer.empty() ? 0 : flags;
  module.signerName = signer;
  productsim::process::addModule(module);
}

void TrustedTest::addProcess(uint32_t pid, uint32_t type) {
  solvik::vesk::ProcessInfo info;
  info.pid = pid;
  info.uniquePid = 0x100000000ull + pid;
  m_tree.AddProcess(info);
  if (type != 0) {
    TrustedModuleInfo trusted;
    trusted.trustModuleType = type;
    m_tree.SetExtraInfo(pid, trusted);
  }
}

TrustedModuleInfo TrustedTest::infoOf(uint32_t pid) {
  TrustedModuleInfo info;
  EXPECT_TRUE(m_tree.GetExtraInfo(pid, &info)) << "pid " << pid;
  return info;
}

std::vector<plexasim::DriverCall> TrustedTest::driverCallsOf(const std::string& function) const {
  std::vector<plexasim::DriverCall> out;
  for (auto& call : plexasim::driverCalls())
    if (call.function == function) out.push_back(call);
  return out;
}

std::vector<std::string> TrustedTest::records(uint32_t level) const {
  std::vector<std::string> out;
  for (auto& record : orusim::tracer().records())
    if (record.level == level) out.push_back(record.bytes);
  return out;
}

}  // namespace trustedtest
