/*
 * Copies and type-checks the analysis progress record: assign hands a table of three levels with
 * their copy routines to the shared helper, while the copy constructor and assignment operator go
 * straight to the most derived routine.
 */
#include "core/application_analyze_progress.h"

#include "logic/report_records/record_levels.h"

namespace solvik::vesk {

using report::AssignLevel;
using report::levelAt;
using report::levelCopy;

namespace {

constexpr uint32_t kBasedOn[] = {cApplicationAnalyzeProgress::kIID, cProgressReport::kIID, cReportBase::kIID};

}  // namespace

bool cApplicationAnalyzeProgress::isBasedOn(uint32_t typeId) const { return report::isOneOf(typeId, kBasedOn); }

result_t cApplicationAnalyzeProgress::assign(const tessel::IRecord* source, bool strict, bool testOnly) {
  static constexpr AssignLevel kLevels[] = {
      {kIID, &levelCopy<cApplicationAnalyzeProgress, &copyApplicationAnalyzeProgress>},
      {cProgressReport::kIID, &levelCopy<cProgressReport, &copyProgressReport>},
      {cReportBase::kIID, &levelCopy<cReportBase, &copyReportBase>},
  };
  return report::assignByLevels(*this, source, strict, testOnly, kLevels);
}

result_t cApplicationAnalyzeProgress::copyApplicationAnalyzeProgress(cApplicationAnalyzeProgress& target,
                                                                     const tessel::IRecord& source) {
  // Copying a record onto itself succeeds without touching it.
  if (&source == static_cast<const tessel::IRecord*>(&target)) return 0;
  result_t first = copyProgressReport(target, source);
  // The offset is where this level's two words start, so the source must be at least of this
  // level. They are copied whatever copyProgressReport returned, and its result is passed on.
  const auto& from = levelAt<ApplicationAnalyzeProgressFields>(source, 0x68);
  target.m_percent = from.m_percent;
  target.m_processValue = from.m_processValue;
  return first;
}

}  // namespace solvik::vesk
