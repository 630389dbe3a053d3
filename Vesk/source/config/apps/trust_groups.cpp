#include "config/apps/trust_groups.h"

#include "solvik/common/helpers/case_fold.h"

namespace solvik::vesk {

const TrustGroup kTrustGroups[kTrustGroupCount] = {
    {0, u"QXAppTrusted", "QXAppTrusted", 0x80000003},
    {1, u"QXAppRestrictedLow", "QXAppRestrictedLow", 0x80000005},
    {2, u"QXAppRestrictedHi", "QXAppRestrictedHi", 0x80000006},
    {3, u"QXAppUntrusted", "QXAppUntrusted", 0x80000007},
};

namespace {

const TrustGroup& groupOrUntrusted(int32_t level) {
  return level >= 0 && level < 3 ? kTrustGroups[level] : kTrustGroups[3];
}

}  // namespace

const char16_t* getTrustGroupName(int32_t level) { return groupOrUntrusted(level).name; }

const char* getTrustGroupNameUtf8(int32_t level) { return groupOrUntrusted(level).nameUtf8; }

int32_t getRestrictionGroupByName(std::u16string_view name) {
  for (const TrustGroup& group : kTrustGroups)
    if (equalIgnoringCase(name, group.name)) return group.level;
  return kNoTrustGroup;
}

uint32_t getTrustGroupNodeId(int32_t level) {
  return level >= 0 && level < kTrustGroupCount ? kTrustGroups[level].nodeId : 0;
}

}  // namespace solvik::vesk
