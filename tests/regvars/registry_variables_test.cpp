// Registry variables (%ROOT\key^value%) read from the simulated registry.
#include <string>
#include <vector>

#include "platform/windows/process_control.h"
#include "platform/windows/registry_control.h"
#include "support/vesk_test.h"
#include "utils/windows/helpers/execution_context_impersonation.h"
#include "utils/windows/helpers/registry_variables.h"

namespace {

using solvik::vesk::ExpandRegistryVariable;
using solvik::vesk::ReadRegistryStringValue;
namespace reg = winsim::registry;

// Copies by length rather than up to a terminator, so a null left at the end of an output string
// counts as a difference in the comparisons below.
std::u16string text(const oru::wstring_t& s) { return std::u16string(s.data(), s.size()); }
// Cuts each 16-bit unit to one char, which keeps the text intact only for ASCII. The key and value
// names passed through it for the expected trace lines are all ASCII.
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

class RegistryVariablesTest : public vesktest::VeskTest {
 protected:
  void SetUp() override {
    VeskTest::SetUp();
    reg::setString(u"HKLM\\Software\\X", u"Path", u"C:\\Tools");
    reg::setString(u"HKLM\\Software\\X", u"", u"D:\\Default");
    reg::setString(u"HKLM\\Software\\X", u"Expand", u"%SystemRoot%\\x", REG_EXPAND_SZ);
    reg::setDword(u"HKLM\\Software\\X", u"Number", 7);
    // Three bytes make one and a half UTF-16 units. The OddByteCount case expects such a value to
    // be refused with 1 rather than rounded down to "a".
    reg::setValue(u"HKLM\\Software\\X", u"Odd", REG_SZ, {'a', 0, 0});
    reg::setValue(u"HKLM\\Software\\X", u"Unterminated", REG_SZ, reg::bytesOf(u"abc", false));
    // A value that exists but holds zero bytes. The query itself succeeds, so the failure line
    // logged for it carries error 00000000.
    reg::setValue(u"HKLM\\Software\\X", u"Empty", REG_SZ, {});
    // 300 characters and a terminator take 602 bytes, more than the 512 the first query offers, so
    // the LongValue case also goes through a second query.
    reg::setString(u"HKLM\\Software\\X", u"Long", std::u16string(300, u'L'));
    reg::setString(u"HKLM\\A", u"v", u"from A");
    reg::setString(u"HKLM", u"AtRoot", u"root value");
    reg::setString(u"HKCR\\.txt", u"", u"txtfile");
    // S-1-5-18 is the Local System account. The current user tests read this hive whenever no
    // other user is impersonated.
    reg::setString(u"HKU\\S-1-5-18\\Software\\Y", u"v", u"system user");
  }
  // Runs after each test of this fixture and of those derived from it, so the paths that fail
  // after opening a key are checked for a leaked handle too.
  void TearDown() override {
    EXPECT_TRUE(reg::openKeys().empty()) << "a key was left open";
    VeskTest::TearDown();
  }
};

struct ExpandCase {
  const char* name;
  std::u16string in;
  // 0 means the span was replaced and the output written; the refused inputs in the table all give
  // 1, whatever the cause.
  uint32_t answer;
  std::u16string out;  // when the answer is 0
};
// GoogleTest finds this by argument lookup and prints the case name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.name; }

class ExpandRegistryVariableTest : public RegistryVariablesTest, public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(ExpandRegistryVariableTest, ReplacesTheSpanOrLeavesTheOutputAlone) {
  const ExpandCase& c = GetParam();
  oru::wstring_t in(c.in.c_str());
  // A non-empty marker, so that clearing the output on failure is noticed as well as writing a
  // partial result to it.
  oru::wstring_t out(u"untouched");
  EXPECT_EQ(ExpandRegistryVariable(in, out), c.answer);
  EXPECT_EQ(text(out), c.answer == 0 ? c.out : u"untouched") << narrow(text(out));

