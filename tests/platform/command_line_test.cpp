// The simulated CommandLineToArgvW: Windows' splitting rules, one LocalAlloc block, and
// its failures.
#include <string>
#include <vector>

#include "platform/windows/process_control.h"
#include "support/vesk_test.h"

namespace {

using vesktest::VeskTest;

std::vector<std::u16string> split(const char16_t* line, int* count = nullptr) {
  int argc = -1;
  LPWSTR* argv = CommandLineToArgvW(line, &argc);
  std::vector<std::u16string> out;
  if (!argv) return out;
  for (int i = 0; i < argc; ++i) out.push_back(argv[i]);
  EXPECT_EQ(argv[argc], nullptr) << "the array ends with a null";
  if (count) *count = argc;
  EXPECT_EQ(LocalFree(argv), nullptr);
  return out;
}

struct SplitCase {
  const char* name;
  const char16_t* line;
  std::vector<std::u16string> arguments;
};

class CommandLineRules : public VeskTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(CommandLineRules, SplitsAsWindowsDoes) { EXPECT_EQ(split(GetParam().line), GetParam().arguments); }

INSTANTIATE_TEST_SUITE_P(
    Rules, CommandLineRules,
    ::testing::Values(
        SplitCase{"blanks", u"svchost.exe -k netsvcs", {u"svchost.exe", u"-k", u"netsvcs"}},
        SplitCase{"tabsAndRuns", u"a\t b  \t c", {u"a", u"b", u"c"}},
        SplitCase{"trailingBlanks", u"a b  ", {u"a", u"b"}},
        SplitCase{"quotedProgram", u"\"C:\\Program Files\\x.exe\" -k", {u"C:\\Program Files\\x.exe", u"-k"}},
        // The program name takes backslashes as they are and runs to the next quote.
        SplitCase{"programBackslashes", u"C:\\dir\\x.exe a", {u"C:\\dir\\x.exe", u"a"}},
        SplitCase{"programNoEscape", u"\"a\\\"b\" c", {u"a\\", u"b c"}},
        SplitCase{"programRunsOn", u"\"a b\"c d", {u"a b", u"c", u"d"}},
        // A leading blank gives an empty program name.
        SplitCase{"leadingBlank", u" a b", {u"", u"a", u"b"}},
        SplitCase{"leadingTab", u"\ta", {u"", u"a"}},
        SplitCase{"blanksOnly", u"   ", {u""}},
        SplitCase{"quotedArgument", u"x \"a b\" c", {u"x", u"a b", u"c"}},
        SplitCase{"quotedInside", u"x a\"b c\"d", {u"x", u"ab cd"}},
        SplitCase{"emptyQuoted", u"x \"\" y", {u"x", u"", u"y"}},
        SplitCase{"unterminated", u"x \"a b", {u"x", u"a b"}},
        SplitCase{"plainBackslashes", u"x a\\\\b c\\", {u"x", u"a\\\\b", u"c\\"}},
        SplitCase{"evenBackslashesThenQuote", u"x a\\\\\"b c\"", {u"x", u"a\\b c"}},
        SplitCase{"oddBackslashesThenQuote", u"x a\\\\\\\"b", {u"x", u"a\\\"b"}},
        SplitCase{"escapedQuote", u"x \\\"a b", {u"x", u"\"a", u"b"}},
        SplitCase{"doubledQuoteInside", u"x \"a\"\"b\" c", {u"x", u"a\"b", u"c"}}),
    [](const auto& info) { return std::string(info.param.name); });

class CommandLineStandIn : public VeskTest {};

TEST_F(CommandLineStandIn, AnEmptyLineIsTheExecutablePath) {
  int count = 0;
  EXPECT_EQ(split(u"", &count), (std::vector<std::u16string>{winsim::currentProcessImagePath()}));
  EXPECT_EQ(count, 1);
  winsim::ProcessRecord self;
  self.pid = GetCurrentProcessId();
  self.imagePath = u"D:\\svc.exe";
  winsim::addProcess(self);
  EXPECT_EQ(split(u""), (std::vector<std::u16string>{u"D:\\svc.exe"}));
}

TEST_F(CommandLineStandIn, OneLocalBlockThatOnlyLocalFreeTakesBack) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(u"a bb ccc", &argc);
  ASSERT_NE(argv, nullptr);
  EXPECT_EQ(winsim::localLiveBlocks(), 1u);
  // The texts follow the pointers inside the block.
  EXPECT_EQ(reinterpret_cast<char*>(argv[0]), reinterpret_cast<char*>(argv + argc + 1));
  EXPECT_EQ(argv[2], argv[1] + 3);
  expectFaults();
  EXPECT_FALSE(HeapFree(GetProcessHeap(), 0, argv));
  EXPECT_EQ(faults().size(), 1u);
  EXPECT_EQ(LocalFree(argv), nullptr);
  EXPECT_EQ(winsim::localLiveBlocks(), 0u);
}

TEST_F(CommandLineStandIn, FailuresSetTheLastError) {
  int argc = 7;
  winsim::failCall("CommandLineToArgvW", ERROR_ACCESS_DENIED);
  SetLastError(0);
  EXPECT_EQ(CommandLineToArgvW(u"a b", &argc), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(argc, 7) << "the count is left alone";

  winsim::failHeapAllocation(1);
  EXPECT_EQ(CommandLineToArgvW(u"a b", &argc), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);

  EXPECT_EQ(CommandLineToArgvW(nullptr, &argc), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CommandLineToArgvW(u"a", nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(winsim::callCount("CommandLineToArgvW"), 4u);
  EXPECT_EQ(winsim::localLiveBlocks(), 0u);
}

}  // namespace
