#include "logic/report_records/cReportBase.h"

#include "logic/report_records/record_levels.h"
#include "solvik/common/tessel/time.h"

namespace solvik::vesk {

using report::keepFirst;
using report::levelAt;

bool cReportBase::isBasedOn(uint32_t typeId) const { return typeId == kIID || typeId == tessel::kNoTypeId; }

result_t cReportBase::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  static constexpr report::AssignLevel kLevels[] = {{kIID, &report::levelCopy<cReportBase, &copyReportBase>}};
  return report::assignByLevels(*this, source, strict, testOnly, kLevels);
}

result_t cReportBase::copyReportBase(cReportBase& target, const tessel::IRecord& source) {
  if (&source == static_cast<const tessel::IRecord*>(&target)) return 0;
  const auto& from = levelAt<ReportBaseFields>(source, 0x08);
  result_t first = 0;
  target.m_pid = from.m_pid;
  target.m_reserved10 = from.m_reserved10;
  target.m_reserved14 = from.m_reserved14;
  target.m_reserved18 = from.m_reserved18;
  keepFirst(first, target.m_sourceTask.assign(from.m_sourceTask));
  keepFirst(first, target.m_reserved28.assign(from.m_reserved28));
  target.m_reserved34 = from.m_reserved34;
  return first;
}

uint32_t EventTimeFromFrameworkTime(uint64_t frameworkTime) {
  constexpr uint64_t kUnixEpoch = 6213559680000000000ull;  // 1 January 1970 in 10-ns units since year 1
  constexpr uint64_t kUnitsPerSecond = 100000000;
  constexpr uint32_t kInvalid = 0x7FFFFFFF;
  if (frameworkTime == 0) return 0;
  // Unsigned on both sides of the epoch: the difference never overflows. The quotient
  // truncates towards zero, so less than a second before the epoch is still 0.
  if (frameworkTime < kUnixEpoch) return (kUnixEpoch - frameworkTime) / kUnitsPerSecond == 0 ? 0 : kInvalid;
  uint64_t seconds = (frameworkTime - kUnixEpoch) / kUnitsPerSecond;
  return seconds > 0xFFFFFFFFu ? kInvalid : static_cast<uint32_t>(seconds);
}

uint32_t CurrentEventTime() {
  tessel::CurrentTimeFn now = tessel::GetNowFunction();
  return EventTimeFromFrameworkTime(now ? now() : 0);
}

}  // namespace solvik::vesk