  // The same string as input and output.
  oru::wstring_t both(c.in.c_str());
  // With one string in both roles, the text around the span must be read before the output is
  // overwritten, and a refused input must come back unchanged.
  EXPECT_EQ(ExpandRegistryVariable(both, both), c.answer);
  EXPECT_EQ(text(both), c.answer == 0 ? c.out : c.in);
}

// The outer percent signs bound the span and the caret splits key from value. In
// "pre%HKLM\Software\X^Path%post" the signs stand at 3 and 24 and the caret at 19, so the key is
// characters 4 to 18, the value name is 20 to 23, and "pre" and "post" are kept around the result.
INSTANTIATE_TEST_SUITE_P(
    Texts, ExpandRegistryVariableTest,
    ::testing::Values(
        ExpandCase{"Value", u"%HKLM\\Software\\X^Path%\\bin\\a.exe", 0, u"C:\\Tools\\bin\\a.exe"},
        ExpandCase{"TextAround", u"pre%HKLM\\Software\\X^Path%post", 0, u"preC:\\Toolspost"},
        ExpandCase{"DefaultValue", u"%HKLM\\Software\\X^%", 0, u"D:\\Default"},
        ExpandCase{"NotExpandedFurther", u"%HKLM\\Software\\X^Expand%", 0, u"%SystemRoot%\\x"},
        ExpandCase{"LongRootAnyCase", u"%HKEY_Local_Machine\\Software\\X^Path%", 0, u"C:\\Tools"},
        ExpandCase{"ShortRootAnyCase", u"%hKlM\\Software\\X^Path%", 0, u"C:\\Tools"},
        ExpandCase{"ClassesRoot", u"%HKCR\\.txt^%", 0, u"txtfile"},
        ExpandCase{"LongClassesRoot", u"%hkey_classes_root\\.txt^%", 0, u"txtfile"},
        ExpandCase{"Users", u"%HKEY_USERS\\S-1-5-18\\Software\\Y^v%", 0, u"system user"},
        // The character after the root name is skipped unchecked.
        ExpandCase{"SeparatorNotChecked", u"%HKLM/Software\\X^Path%", 0, u"C:\\Tools"},
        // A root name alone opens the root itself.
        ExpandCase{"RootAlone", u"%HKLM^AtRoot%", 0, u"root value"},
        ExpandCase{"RootAndSeparator", u"%HKLM\\^AtRoot%", 0, u"root value"},
        ExpandCase{"LongValue", u"%HKLM\\Software\\X^Long%!", 0, std::u16string(300, u'L') + u"!"},
        ExpandCase{"NoCaret", u"%HKLM\\Software\\X%", 1, u""},
        ExpandCase{"PercentOnlyAfterCaret", u"a^b%c%", 1, u""},
        ExpandCase{"PercentOnlyBeforeCaret", u"%HKLM\\Software\\X^Path", 1, u""},
        ExpandCase{"EmptyKeyPath", u"%^Path%", 1, u""},
        // One span from the first % to the last: key HKLM\A, value "v%\%HKLM\B^w".
        ExpandCase{"TwoVariablesAreOneSpan", u"%HKLM\\A^v%\\%HKLM\\B^w%", 1, u""},
        ExpandCase{"UnknownRoot", u"%HKXX\\Software\\X^Path%", 1, u""},
        ExpandCase{"MissingKey", u"%HKLM\\Software\\Nothing^Path%", 1, u""},
        ExpandCase{"MissingValue", u"%HKLM\\Software\\X^Nothing%", 1, u""},
        ExpandCase{"Dword", u"%HKLM\\Software\\X^Number%", 1, u""},
        ExpandCase{"OddByteCount", u"%HKLM\\Software\\X^Odd%", 1, u""},
        ExpandCase{"NoTerminator", u"%HKLM\\Software\\X^Unterminated%", 1, u""},
        ExpandCase{"EmptyValue", u"%HKLM\\Software\\X^Empty%", 1, u""}),
    [](const auto& info) { return std::string(info.param.name); });

// Level 400 carries the query line and level 300 the reason for a failure. Error 2 is
// ERROR_FILE_NOT_FOUND, for a missing key or value, and 0000000D is ERROR_INVALID_DATA, here for a
// DWORD read as a string.
TEST_F(RegistryVariablesTest, ReadLogsTheQueryAndEachFailure) {
  struct Case {
    std::u16string key;
    std::u16string value;
    std::vector<std::string> lines300;
  };
  const Case cases[] = {
      {u"HKXX\\a", u"v", {"vesk\tFailed to parse key name"}},
      {u"HKLM\\Software\\Nothing", u"v", {"vesk\tFailed to open key, error=00000002"}},
      {u"HKLM\\Software\\X", u"Nothing", {"vesk\tFailed to query value or it is empty, error=00000002"}},
      {u"HKLM\\Software\\X", u"Number", {"vesk\tFailed to query value or it is empty, error=0000000D"}},
      {u"HKLM\\Software\\X", u"Empty", {"vesk\tFailed to query value or it is empty, error=00000000"}},
  };
  for (const Case& c : cases) {
    // The trace gathers lines across calls, so without this each round would also see those of the
    // rounds before it.
    tesselsim::clearTrace();
    oru::wstring_t out(u"kept");
    EXPECT_FALSE(ReadRegistryStringValue(oru::wstring_t(c.key.c_str()), oru::wstring_t(c.value.c_str()), out));
    EXPECT_EQ(text(out), u"kept");
    // Exactly one query line is expected in each round, even for the root HKXX that cannot be
    // parsed, so the query must be logged whether or not the key name is valid.
    EXPECT_EQ(traceTexts(400), std::vector<std::string>{"vesk\tQuery key '" + narrow(c.key) + "' value '" +
                                                        narrow(c.value) + "'"});
    EXPECT_EQ(traceTexts(300), c.lines300) << narrow(c.key) << " " << narrow(c.value);
  }
}

// 1000 characters and a terminator need 2002 bytes: offers of 512 and 1024 are too small and 2048
// is enough, which makes three queries.
TEST_F(RegistryVariablesTest, ValueLongerThanTheFirstBufferIsReadWhole) {
  reg::setString(u"HKLM\\Software\\X", u"VeryLong", std::u16string(1000, u'v'));
  oru::wstring_t out;
  ASSERT_TRUE(ReadRegistryStringValue(oru::wstring_t(u"HKLM\\Software\\X"), oru::wstring_t(u"VeryLong"), out));
  EXPECT_EQ(text(out), std::u16string(1000, u'v'));
  // 256, 512, 1024 characters: the buffer doubled until the value fitted.
  std::vector<DWORD> offered;
  for (auto& q : reg::valueQueries()) offered.push_back(q.bytesOffered);
  EXPECT_EQ(offered, (std::vector<DWORD>{512, 1024, 2048}));
}

TEST_F(RegistryVariablesTest, KeysAreOpenedForQueryOnly) {
  oru::wstring_t out;
  ASSERT_TRUE(ReadRegistryStringValue(oru::wstring_t(u"HKLM\\Software\\X"), oru::wstring_t(u"Path"), out));
  auto opens = reg::keyOpens();
  // A single open shows that a key below HKLM is opened straight from the predefined root, with no
  // separate open for the root.
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].function, "RegOpenKeyExW");
  // The rights are compared for equality, so asking for more, such as the right to list subkeys,
  // fails the test.
  EXPECT_EQ(opens[0].access, static_cast<REGSAM>(KEY_QUERY_VALUE));
}

