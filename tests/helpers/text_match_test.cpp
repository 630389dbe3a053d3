#include "solvik/common/helpers/text_match.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct WildcardCase {
  const char16_t* text;
  const char16_t* pattern;
  bool matches;
};

std::string narrow(const char16_t* s) {
  std::string out;
  for (; *s; ++s) {
    if (*s < 0x80) {
      out += static_cast<char>(*s);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(*s));
      out += buf;
    }
  }
  return out;
}

class MatchWildcard : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(MatchWildcard, MatchesTheWholeText) {
  const WildcardCase& c = GetParam();
  EXPECT_EQ(solvik::matchWildcard(c.text, c.pattern), c.matches)
      << "text \"" << narrow(c.text) << "\", pattern \"" << narrow(c.pattern) << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Table, MatchWildcard,
    ::testing::Values(
        // Separators match each other in either direction.
        WildcardCase{u"C:/Windows/Temp/setup.exe", u"C:\\Windows\\Temp\\*", true},
        WildcardCase{u"C:\\Windows\\Temp\\setup.exe", u"C:/Windows/Temp/*", true},
        WildcardCase{u"C:\\Windows\\Temp", u"C:\\Windows\\Temp\\*", false},
        // Letters match whatever their case, on either side.
        WildcardCase{u"C:\\WINDOWS\\TEMP\\SETUP.EXE", u"c:\\windows\\temp\\*", true},
        WildcardCase{u"c:\\windows\\temp\\a.exe", u"C:\\WINDOWS\\TEMP\\*", true},
        WildcardCase{u"C:\\Users\\\u00C9LODIE\\AppData\\Local\\Temp\\x", u"C:\\Users\\*\\AppData\\Local\\Temp\\*", true},
        WildcardCase{u"\u00E9t\u00E9", u"\u00C9T\u00C9", true},
        WildcardCase{u"\u00C9T\u00C9", u"\u00E9t\u00E9", true},
        WildcardCase{u"\u0434\u043E\u043A", u"\u0414\u041E\u041A", true},
        // Upper-casing one side only: the micro sign and mu share an upper case but
        // neither is the other's upper case.
        WildcardCase{u"\u00B5", u"\u03BC", false},
        WildcardCase{u"\u00B5", u"\u039C", true},
        // Look-alikes do not stand in for ASCII letters.
        WildcardCase{u"\u0131", u"I", false},
        WildcardCase{u"\u017Fystem", u"SYSTEM", false},
        // '?' is exactly one unit.
        WildcardCase{u"a.exe", u"?.exe", true},
        WildcardCase{u".exe", u"?.exe", false},
        WildcardCase{u"ab.exe", u"?.exe", false},
        WildcardCase{u"abc", u"a?c", true},
        WildcardCase{u"a/c", u"a?c", true},
        // Stars: any run, backtracking to the last one.
        WildcardCase{u"C:\\Users\\Bob\\Temporary Files\\x.exe", u"*temporary files*", true},
        WildcardCase{u"C:\\TEMPORARY FILES", u"*temporary files*", true},
        WildcardCase{u"C:\\temporary file", u"*temporary files*", false},
        WildcardCase{u"C:\\Windows\\setup.tmp\\x.exe", u"C:\\Windows\\*.tmp\\*", true},
        WildcardCase{u"C:\\Windows\\a.tmp.b\\x.tmp\\y", u"C:\\Windows\\*.tmp\\*", true},
        WildcardCase{u"C:\\Windows\\a.tmpx\\y", u"C:\\Windows\\*.tmp\\*", false},
        WildcardCase{u"aXbYbZc", u"a*b*c", true},
        WildcardCase{u"aXbYbZd", u"a*b*c", false},
        WildcardCase{u"abcbc", u"*bc", true},
        WildcardCase{u"abcb", u"*bc", false},
        // Trailing stars match a text that ends where the first of them stands.
        WildcardCase{u"C:\\Temp", u"C:\\Temp***", true},
        WildcardCase{u"C:\\Temp\\x", u"C:\\Temp***", true},
        WildcardCase{u"C:\\Tem", u"C:\\Temp***", false},
        WildcardCase{u"C:\\Temp", u"C:\\Temp*?", false},
        // Empty texts and patterns.
        WildcardCase{u"", u"", true},
        WildcardCase{u"", u"*", true},
        WildcardCase{u"", u"**", true},
        WildcardCase{u"", u"?", false},
        WildcardCase{u"a", u"", false},
        WildcardCase{u"a", u"*", true},
        // The whole text: neither a prefix nor a suffix is enough.
        WildcardCase{u"setup.exe.bak", u"*.exe", false},
        WildcardCase{u"xsetup.exe", u"setup.exe", false},
        WildcardCase{u"setup.ex", u"setup.exe", false}));

TEST(MatchWildcard, RangesNeedNoTerminatorAndStopAtTheirEnds) {
  const char16_t text[] = {u'a', u'b', u'c', u'X'};
  const char16_t pattern[] = {u'a', u'*', u'c', u'*', u'Y'};
  EXPECT_TRUE(solvik::matchWildcard(text, text + 3, pattern, pattern + 3));
  EXPECT_FALSE(solvik::matchWildcard(text, text + 4, pattern, pattern + 3));
  EXPECT_TRUE(solvik::matchWildcard(text, text + 4, pattern, pattern + 4));
  EXPECT_FALSE(solvik::matchWildcard(text, text + 4, pattern, pattern + 5));
}

struct LowerPathCase {
  const char16_t* in;
  const char16_t* out;
};

class ToLowerPath : public ::testing::TestWithParam<LowerPathCase> {};

TEST_P(ToLowerPath, LowersAndTurnsSlashesIntoBackslashes) {
  std::u16string path = GetParam().in;
  solvik::toLowerPath(path);
  EXPECT_EQ(path, GetParam().out) << narrow(GetParam().in);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToLowerPath,
    ::testing::Values(LowerPathCase{u"C:/Windows/System32", u"c:\\windows\\system32"},
                      LowerPathCase{u"\\\\Server/Share\\A.EXE", u"\\\\server\\share\\a.exe"},
                      LowerPathCase{u"C:\\Users\\\u00C9LODIE\\\u00C6\u00D8\u00C5", u"c:\\users\\\u00E9lodie\\\u00E6\u00F8\u00E5"},
                      LowerPathCase{u"D:\\\u0414\u041E\u041A\\\u03A3\u0391", u"d:\\\u0434\u043E\u043A\\\u03C3\u03B1"},
                      // No lower case of its own, or none that is not ASCII: kept.
                      LowerPathCase{u"\u00DF\u00D7\u0130\u212A", u"\u00DF\u00D7\u0130\u212A"},
                      LowerPathCase{u"1/2?*:|", u"1\\2?*:|"},
                      LowerPathCase{u"", u""}));

TEST(ToLowerPath, ChangesOnlyTheRange) {
  std::u16string path = u"AB/CD";
  solvik::toLowerPath(path.data() + 1, path.data() + 3);
  EXPECT_EQ(path, u"Ab\\CD");
}

}  // namespace
