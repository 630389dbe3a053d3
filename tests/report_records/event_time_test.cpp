/*
 * Checks the conversion of framework time to 32-bit Unix seconds and the clock call that feeds it.
 * The first test runs the bare conversion over a table of edge values. The second moves the
 * simulated system clock, then takes the clock export away.
 */
#include "report_test.h"
#include "solvik/common/tessel/root.h"

namespace {

using namespace reporttest;

constexpr uint64_t kEpoch = 6213559680000000000ull;  // 1970 in 10-ns units since year 1
constexpr uint64_t kUnitsPerSecond = 100000000;

class EventTimeTest : public ReportTest {};

TEST_F(EventTimeTest, FrameworkTimeToUnixSeconds) {
  struct Case {
    const char* what;
    uint64_t t;
    uint32_t seconds;
  };
  // Seconds outside 0 to 0xFFFFFFFF give 0x7FFFFFFF. Fractions are cut towards zero, so one unit
  // before 1970 still gives 0 while a whole second before does not. Input 0 is a case of its own:
  // its neighbour 1 gives 0x7FFFFFFF.
  const Case cases[] = {
      {"no time", 0, 0},
      {"the epoch", kEpoch, 0},
      {"one second later", kEpoch + kUnitsPerSecond, 1},
      {"part of a second is cut", kEpoch + 2 * kUnitsPerSecond - 1, 1},
      {"2026-01-01", kEpoch + 1767225600ull * kUnitsPerSecond, 1767225600},
      {"last second of the field", kEpoch + 0xFFFFFFFFull * kUnitsPerSecond, 0xFFFFFFFFu},
      {"past the field", kEpoch + 0x100000000ull * kUnitsPerSecond, 0x7FFFFFFF},
      {"largest clock value", ~uint64_t(0), 0x7FFFFFFF},
      {"less than a second before 1970", kEpoch - 1, 0},
      {"before 1970", kEpoch - kUnitsPerSecond, 0x7FFFFFFF},
      {"year 1601", 5049112320000000000ull, 0x7FFFFFFF},
      {"the first unit", 1, 0x7FFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(EventTimeFromFrameworkTime(c.t), c.seconds) << c.what;
}

TEST_F(EventTimeTest, CurrentTimeComesFromTheFrameworkClock) {
  winsim::setSystemTime(116444736000000000ull + 1767225600ull * 10000000ull);  // FILETIME of 2026-01-01
  EXPECT_EQ(CurrentEventTime(), 1767225600u);
  // 1500 ms later; the half second is cut.
  winsim::advanceClock(1500);
  EXPECT_EQ(CurrentEventTime(), 1767225601u);
  winsim::setSystemTime(0);  // 1601
  EXPECT_EQ(CurrentEventTime(), 0x7FFFFFFFu);
  EXPECT_EQ(tesselsim::resolveCount(tessel::kModuleTime, tessel::kFnCurrentTime), 1u) << "imported once";

  tesselsim::removeExport(tessel::kModuleTime, tessel::kFnCurrentTime);
  // Setting the root again makes the next call look the export up afresh instead of using the one
  // already imported.
  tessel::SetRoot(tesselsim::root());
  EXPECT_EQ(CurrentEventTime(), 0u) << "no clock: no time";
}

}  // namespace
