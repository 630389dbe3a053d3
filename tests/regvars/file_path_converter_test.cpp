// Placeholder expansion, Win32 to native conversion with its prefix cache, native to
// Win32, and where a path's volume prefix ends.
#include <string>
#include <thread>
#include <vector>

#include "platform/oru/control.h"
#include "platform/product/control_files.h"
#include "platform/windows/files_control.h"
#include "platform/windows/registry_control.h"
#include "solvik/common/oru/result_codes.h"
#include "support/vesk_test.h"
#include "utils/windows/helpers/file_path_converter.h"
#include "utils/windows/helpers/split_volume_prefix.h"

namespace {

using solvik::vesk::FilePathConverter;
using solvik::vesk::SplitVolumePrefix;

std::u16string text(const oru::wstring_t& s) { return std::u16string(s.data(), s.size()); }
std::string narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

constexpr const char* kPrefix = "vesk\t[solvik::vesk::FilePathConverter::ExpandEnvVariables] ";

class FilePathConverterTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    winsim::registry::setString(u"HKLM\\Software\\X", u"Path", u"C:\\Tools");
    // Root itself contains an environment variable, so a path through it needs the registry step
    // and then the environment step.
    winsim::registry::setString(u"HKLM\\Software\\X", u"Root", u"%SystemRoot%\\x", REG_EXPAND_SZ);
  }
  void TearDown() override {
    // The converter goes first, so the counts check that it released the mapper and the expander.
    // They are read before the base class tears down.
    m_converter.reset();
    EXPECT_EQ(productsim::fileNameMapper().references(), 0u);
    EXPECT_EQ(productsim::environmentExpander().references(), 0u);
    VeskTest::TearDown();
  }

  // Created on first use because the constructor already asks for the file mapper; a test can make
  // that service fail beforehand.
  FilePathConverter& converter() {
    if (!m_converter)
      m_converter = std::make_unique<FilePathConverter>(&orusim::locator(), &productsim::environmentExpander());
    return *m_converter;
  }

  // Texts of the component-framework tracer's records at one level.
  static std::vector<std::string> records(uint32_t level) {
    // The tests read level 500 for expansion steps and failed splits, and 300 for trouble with the
    // mapper.
    std::vector<std::string> out;
    for (auto& r : orusim::tracer().records())
      if (r.level == level) out.push_back(r.bytes);
    return out;
  }
  // Builds the line expected for a failed step: the expression, the code as eight hex digits and
  // the framework's text for it, so 1 appears as 0x00000001.
  static std::string failedCall(const char* expression, uint32_t code) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08x", code);
    return std::string(kPrefix) + expression + ", result = " + hex + " (" +
           narrow(std::u16string_view(oru::GetAnyResultCodeText(code))) + ")";
  }

  std::unique_ptr<FilePathConverter> m_converter;
};

TEST_F(FilePathConverterTest, RegistryVariableThenEnvironment) {
  oru::wstring_t out;
  // The part between the percent signs is a key and, after the caret, a value name. It is replaced
  // by %SystemRoot%\x, the expander receives %SystemRoot%\x\bin\a.exe, and that becomes
  // C:\Windows\x\bin\a.exe.
  ASSERT_TRUE(converter().ExpandEnvVariables(oru::wstring_t(u"%HKLM\\Software\\X^Root%\\bin\\a.exe"), out));
  EXPECT_EQ(text(out), u"C:\\Windows\\x\\bin\\a.exe");
  EXPECT_EQ(productsim::environmentExpander().calls(), std::vector<std::u16string>{u"%SystemRoot%\\x\\bin\\a.exe"});
  EXPECT_TRUE(records(500).empty());
  EXPECT_EQ(traceTexts(400).back(), "vesk\tExpanded path (C:\\Windows\\x\\bin\\a.exe)");
}

// The registry step answers 1 when the text holds no registry variable. That is logged like a
// failure, but the environment step still runs and the result is true.
TEST_F(FilePathConverterTest, TextWithoutRegistryVariableLogsTheRegistryStepsAnswer) {
  oru::wstring_t out;
  ASSERT_TRUE(converter().ExpandEnvVariables(oru::wstring_t(u"%ProgramFiles%\\Tool"), out));
  EXPECT_EQ(text(out), u"C:\\Program Files\\Tool");
  EXPECT_EQ(records(500), std::vector<std::string>{failedCall(
                              "ExpandRegistryVariable(expandedKeyPath, expandedKeyPath) call failed", 1)});
}

