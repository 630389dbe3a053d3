// Folder masks: the Windows-directory mask as the categorizer builds it, absolute and
// relative masks, and the name part.
#include <string>

#include "logic/categorizer/path_mask.h"
#include "names_test.h"
#include "solvik/common/helpers/text_match.h"
#include "support/vesk_test.h"

namespace {

using namestest::printable;
using solvik::vesk::appendPathComponent;
using solvik::vesk::matchPathMask;

class PathMaskTest : public vesktest::VeskTest {};

// The folder, "\*", lower case, backslashes only.
std::u16string windowsDirectoryMask(std::u16string folder) {
  appendPathComponent(folder, u"*");
  solvik::toLowerPath(folder);
  return folder;
}

TEST_F(PathMaskTest, AppendPathComponentAddsOneSeparator) {
  struct Case {
    std::u16string path;
    std::u16string_view component;
    std::u16string_view joined;
  };
  const Case cases[] = {
      {u"C:\\Windows", u"*", u"C:\\Windows\\*"},
      {u"C:\\Windows\\", u"*", u"C:\\Windows\\*"},
      {u"C:/Windows/", u"*", u"C:/Windows/*"},
      {u"C:\\", u"a.exe", u"C:\\a.exe"},
      {u"", u"*", u"\\*"},
  };
  for (Case c : cases) {
    appendPathComponent(c.path, c.component);
    EXPECT_EQ(c.path, c.joined);
  }
  EXPECT_EQ(windowsDirectoryMask(u"C:/WINDOWS"), u"c:\\windows\\*");
}

struct MaskCase {
  std::u16string_view mask;
  std::u16string_view path;
  bool matches;
};

void PrintTo(const MaskCase& c, std::ostream* os) {
  *os << '"' << printable(c.mask) << "\" against \"" << printable(c.path) << '"';
}

class MatchPathMask : public PathMaskTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(MatchPathMask, Matches) { EXPECT_EQ(matchPathMask(GetParam().mask, GetParam().path), GetParam().matches); }

INSTANTIATE_TEST_SUITE_P(
    WindowsDirectory, MatchPathMask,
    ::testing::Values(
        // Inside, and any folder below, whatever the case.
        MaskCase{u"c:\\windows\\*", u"C:\\Windows\\notepad.exe", true},
        MaskCase{u"c:\\windows\\*", u"C:\\WINDOWS\\System32\\drivers\\etc\\x.sys", true},
        MaskCase{u"c:\\windows\\*", u"c:\\windows\\SysWOW64\\cmd.exe", true},
        MaskCase{u"c:\\windows\\*", u"C:\\Windows\\", true},
        // The folder itself, a folder that only begins the same, another drive.
        MaskCase{u"c:\\windows\\*", u"C:\\Windows", false},
        MaskCase{u"c:\\windows\\*", u"C:\\WindowsApps\\x.exe", false},
        MaskCase{u"c:\\windows\\*", u"C:\\Program Files\\Windows\\x.exe", false},
        MaskCase{u"c:\\windows\\*", u"D:\\Windows\\notepad.exe", false},
        MaskCase{u"c:\\windows\\*", u"x.exe", false},
        // The folder is compared unit by unit without case: no '/' for '\'.
        MaskCase{u"c:\\windows\\*", u"C:/Windows/notepad.exe", false},
        // An empty path, or an empty mask (no Windows folder), matches nothing.
        MaskCase{u"c:\\windows\\*", u"", false}, MaskCase{u"", u"C:\\Windows\\notepad.exe", false},
        MaskCase{u"", u"notepad.exe", false}));

INSTANTIATE_TEST_SUITE_P(
    Masks, MatchPathMask,
    ::testing::Values(
        // Absolute forms: "X:\", "X:/", "\\server\".
        MaskCase{u"c:/windows/*", u"C:/Windows/x.exe", true},
        MaskCase{u"\\\\srv\\share\\*", u"\\\\SRV\\Share\\dir\\x.exe", true},
        MaskCase{u"\\\\srv\\share\\*", u"\\\\srv2\\share\\x.exe", false},
        // An absolute folder compares only up to its first wildcard.
        MaskCase{u"c:\\users\\*\\appdata\\*", u"C:\\Users\\Ann\\Desktop\\x.exe", true},
        MaskCase{u"c:\\us?rs\\x\\*", u"C:\\Users\\y\\x.exe", true},
        MaskCase{u"c:\\users\\*\\appdata\\*", u"D:\\Users\\Ann\\AppData\\x.exe", false},
        // Relative: the folder at the start of the path's or after a separator.
        MaskCase{u"system32\\*.exe", u"C:\\Windows\\System32\\cmd.exe", true},
        MaskCase{u"system32\\*.exe", u"system32\\cmd.exe", true},
        MaskCase{u"system32\\*.exe", u"C:\\Windows\\MySystem32\\cmd.exe", false},
        MaskCase{u"system32\\*.exe", u"C:\\asystem32\\system32\\cmd.exe", true},
        MaskCase{u"system32\\*.exe", u"C:\\Windows\\System32\\cmd.dll", false},
        MaskCase{u"windows\\system32\\*", u"C:\\Windows\\System32\\x", true},
        MaskCase{u"c:windows\\*", u"c:windows\\x.exe", true},
        MaskCase{u"c:windows\\*", u"d:\\c:windows\\x.exe", true},
        // A mask folder longer than the path's never matches.
        MaskCase{u"c:\\windows\\system32\\*", u"C:\\Windows\\x.exe", false},
        MaskCase{u"windows\\system32\\*", u"C:\\x\\Windows\\", false},
        // Names: no folder, "*", "*.*" (a name without a dot too), an empty name, wildcards.
        MaskCase{u"*.exe", u"C:\\any\\where\\setup.EXE", true},
        MaskCase{u"*.exe", u"C:\\any\\where\\setup.exe.txt", false},
        MaskCase{u"c:\\tools\\*.*", u"C:\\Tools\\README", true},
        MaskCase{u"c:\\tools\\", u"C:\\Tools\\anything.bin", true},
        MaskCase{u"c:\\tools\\?.exe", u"C:\\Tools\\a.exe", true},
        MaskCase{u"c:\\tools\\?.exe", u"C:\\Tools\\ab.exe", false},
        MaskCase{u"c:\\tools\\setup.exe", u"C:\\TOOLS\\SETUP.EXE", true},
        MaskCase{u"c:\\tools\\setup.exe", u"C:\\Tools\\sub\\setup.exe", true},
        MaskCase{u"notepad.exe", u"C:\\Windows\\notepad.exe", true},
        // Non-ASCII folders compare without case through the system's table.
        MaskCase{u"c:\\\u00E9t\u00E9\\*", u"C:\\\u00C9T\u00C9\\x", true},
        MaskCase{u"c:\\\u0434\u043E\u043A\\*", u"C:\\\u0414\u041E\u041A\\x", true}));

TEST_F(PathMaskTest, OutsidePathsAreReadSafely) {
  using namespace std::string_view_literals;
  const std::u16string mask = windowsDirectoryMask(u"C:\\Windows");
  EXPECT_TRUE(matchPathMask(mask, u"C:\\Windows\\\0\xD800"sv));
  EXPECT_FALSE(matchPathMask(mask, u"C:\\Win\0dows\\x"sv));
  std::u16string deep = u"C:\\Windows";
  while (deep.size() < 0x10000) deep += u"\\\xDBFF";
  EXPECT_TRUE(matchPathMask(mask, deep));
  EXPECT_TRUE(matchPathMask(u"\xDBFF\\*", deep.substr(10)));
  EXPECT_TRUE(matchPathMask(u"\xDBFF\\\xDBFF\\*", deep));
  EXPECT_FALSE(matchPathMask(u"\xDBFE\\*", deep));
}

}  // namespace
