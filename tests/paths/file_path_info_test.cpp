// Path normalisation with and without a driver context, and the attribute cache.
#include "path_test.h"
#include "platform/windows/environment_control.h"
#include "platform/windows/files_control.h"
#include "utils/windows/helpers/driver_buffers.h"
#include "utils/windows/helpers/file_path_info.h"
#include "utils/windows/helpers/path_strings.h"

namespace {

using namespace solvik::vesk;
using pathtest::narrow;
using pathtest::str;

class FilePathInfoTest : public pathtest::PathTest {
 protected:
  std::u16string normalize(const char16_t* path, const void* context = nullptr) {
    FilePathInfo info(context, path);
    return str(info.getNormalizedPath());
  }
  DriverFileContext m_context = makeDriverFileContext();
};

struct Case {
  const char16_t* in;
  const char16_t* out;
};

TEST_F(FilePathInfoTest, CanonicalFormsWithoutContext) {
  winsim::files::addFile(u"C:\\Program Files\\a.exe");
  winsim::files::setShortName(u"C:\\Program Files", u"PROGRA~1");
  const Case cases[] = {
      {u"\\??\\c:\\windows\\system32\\drivers\\x.sys", u"C:\\WINDOWS\\SYSTEM32\\DRIVERS\\X.SYS"},
      {u"\\\\?\\UNC\\srv\\share\\a.txt", u"\\\\SRV\\SHARE\\A.TXT"},
      {u"\\\\?\\\\\\c:\\x", u"C:\\X"},  // the backslashes after the prefix go too
      {u"\\\\.\\c:\\x", u"\\\\C:\\X"},  // not an NT prefix: its "\." is a dot element
      {u"UNC\\srv\\x", u"\\\\SRV\\X"},
      {u"unc\\srv\\x", u"UNC\\SRV\\X"},  // case-sensitive
      {u"\\SystemRoot\\System32\\x.dll", u"C:\\WINDOWS\\SYSTEM32\\X.DLL"},
      {u"\\SYSTEMROOT\\x", u"C:\\WINDOWS\\X"},
      {u"\\SystemRootx", u"\\SYSTEMROOTX"},
      {u"%ProgramFiles%\\a.exe", u"C:\\PROGRAM FILES\\A.EXE"},
      {u"%nope%\\a", u"%NOPE%\\A"},
      {u"C:\\PROGRA~1\\a.exe", u"C:\\PROGRAM FILES\\A.EXE"},
      {u"C:\\PROGRA~1\\missing.exe", u"C:\\PROGRA~1\\MISSING.EXE"},  // no long name: the text stays
      {u"\\\\srv\\PROGRA~1", u"\\\\SRV\\PROGRA~1"},                   // shares keep short names
      {u"c:\\a\\.\\b\\..\\c\\\\d//e", u"C:\\A\\C\\D\\E"},
      {u"c:\\x\\caf\u00e9", u"C:\\X\\CAF\u00e9"},  // ASCII only without a context
      {u"\\\\globalroot\\x", u"\\\\GLOBALROOT\\X"},
      {u"", u""},
  };
  for (auto& c : cases) EXPECT_EQ(normalize(c.in), c.out) << narrow(c.in);
}

TEST_F(FilePathInfoTest, DotElements) {
  const Case cases[] = {
      {u"\\a\\.\\b", u"\\A\\B"},
      {u"\\a\\.\\.\\b", u"\\A\\B"},
      {u"\\a\\b\\..\\c", u"\\A\\C"},
      {u"\\a\\..\\c", u"\\A\\C"},  // the element starts the text: only "\.." goes
      {u"a\\..\\b", u"A\\B"},
      {u"\\\\a\\..\\c", u"\\\\A\\C"},  // its backslash is the second character
      {u"c:\\..\\x", u"C:\\X"},
      {u"\\x\\a\\...\\c", u"\\X\\C"},
      {u"\\a\\b\\..\\..\\c", u"\\A\\C"},
      {u"c:\\a\\b\\c\\..\\..\\d", u"C:\\A\\D"},
      {u"\\.\\x", u"\\X"},
      {u"\\a\\..\\", u"\\A\\"},
      {u"\\a\\.hidden", u"\\A\\.HIDDEN"},
      {u"\\a\\b\\..", u"\\A\\B\\.."},
      {u"\\a\\b.\\c", u"\\A\\B.\\C"},
      {u"c:/a/./b", u"C:\\A\\.\\B"},  // slashes turn into backslashes only afterwards
  };
  for (auto& c : cases) EXPECT_EQ(normalize(c.in), c.out) << narrow(c.in);
}

TEST_F(FilePathInfoTest, BackslashRuns) {
  const Case cases[] = {
      {u"c:\\a\\\\b", u"C:\\A\\B"},
      {u"c:\\a\\\\\\\\b\\\\", u"C:\\A\\B\\"},
      {u"\\\\srv\\\\share", u"\\\\SRV\\SHARE"},
      {u"\\\\\\server\\share", u"\\\\\\SERVER\\SHARE"},  // its only pair is the start
      {u"\\\\\\server\\\\share", u"\\\\SERVER\\SHARE"},
      {u"\\\\\\\\srv", u"\\\\SRV"},  // a second pair at the third character
      {u"\\\\srv\\share\\", u"\\\\SRV\\SHARE\\"},
      {u"x//y", u"X\\Y"},
      {u"\\\\srv//share", u"\\\\SRV\\SHARE"},
      {u"a\\\\", u"A\\"},
      {u"\\\\", u"\\\\"},
  };
  for (auto& c : cases) EXPECT_EQ(normalize(c.in), c.out) << narrow(c.in);
}

TEST_F(FilePathInfoTest, DriverContextForms) {
  const Case cases[] = {
      {u"c:\\caf\u00e9\\\u0444", u"C:\\CAF\u00c9\\\u0424"},  // every letter through the case table
      {u"\\\\globalroot\\device\\x", u"\\GLOBALROOT\\DEVICE\\X"},
      {u"\\\\GLOBALROOTX", u"\\GLOBALROOTX"},  // only the first 12 characters take part
      {u"\\\\globalroo", u"\\\\GLOBALROO"},
  };
  for (auto& c : cases) EXPECT_EQ(normalize(c.in, &m_context), c.out) << narrow(c.in);
  EXPECT_EQ(winsim::files::charUpperCalls(), 4u);

  // CharUpperW handing back another buffer: ASCII only.
  winsim::files::setCharUpperReturnsOther(true);
  EXPECT_EQ(normalize(u"c:\\caf\u00e9", &m_context), u"C:\\CAF\u00e9");
}

TEST_F(FilePathInfoTest, FailedExpansionLeavesTheText) {
  winsim::environment::failExpand(1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(normalize(u"%windir%\\x"), u"%WINDIR%\\X");
  winsim::environment::failExpand(1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(normalize(u"\\systemroot\\x"), u"\\SYSTEMROOT\\X");
}

TEST_F(FilePathInfoTest, ComputedOnceAndAttributesCached) {
  winsim::files::addFile(u"C:\\Windows\\notepad.exe", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  FilePathInfo info(nullptr, u"%windir%\\notepad.exe");
  const char16_t* first = info.getNormalizedPath();
  EXPECT_EQ(info.getNormalizedPath(), first);
  uint32_t expansions = winsim::environment::expandCalls();
  EXPECT_EQ(info.getAttributes(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(info.getAttributes(), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(winsim::environment::expandCalls(), expansions);
  ASSERT_EQ(winsim::files::attributeQueries().size(), 1u);
  EXPECT_EQ(winsim::files::attributeQueries()[0], u"C:\\WINDOWS\\NOTEPAD.EXE");

  EXPECT_TRUE(info.reset(&m_context, u"c:\\missing"));
  EXPECT_EQ(info.driverContext(), &m_context);
  EXPECT_EQ(str(info.sourcePath()), u"c:\\missing");
  EXPECT_EQ(info.getAttributes(), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(info.getAttributes(), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(winsim::files::attributeQueries().size(), 2u);
}

TEST_F(FilePathInfoTest, NoPath) {
  FilePathInfo info;
  EXPECT_EQ(info.getNormalizedPath(), nullptr);
  EXPECT_EQ(info.getAttributes(), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(winsim::files::attributeQueries().empty());
}

TEST_F(FilePathInfoTest, NoMemoryGivesNullNeverAThrowOrALeak) {
  winsim::files::addFile(u"C:\\Program Files\\a.exe");
  winsim::files::setShortName(u"C:\\Program Files", u"PROGRA~1");
  const char16_t* path = u"\\??\\UNC\\..\\SystemRoot\\..\\C:\\PROGRA~1\\%nope%\\..\\a.exe";
  std::u16string full = normalize(path, &m_context);
  bool sawFailure = false;
  for (uint32_t n = 1; n < 30; ++n) {
    int64_t before = pathtest::liveArrays();
    {
      pathtest::failArrayAllocation(n);
      FilePathInfo info(&m_context, path);
      const char16_t* result = info.getNormalizedPath();
      pathtest::failArrayAllocation(0);
      if (result == nullptr)
        sawFailure = true;
      else
        EXPECT_EQ(str(result), full) << n;
    }
    EXPECT_EQ(pathtest::liveArrays(), before) << n;
  }
  EXPECT_TRUE(sawFailure);
}

TEST_F(FilePathInfoTest, WideStringRoutines) {
  namespace ps = path_strings;
  EXPECT_EQ(ps::length(nullptr), 0u);
  EXPECT_EQ(ps::compareN(u"abc", u"abd", 2), 0);
  EXPECT_LT(ps::compareN(u"abc", u"abd", 3), 0);
  EXPECT_GT(ps::compareN(u"abc", nullptr, 3), 0);
  EXPECT_GT(ps::compareN(nullptr, u"abc", 3), 0);
  EXPECT_EQ(str(ps::find(u"a\\b~c", u"~c")), u"~c");
  EXPECT_EQ(ps::find(u"abc", u"x"), nullptr);
  EXPECT_EQ(ps::compareFirst12NoCase(u"\\SystemRoot\\x", u"\\systemroot\\"), 0);
  EXPECT_NE(ps::compareFirst12NoCase(u"\\System", u"\\systemroot\\"), 0);
  EXPECT_TRUE(ps::isUncLike(u"\\\\x"));
  EXPECT_TRUE(ps::isUncLike(u"UNC\\x"));
  EXPECT_FALSE(ps::isUncLike(u"unc\\x"));
  EXPECT_FALSE(ps::isUncLike(u"\\"));
  EXPECT_EQ(str(ps::skipNtPrefix(u"\\??\\\\c:")), u"c:");
  EXPECT_EQ(str(ps::skipNtPrefix(u"\\?")), u"\\?");
  EXPECT_EQ(ps::duplicate(nullptr), nullptr);
  EXPECT_EQ(ps::concatenate(nullptr, u"x"), nullptr);
  pathtest::Text joined = ps::concatenate(ps::duplicate(u"ab"), u"cd");
  EXPECT_EQ(str(joined.get()), u"abcd");
  pathtest::Text held = ps::duplicate(u"!\\??\\C:\\B");
  EXPECT_FALSE(ps::stripPrefix(&held, u"\\??\\"));
  EXPECT_TRUE(ps::stripPrefix(&held, u"!\\??\\"));
  EXPECT_EQ(str(held.get()), u"C:\\B");
}

TEST_F(FilePathInfoTest, LongPathNameFallsBackToTheInput) {
  pathtest::Text same = path_strings::longPathName(u"C:\\NOPE~1");
  EXPECT_EQ(str(same.get()), u"C:\\NOPE~1");
  // A long name past the first buffer of 512 characters is asked for again.
  std::u16string deep = u"C:\\" + std::u16string(600, u'd');
  winsim::files::addFile(deep + u"\\f.txt");
  winsim::files::setShortName(deep, u"DDDDDD~1");
  pathtest::Text longer = path_strings::longPathName(u"C:\\DDDDDD~1\\f.txt");
  EXPECT_EQ(str(longer.get()), deep + u"\\f.txt");
  EXPECT_EQ(winsim::files::longPathCalls(), 3u);
}

}  // namespace