// A failing expander does not fail the whole call: it returns true, and the output holds the text
// as the registry step left it, with %SystemRoot% unexpanded. A caller cannot tell the difference
// from the return value alone.
TEST_F(FilePathConverterTest, FailedExpanderLeavesTheRegistryExpandedCopy) {
  productsim::environmentExpander().failFor(u"%SystemRoot%\\x\\bin", 0x8000004B);
  oru::wstring_t out(u"before");
  ASSERT_TRUE(converter().ExpandEnvVariables(oru::wstring_t(u"%HKLM\\Software\\X^Root%\\bin"), out));
  EXPECT_EQ(text(out), u"%SystemRoot%\\x\\bin");
  EXPECT_EQ(records(500),
            std::vector<std::string>{failedCall(
                "m_environment->ExpandEnvironmentVars(expandedKeyPath.c_str(), destPath) call failed", 0x8000004B)});
  EXPECT_EQ(traceTexts(400).back(), "vesk\tExpanded path (%SystemRoot%\\x\\bin)");
}

TEST_F(FilePathConverterTest, EmptyPathIsFalseAndLeavesEverythingAlone) {
  oru::wstring_t out(u"untouched");
  EXPECT_FALSE(converter().ExpandEnvVariables(oru::wstring_t(), out));
  EXPECT_EQ(text(out), u"untouched");
  EXPECT_TRUE(orusim::tracer().records().empty());
  EXPECT_TRUE(traceTexts().empty());
}

// Source and target are one object here, so the target must not be cleared or written before the
// source has been read.
TEST_F(FilePathConverterTest, ExpandIntoTheSameString) {
  oru::wstring_t path(u"%HKLM\\Software\\X^Root%\\bin");
  ASSERT_TRUE(converter().ExpandEnvVariables(path, path));
  EXPECT_EQ(text(path), u"C:\\Windows\\x\\bin");
}

TEST_F(FilePathConverterTest, PrefixIsAskedOncePerSpellingUntilTheCacheIsCleared) {
  auto& mapper = productsim::fileNameMapper();
  oru::wstring_t out;
  ASSERT_TRUE(converter().ConvertFilePathToNative(oru::wstring_t(u"C:\\Windows\\a.exe"), out));
  EXPECT_EQ(text(out), u"\\Device\\HarddiskVolume2\\Windows\\a.exe");
  EXPECT_EQ(mapper.prefixToNativeCalls(), std::vector<std::u16string>{u"C:\\"});

  ASSERT_TRUE(converter().ConvertFilePathToNative(oru::wstring_t(u"C:\\Temp\\b"), out));
  EXPECT_EQ(text(out), u"\\Device\\HarddiskVolume2\\Temp\\b");
  EXPECT_EQ(mapper.prefixToNativeCalls().size(), 1u) << "the cached prefix is used";

  ASSERT_TRUE(converter().ConvertFilePathToNative(oru::wstring_t(u"c:\\x"), out));
  EXPECT_EQ(text(out), u"\\Device\\HarddiskVolume2\\x");
  EXPECT_EQ(mapper.prefixToNativeCalls(), (std::vector<std::u16string>{u"C:\\", u"c:\\"})) << "another key";

  converter().clearPrefixCache();
  ASSERT_TRUE(converter().ConvertFilePathToNative(oru::wstring_t(u"C:\\y"), out));
  EXPECT_EQ(mapper.prefixToNativeCalls(), (std::vector<std::u16string>{u"C:\\", u"c:\\", u"C:\\"}));
}

TEST_F(FilePathConverterTest, ConvertIntoTheSameString) {
  oru::wstring_t path(u"C:\\Windows\\a.exe");
  ASSERT_TRUE(converter().ConvertFilePathToNative(path, path));
  EXPECT_EQ(text(path), u"\\Device\\HarddiskVolume2\\Windows\\a.exe");
  ASSERT_TRUE(converter().ConvertFilePathToWin32(path, path));
  EXPECT_EQ(text(path), u"C:\\Windows\\a.exe");
}

