/*
 * Checks the clock function that GetNowFunction resolves through the root: its conversion from the
 * system file time, and the null result when the root or the export is missing.
 */
#include "solvik/common/tessel/root.h"
#include "solvik/common/tessel/time.h"
#include "support/vesk_test.h"

namespace {

class NowFunctionTest : public vesktest::VeskTest {};

TEST_F(NowFunctionTest, ReadsTheFrameworkClock) {
  struct Case {
    uint64_t fileTime;  // 100-ns units since 1601
    uint64_t now;       // 10-ns units since year 1
  };
  const Case cases[] = {
      {0, 5049112320000000000ull},                     // 1 January 1601
      {116444736000000000ull, 6213559680000000000ull},  // 1 January 1970
      {116444736000000000ull + 10000000, 6213559680000000000ull + 100000000},  // one second later
  };
  // The result is fileTime * 10 + 5049112320000000000: the factor turns 100-ns units into 10-ns
  // ones, and the offset covers the years from 1 to 1601.
  for (const Case& c : cases) {
    winsim::setSystemTime(c.fileTime);
    tessel::CurrentTimeFn now = tessel::GetNowFunction();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now(), c.now);
  }
  EXPECT_EQ(tesselsim::resolveCount(tessel::kModuleTime, tessel::kFnCurrentTime), 1u) << "resolved once";
}

TEST_F(NowFunctionTest, NullWithoutRootOrExport) {
  tessel::SetRoot(nullptr);
  EXPECT_EQ(tessel::GetNowFunction(), nullptr);
  tesselsim::removeExport(tessel::kModuleTime, tessel::kFnCurrentTime);
  tessel::SetRoot(tesselsim::root());
  EXPECT_EQ(tessel::GetNowFunction(), nullptr);
  // This second call gets its null from the remembered miss; the call made with no root did not
  // count as a lookup.
  EXPECT_EQ(tessel::GetNowFunction(), nullptr);
  EXPECT_EQ(tesselsim::resolveCount(tessel::kModuleTime, tessel::kFnCurrentTime), 1u) << "a missing export is asked once";
}

}  // namespace
