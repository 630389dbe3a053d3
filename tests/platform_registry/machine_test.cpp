// The environment, file table, short names, CharUpperW, volumes, version and module
// stand-ins, and the product's file name mapper and environment expander.
#include <cstring>
#include <string>

#include "platform/product/control_files.h"
#include "platform/windows/environment_control.h"
#include "platform/windows/files_control.h"
#include "platform/windows/system_control.h"
#include "support/vesk_test.h"
#include "vesk_platform/product.h"
#include "solvik/common/helpers/case_fold.h"
#include "vesk_platform/utf16_case.h"

namespace {

using namespace winsim;

class MachineTest : public vesktest::VeskTest {};

std::u16string expandWin32(const char16_t* text) {
  char16_t buffer[256];
  DWORD n = ExpandEnvironmentStringsW(text, buffer, 256);
  if (n == 0 || n > 256) return u"<failed>";
  EXPECT_EQ(buffer[n - 1], 0);
  return std::u16string(buffer, n - 1);
}

TEST_F(MachineTest, EnvironmentExpansion) {
  environment::set(u"Tools", u"D:\\tools");
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"%SystemRoot%\\x", u"C:\\Windows\\x"},
      {u"%SYSTEMROOT%\\%tools%", u"C:\\Windows\\D:\\tools"},
      {u"%nope%\\a", u"%nope%\\a"},          // unknown names stay
      {u"%nope%tools%", u"%nopeD:\\tools"},  // the closing % of an unknown name opens the next
      {u"100%", u"100%"},
      {u"%%", u"%%"},
      {u"", u""},
  };
  for (auto& c : cases) EXPECT_EQ(expandWin32(c.in), c.out);
  EXPECT_EQ(environment::expandCalls(), 7u);
}