// For a share the prefix ends before the separator, so the suffix begins with it: \dir\f. The
// check leaves open what the mapper makes of the prefix.
TEST_F(FilePathConverterTest, UncPrefixGoesToTheMapperWhole) {
  oru::wstring_t out;
  ASSERT_TRUE(converter().ConvertFilePathToNative(oru::wstring_t(u"\\\\?\\UNC\\srv\\share\\dir\\f"), out));
  EXPECT_EQ(productsim::fileNameMapper().prefixToNativeCalls(), std::vector<std::u16string>{u"\\\\?\\UNC\\srv\\share"});
  EXPECT_TRUE(text(out).ends_with(u"\\dir\\f")) << narrow(text(out));
}

TEST_F(FilePathConverterTest, PathsWithoutVolumeCannotBeConverted) {
  // None of these names a full volume prefix: C:x has no separator after the colon, which makes it
  // relative to the current directory of that drive.
  for (const char16_t* path : {u"relative\\x", u"\\dir\\x", u"C:x"}) {
    orusim::tracer().clearRecords();
    oru::wstring_t out(u"untouched");
    EXPECT_FALSE(converter().ConvertFilePathToNative(oru::wstring_t(path), out));
    EXPECT_EQ(text(out), u"untouched");
    EXPECT_EQ(records(500), std::vector<std::string>{"vesk\tFailed to split path '" + narrow(path) +
                                                     "' to prefix and suffix"});
  }
  // The split fails before the mapper is involved.
  EXPECT_TRUE(productsim::fileNameMapper().prefixToNativeCalls().empty());
  oru::wstring_t out;
  EXPECT_FALSE(converter().ConvertFilePathToNative(oru::wstring_t(), out));
}

TEST_F(FilePathConverterTest, MapperFailureIsLoggedAndNotCached) {
  productsim::fileNameMapper().failFor(u"D:\\", 0x8000004C);
  oru::wstring_t out;
  EXPECT_FALSE(converter().ConvertFilePathToNative(oru::wstring_t(u"D:\\a"), out));
  EXPECT_EQ(records(300), std::vector<std::string>{"vesk\tFailed to convert Win32 path to native, error=0x8000004c"});
  // Code 0 lifts the failure. The same path then reaches the mapper a second time, which it would
  // not do if the failed answer had been stored.
  productsim::fileNameMapper().failFor(u"D:\\", 0);
  winsim::files::addVolume({u"D:\\", u"\\Device\\HarddiskVolume3", u"NTFS", u"", 0});
  ASSERT_TRUE(converter().ConvertFilePathToNative(oru::wstring_t(u"D:\\a"), out));
  EXPECT_EQ(text(out), u"\\Device\\HarddiskVolume3\\a");
  EXPECT_EQ(productsim::fileNameMapper().prefixToNativeCalls().size(), 2u);
}

// Two equal conversions have to make two mapper calls; the prefix cache serves the other direction
// only.
TEST_F(FilePathConverterTest, NativeToWin32IsNeverCached) {
  oru::wstring_t out;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(converter().ConvertFilePathToWin32(oru::wstring_t(u"\\Device\\HarddiskVolume2\\a"), out));
    EXPECT_EQ(text(out), u"C:\\a");
  }
  EXPECT_EQ(productsim::fileNameMapper().kernelToUserCalls().size(), 2u);
  productsim::fileNameMapper().failKernelToUser(0x8000004C);
  EXPECT_FALSE(converter().ConvertFilePathToWin32(oru::wstring_t(u"\\Device\\HarddiskVolume9\\a"), out));
  EXPECT_EQ(records(300), std::vector<std::string>{"vesk\tFailed to convert native path to Win32, error=0x8000004c"});
  productsim::fileNameMapper().failKernelToUser(0);
  EXPECT_FALSE(converter().ConvertFilePathToWin32(oru::wstring_t(), out));
}

TEST_F(FilePathConverterTest, WithoutMapperEveryConversionIsFalseWithoutALineOfItsOwn) {
  // This has to precede converter(), whose constructor looks the mapper up. The missing service is
  // reported there once, and later conversions fail silently.
  orusim::locator().failService(product::IFileNameMapper::iid, 0x8000004C);
  FilePathConverter& c = converter();
  EXPECT_EQ(records(300), std::vector<std::string>{"vesk\tFilePathConverter: no file mapper, error=0x8000004c"});
  orusim::tracer().clearRecords();
  oru::wstring_t out;
  EXPECT_FALSE(c.ConvertFilePathToNative(oru::wstring_t(u"C:\\a"), out));
  EXPECT_FALSE(c.ConvertFilePathToWin32(oru::wstring_t(u"\\Device\\HarddiskVolume2\\a"), out));
  EXPECT_TRUE(orusim::tracer().records().empty());
  // Expansion does not need the mapper.
  EXPECT_TRUE(c.ExpandEnvVariables(oru::wstring_t(u"%HKLM\\Software\\X^Path%"), out));
  EXPECT_EQ(text(out), u"C:\\Tools");
}