// HKEY_CURRENT_USER follows the thread: the impersonated user's hive, or the process
// user's without impersonation.
class CurrentUserTest : public RegistryVariablesTest {
 protected:
  // Alice gets her own hive and a process, 900, that runs as her. Her hive has the same subkey and
  // value name as the system user's, so the text that comes back tells which hive was read.
  void SetUp() override {
    RegistryVariablesTest::SetUp();
    winsim::addUser(kAlice, u"alice");
    winsim::ProcessRecord process;
    process.pid = 900;
    process.userSid = kAlice;
    winsim::addProcess(process);
    reg::setString(u"HKU\\" + kAlice + u"\\Software\\Y", u"v", u"alice value");
  }

  static inline const std::u16string kAlice = u"S-1-5-21-7-7-7-1001";
};

TEST_F(CurrentUserTest, HkcuIsTheProcessUsersHiveWithoutImpersonation) {
  oru::wstring_t in(u"%HKCU\\Software\\Y^v%");
  oru::wstring_t out;
  ASSERT_EQ(ExpandRegistryVariable(in, out), 0u);
  EXPECT_EQ(text(out), u"system user");
  auto opens = reg::keyOpens();
  // The first open gets the root of the user's hive and the second opens Software\Y. Both must be
  // closed again, or the check in TearDown fails.
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[0].function, "RegOpenCurrentUser");
  EXPECT_EQ(opens[0].access, static_cast<REGSAM>(KEY_QUERY_VALUE));
}

TEST_F(CurrentUserTest, HkcuIsTheImpersonatedUsersHive) {
  HANDLE token = nullptr;
  ASSERT_EQ(OpenProcessTokenByPid(900, token), 0u);
  ASSERT_TRUE(ImpersonateLoggedOnUser(token));
  oru::wstring_t in(u"%HKEY_CURRENT_USER\\Software\\Y^v%");
  oru::wstring_t out;
  uint32_t answer = ExpandRegistryVariable(in, out);
  // Impersonation and the token are undone before the result is asserted, because a failing ASSERT
  // returns at once and would leave the thread running as alice with the handle open.
  RevertToSelf();
  CloseHandle(token);
  ASSERT_EQ(answer, 0u);
  EXPECT_EQ(text(out), u"alice value");
}

TEST_F(CurrentUserTest, FailedUserHiveFallsBackToThePredefinedKey) {
  // Only the first open fails, so the later open of the subkey can still succeed. Error 5 in the
  // trace line is ERROR_ACCESS_DENIED, printed in this message as a plain number, not as eight hex
  // digits.
  reg::failOpen(1, ERROR_ACCESS_DENIED);  // the RegOpenCurrentUser
  oru::wstring_t out;
  ASSERT_TRUE(ReadRegistryStringValue(oru::wstring_t(u"HKCU\\Software\\Y"), oru::wstring_t(u"v"), out));
  EXPECT_EQ(text(out), u"system user");
  EXPECT_EQ(traceTexts(300), std::vector<std::string>{"vesk\tFailed to open current user key, error=5"});
  auto opens = reg::keyOpens();
  // The failed attempt is recorded as well, so the open below the predefined key is the second
  // entry.
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[1].parent, HKEY_CURRENT_USER);
}

}  // namespace