TEST_F(MachineTest, ExpandReportsTheSizeWithTerminator) {
  char16_t small[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%windir%", small, 4), 11u);  // C:\Windows + terminator
  EXPECT_EQ(small[0], u'#');
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%windir%", nullptr, 0), 11u);
  environment::failExpand(1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%windir%", small, 4), 0u);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_TRUE(environment::remove(u"WINDIR"));
  EXPECT_EQ(expandWin32(u"%windir%"), u"%windir%");
}

TEST_F(MachineTest, FileAttributesAndImpliedFolders) {
  files::addFile(u"C:\\Windows\\System32\\drivers\\beep.sys", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(GetFileAttributesW(u"c:\\windows\\system32\\DRIVERS\\BEEP.SYS"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(GetFileAttributesW(u"C:/Windows/System32/drivers/beep.sys"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_SYSTEM);
  files::addFile(u"D:\\data\\x\\y.txt");
  EXPECT_EQ(GetFileAttributesW(u"D:\\data\\x"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(u"D:\\data\\x\\"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(u"C:\\"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(u"D:\\dat"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  files::failAttributes(1, ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetFileAttributesW(u"D:\\data"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(files::attributeQueries().size(), 7u);
}

TEST_F(MachineTest, LongPathNames) {
  files::addFile(u"C:\\Program Files\\Vendor Tool\\app.exe");
  files::setShortName(u"C:\\Program Files", u"PROGRA~1");
  files::setShortName(u"C:\\Program Files\\Vendor Tool", u"VENDOR~1");
  char16_t buffer[64];
  struct Case {
    const char16_t* in;
    DWORD result;
    const char16_t* out;
  } cases[] = {
      {u"C:\\PROGRA~1\\VENDOR~1\\app.exe", 36, u"C:\\Program Files\\Vendor Tool\\app.exe"},
      {u"c:\\progra~1\\Vendor Tool", 28, u"c:\\Program Files\\Vendor Tool"},
      {u"C:\\Windows", 10, u"C:\\Windows"},
  };
  for (auto& c : cases) {
    ASSERT_EQ(GetLongPathNameW(c.in, buffer, 64), c.result);
    EXPECT_EQ(std::u16string(buffer), c.out);
  }
  EXPECT_EQ(GetLongPathNameW(u"C:\\PROGRA~1\\NOPE~1", buffer, 64), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // Too short: the size needed, terminator included.
  EXPECT_EQ(GetLongPathNameW(u"C:\\PROGRA~1", buffer, 4), 17u);
  EXPECT_EQ(files::longPathCalls(), 5u);
}

TEST_F(MachineTest, CharUpperUsesTheCaseTableAndItsKnob) {
  char16_t text[] = u"abc\u00e9\u0448z";
  EXPECT_EQ(CharUpperW(text), text);
  EXPECT_EQ(std::u16string(text), u"ABC\u00c9\u0428Z");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(uintptr_t(u'\u00e0')))), 0xC0u);
  files::setCharUpperReturnsOther(true);
  char16_t other[] = u"x\u00e9";
  EXPECT_NE(CharUpperW(other), other);
  EXPECT_EQ(std::u16string(other), u"x\u00e9");
  EXPECT_EQ(files::charUpperCalls(), 3u);
}

TEST_F(MachineTest, LookAlikesNeverMatchAsciiNames) {
  // Dotless i, long s and the Kelvin sign stay apart from i, s and k.
  for (auto [odd, ascii] : {std::pair{char16_t(0x131), u'i'}, {char16_t(0x17F), u's'}, {char16_t(0x212A), u'k'}}) {
    EXPECT_FALSE(vesk::text::equalNoCase(odd, ascii));
    EXPECT_FALSE(vesk::text::equalNoCase(odd, char16_t(ascii - 0x20)));
  }
  EXPECT_TRUE(vesk::text::equalNoCase(0xE9, 0xC9));
  files::addFile(u"C:\\Data\\link.txt");
  EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\L\u0131NK.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(u"C:\\DATA\\LINK.TXT"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(MachineTest, VolumeInformation) {
  files::addVolume({u"\\\\srv\\share\\", u"\\Device\\Mup\\srv\\share", u"FAT32", u"Share", 7});
  char16_t name[16], fsName[16];
  DWORD serial = 0;
  ASSERT_TRUE(GetVolumeInformationW(u"c:\\", name, 16, &serial, nullptr, nullptr, fsName, 16));
  EXPECT_EQ(std::u16string(fsName), u"NTFS");
  ASSERT_TRUE(GetVolumeInformationW(u"\\\\SRV\\share\\", nullptr, 0, &serial, nullptr, nullptr, fsName, 16));
  EXPECT_EQ(std::u16string(fsName), u"FAT32");
  EXPECT_EQ(serial, 7u);
  EXPECT_FALSE(GetVolumeInformationW(u"C:", nullptr, 0, nullptr, nullptr, nullptr, fsName, 16));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(GetVolumeInformationW(u"C:\\", nullptr, 0, nullptr, nullptr, nullptr, fsName, 4));
  files::failVolumeInformation(1, ERROR_ACCESS_DENIED);
  EXPECT_FALSE(GetVolumeInformationW(u"C:\\", nullptr, 0, nullptr, nullptr, nullptr, fsName, 16));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(files::volumeInformationCalls(), 5u);
}

TEST_F(MachineTest, VersionBySizeField) {
  os::setVersion(5, 1, 2600);
  os::setServicePack(u"Service Pack 3", 3, 0);
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof(ex);
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 5u);
  EXPECT_EQ(ex.dwMinorVersion, 1u);
  EXPECT_EQ(ex.dwBuildNumber, 2600u);
  EXPECT_EQ(ex.wServicePackMajor, 3u);
  EXPECT_EQ(std::u16string(ex.szCSDVersion), u"Service Pack 3");

  OSVERSIONINFOW basic{};
  basic.dwOSVersionInfoSize = sizeof(basic);
  EXPECT_TRUE(GetVersionExW(&basic));
  basic.dwOSVersionInfoSize = 280;
  EXPECT_FALSE(GetVersionExW(&basic));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  os::failVersion(1, ERROR_ACCESS_DENIED);
  EXPECT_FALSE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(os::versionCalls(), 4u);
}

TEST_F(MachineTest, WindowsDirectory) {
  char16_t buffer[16];
  EXPECT_EQ(GetWindowsDirectoryW(buffer, 16), 10u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\Windows");
  os::setWindowsDirectory(u"D:\\WINNT");
  EXPECT_EQ(GetWindowsDirectoryW(buffer, 4), 9u);
  EXPECT_EQ(GetWindowsDirectoryW(buffer, 9), 8u);
  EXPECT_EQ(std::u16string(buffer), u"D:\\WINNT");
}

// The folder moves on after each call that read it; the n-th call fails with the error
// given (also none); every call counts.
TEST_F(MachineTest, WindowsDirectoryChangesAndFailures) {
  char16_t buffer[16];
  os::queueWindowsDirectories({u"D:\\A", u"E:\\B"});
  EXPECT_EQ(GetWindowsDirectoryW(buffer, 2), 11u) << "C:\\Windows, too small, still moves on";
  EXPECT_EQ(GetWindowsDirectoryW(buffer, 16), 4u);
  EXPECT_EQ(std::u16string(buffer), u"D:\\A");
  EXPECT_EQ(GetWindowsDirectoryW(buffer, 16), 4u);
  EXPECT_EQ(std::u16string(buffer), u"E:\\B");
  EXPECT_EQ(GetWindowsDirectoryW(buffer, 16), 4u);
  EXPECT_EQ(std::u16string(buffer), u"E:\\B");

  os::failWindowsDirectory(2, ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetWindowsDirectoryW(buffer, 16), 4u);
  SetLastError(0);
  EXPECT_EQ(GetWindowsDirectoryW(buffer, 16), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  os::failWindowsDirectory(1, ERROR_SUCCESS);
  SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetWindowsDirectoryW(buffer, 16), 0u);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(GetWindowsDirectoryW(buffer, 16), 4u);
  EXPECT_EQ(os::windowsDirectoryCalls(), 8u);
}

BOOL askWow64() {
  HMODULE kernel = GetModuleHandleW(u"kernel32");
  FARPROC proc = GetProcAddress(kernel, "IsWow64Process");
  if (!proc) return -1;
  auto isWow64 = reinterpret_cast<IsWow64ProcessFunction>(reinterpret_cast<void*>(proc));
  BOOL wow64 = 2;
  if (!isWow64(INVALID_HANDLE_VALUE, &wow64)) return -2;
  return wow64;
}

TEST_F(MachineTest, IsWow64ThroughTheProcedureTable) {
  EXPECT_EQ(askWow64(), FALSE);
  os::setWow64(true);
  EXPECT_EQ(askWow64(), TRUE);
  os::failIsWow64Process(ERROR_ACCESS_DENIED);
  EXPECT_EQ(askWow64(), -2);
  os::removeIsWow64Process();
  EXPECT_EQ(askWow64(), -1);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(os::procAddressCalls("IsWow64Process"), 4u);
  EXPECT_EQ(os::isWow64ProcessCalls(), 3u);
  EXPECT_EQ(os::moduleHandleCalls(), 4u);
  EXPECT_EQ(GetModuleHandleW(u"user32"), nullptr);
  EXPECT_NE(GetModuleHandleW(u"KERNEL32.DLL"), nullptr);
}

// ---- product services ----

struct Text : product::TextOut {
  product::result_t Assign(const char16_t* text, uint32_t length) override {
    value.assign(text, length);
    ++calls;
    return 0;
  }
  std::u16string value;
  int calls = 0;
};

template <class I>
I* fetch(product::iid_t iid, uint32_t key) {
  void* out = nullptr;
  EXPECT_EQ(orusim::locator().GetInterface(iid, key, &out), 0u);
  return static_cast<I*>(out);
}

TEST_F(MachineTest, FileNameMapperConvertsOverTheVolumes) {
  files::addVolume({u"D:\\", u"\\Device\\HarddiskVolume5", u"NTFS", u"", 0});
  auto* mapper = fetch<product::IFileNameMapper>(product::IFileNameMapper::iid, product::IFileNameMapper::locatorKey);
  ASSERT_NE(mapper, nullptr);
  EXPECT_EQ(productsim::fileNameMapper().references(), 1u);

  struct Case {
    const char16_t* prefix;
    const char16_t* native;
  } toNative[] = {
      {u"C:\\", u"\\Device\\HarddiskVolume2\\"},
      {u"d:\\", u"\\Device\\HarddiskVolume5\\"},
      {u"\\\\?\\C:\\", u"\\Device\\HarddiskVolume2\\"},
      {u"\\\\srv\\share", u"\\Device\\Mup\\srv\\share"},
      {u"\\\\?\\UNC\\srv\\share", u"\\Device\\Mup\\srv\\share"},
  };
  for (auto& c : toNative) {
    Text out;
    EXPECT_EQ(mapper->Win32PrefixToNative(c.prefix, &out), 0u);
    EXPECT_EQ(out.value, c.native);
  }
  Text none;
  EXPECT_EQ(mapper->Win32PrefixToNative(u"E:\\", &none), 0x8000004Cu);
  EXPECT_EQ(none.calls, 0);

  Text user;
  EXPECT_EQ(mapper->KernelFileName2UserFileName(u"\\Device\\HarddiskVolume2\\Windows\\a.exe", &user), 0u);
  EXPECT_EQ(user.value, u"C:\\Windows\\a.exe");
  EXPECT_EQ(mapper->KernelFileName2UserFileName(u"\\device\\mup\\srv\\s\\f", &user), 0u);
  EXPECT_EQ(user.value, u"\\\\srv\\s\\f");
  EXPECT_EQ(mapper->KernelFileName2UserFileName(u"\\Device\\HarddiskVolume22\\x", &user), 0x8000004Cu);

  productsim::fileNameMapper().failFor(u"C:\\", 0x80000041);
  EXPECT_EQ(mapper->Win32PrefixToNative(u"C:\\", &user), 0x80000041u);
  EXPECT_EQ(productsim::fileNameMapper().prefixToNativeCalls().size(), 7u);
  EXPECT_EQ(productsim::fileNameMapper().kernelToUserCalls().size(), 3u);
  mapper->Release();
  EXPECT_EQ(productsim::fileNameMapper().references(), 0u);
}

TEST_F(MachineTest, EnvironmentExpanderOverTheMachine) {
  auto* expander = fetch<product::IEnvironmentExpander>(product::IEnvironmentExpander::iid, 0);
  ASSERT_NE(expander, nullptr);
  environment::set(u"ProgramFiles", u"C:\\PF");
  Text out;
  EXPECT_EQ(expander->ExpandEnvironmentVars(u"%programfiles%\\x", &out), 0u);
  EXPECT_EQ(out.value, u"C:\\PF\\x");
  productsim::environmentExpander().failFor(u"%bad%", 0x8000004B);
  EXPECT_EQ(expander->ExpandEnvironmentVars(u"%bad%", &out), 0x8000004Bu);
  EXPECT_EQ(productsim::environmentExpander().calls().size(), 2u);
  EXPECT_EQ(environment::expandCalls(), 0u);  // no Win32 call counted
  expander->Release();

  orusim::locator().failService(product::IEnvironmentExpander::iid, 0x80000001);
  void* refused = nullptr;
  EXPECT_EQ(orusim::locator().GetInterface(product::IEnvironmentExpander::iid, 0, &refused), 0x80000001u);
}

}  // namespace

namespace {

// The simulated Windows folds exactly as the system's own table does.
TEST(CaseTableAgreement, PlatformTableMatchesTheSystemTable) {
  int mismatches = 0;
  for (uint32_t u = 0; u < 0x10000; ++u) {
    char16_t c = char16_t(u);
    if (vesk::text::toUpper(c) != solvik::toUpperUnit(c) || vesk::text::toLower(c) != solvik::toLowerUnit(c)) {
      ADD_FAILURE() << std::hex << "U+" << u << " upper " << uint32_t(vesk::text::toUpper(c)) << " vs "
                    << uint32_t(solvik::toUpperUnit(c)) << ", lower " << uint32_t(vesk::text::toLower(c)) << " vs "
                    << uint32_t(solvik::toLowerUnit(c));
      if (++mismatches > 40) break;
    }
  }
}

}  // namespace