TEST_F(FilePathConverterTest, ThreadsShareTheCache) {
  winsim::files::addVolume({u"D:\\", u"\\Device\\HarddiskVolume3", u"NTFS", u"", 0});
  FilePathConverter& c = converter();
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // Even and odd threads start on different drives and then alternate, so both prefixes are
        // looked up and stored concurrently.
        bool onC = (i + t) % 2 == 0;
        oru::wstring_t out;
        if (!c.ConvertFilePathToNative(oru::wstring_t(onC ? u"C:\\f" : u"D:\\f"), out) ||
            text(out) != (onC ? u"\\Device\\HarddiskVolume2\\f" : u"\\Device\\HarddiskVolume3\\f"))
          ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // Threads that miss at the same moment may each ask the mapper before one has stored the answer,
  // so the bound is 4 threads * 2 prefixes = 8, not 2.
  EXPECT_LE(productsim::fileNameMapper().prefixToNativeCalls().size(), 8u) << "at most one miss per thread and prefix";
}

struct SplitCase {
  const char* name;
  std::u16string path;
  std::u16string prefix;
};
// Shows the row's name in failure output instead of the raw bytes of the struct.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitVolumePrefixTest : public ::testing::TestWithParam<SplitCase> {};

// The function returns a pointer into its input. The prefix lies before it, and a result equal to
// begin means that the path names no volume.
TEST_P(SplitVolumePrefixTest, EndsWhereTheVolumeEnds) {
  const SplitCase& c = GetParam();
  const char16_t* begin = c.path.data();
  const char16_t* end = SplitVolumePrefix(begin, begin + c.path.size());
  EXPECT_EQ(std::u16string(begin, end), c.prefix);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SplitVolumePrefixTest,
    ::testing::Values(SplitCase{"Empty", u"", u""}, SplitCase{"Drive", u"C:\\Windows\\a", u"C:\\"},
                      SplitCase{"DriveSlash", u"c:/x", u"c:/"}, SplitCase{"DriveOnly", u"C:\\", u"C:\\"},
                      SplitCase{"DriveRelative", u"C:x", u""}, SplitCase{"TwoCharacters", u"C:", u""},
                      SplitCase{"Relative", u"relative\\x", u""}, SplitCase{"RootRelative", u"\\dir\\x", u""},
                      SplitCase{"OneSeparator", u"\\", u""},
                      SplitCase{"Share", u"\\\\server\\share\\dir\\f", u"\\\\server\\share"},
                      SplitCase{"ShareOnly", u"\\\\server\\share", u"\\\\server\\share"},
                      SplitCase{"ServerOnly", u"\\\\server", u"\\\\server"},
                      SplitCase{"ShareSlashes", u"//server/share/x", u"//server/share"},
                      SplitCase{"UncLong", u"\\\\?\\UNC\\srv\\share\\dir\\f", u"\\\\?\\UNC\\srv\\share"},
                      SplitCase{"UncShareOnly", u"\\\\?\\UNC\\srv\\share", u"\\\\?\\UNC\\srv\\share"},
                      SplitCase{"UncAlone", u"\\\\?\\UNC", u"\\\\?\\UNC"},
                      SplitCase{"UncCaseSensitive", u"\\\\?\\unc\\srv\\share\\x", u"\\\\?\\unc"},
                      SplitCase{"LongDrive", u"\\\\?\\C:\\Windows", u"\\\\?\\C:\\"},
                      SplitCase{"DeviceDrive", u"\\\\.\\C:\\x", u"\\\\.\\C:\\"},
                      SplitCase{"PhysicalDrive", u"\\\\.\\PhysicalDrive0", u"\\\\.\\PhysicalDrive0"},
                      SplitCase{"VolumeGuid", u"\\\\?\\Volume{1234}\\dir", u"\\\\?\\Volume{1234}"},
                      SplitCase{"TwoSeparators", u"\\\\", u"\\\\"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
