#include "logic/report_records/record_levels.h"

namespace solvik::vesk::report {

result_t assignByLevels(tessel::cRecord& target, const tessel::IRecord* source, bool strict, bool testOnly,
                        const AssignLevel* levels, size_t count) {
  if (!source) return 0x80000046;
  if (source == static_cast<const tessel::IRecord*>(&target)) return 0;
  if (source->isBasedOn(levels[0].typeId)) return testOnly ? 0 : levels[0].copy(target, *source);
  if (strict) return tessel::kRecordTypeMismatchStrict;
  for (size_t i = 1; i < count; ++i) {
    if (source->isBasedOn(levels[i].typeId)) return testOnly ? 0 : levels[i].copy(target, *source);
  }
  return tessel::kRecordTypeMismatch;
}

bool isOneOf(uint32_t typeId, const uint32_t* ids, size_t count) {
  if (typeId == tessel::kNoTypeId) return true;
  for (size_t i = 0; i < count; ++i)
    if (ids[i] == typeId) return true;
  return false;
}

}  // namespace solvik::vesk::report
